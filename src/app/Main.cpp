// Entry point of the player: hands the arguments to Program, or runs a shader trial
// when started as one.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Program.h"
#include "rendering/gpu/ShaderTrial.h"

int main(int argc, char** argv) {
    // A child started to try a user shader, never a player. It leaves without exit-time
    // work (driver teardown, a sanitizer's leak check): only its status and line count.
    if (argc >= 2 && Orvanti::Rendering::Gpu::ShaderTrial::kChildFlag == argv[1])
        std::_Exit(Orvanti::Rendering::Gpu::ShaderTrial::RunChild());
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return Skelbrin::Program::Main(arguments);
}
