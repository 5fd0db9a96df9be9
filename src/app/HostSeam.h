// The four places where the window meets work that is built separately: the demo host,
// the loading screen, the asset lookup and the font collection. The window code sees
// only these functions, so it builds and tests without the rest of the player.
#pragma once

#include <memory>
#include <string>

#include "app/IDemoHost.h"
#include "app/ILoadingScreen.h"

namespace Orvanti {

std::unique_ptr<IDemoHost> CreateDemoHost(int width, int height);
// None: the window then never takes the loading-screen branch.
std::unique_ptr<ILoadingScreen> CreateLoadingScreen(int width, int height);
// The assets root joined with "demo.json".
std::string DefaultTimelinePath();
// On disk or among the embedded assets.
bool TimelineExists(const std::string& path);
// Makes the font collection load now, before the first frame.
void PreloadFonts();

} // namespace Orvanti
