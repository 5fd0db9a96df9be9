// The scene files of the particle field, the sprites and picture-in-picture: each parses,
// names known effects, and every clip's params read into that effect's record by known keys.
#include <gtest/gtest.h>

#include "support/SceneFiles.h"
#include "effects/sources/particles/ParticleParams.h"
#include "effects/sources/pip/PictureInPictureParams.h"
#include "effects/sources/sprites/TentacleSphereParams.h"
#include "effects/sources/sprites/VectorBallsParams.h"
#include "effects/sources/tunnel/TunnelParams.h"

namespace SpriteScenesTestFile {

TEST(SpriteScenesTest, ScenesParseAndBindTheirParams) {
    const std::map<std::string, std::string> recordOf = {
        {"Particles", "ParticleParams"}, {"VectorBalls", "VectorBallsParams"},
        {"TentacleSphere", "TentacleSphereParams"}, {"PictureInPicture", "PictureInPictureParams"},
        {"Tunnel", "TunnelParams"}, {"Sperm", ""}};
    for (const char* name : {"particles-neon-spiral", "particles-warm-burst", "pip-over-target", "vector-balls",
                             "sperm", "tentacle-sphere"})
        Orvanti::Testing::ExpectSceneBindsItsParams(name, recordOf);
}

} // namespace SpriteScenesTestFile
