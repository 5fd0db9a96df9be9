// The four places where the window meets work that is built separately: the demo host,
// the loading screen, the asset lookup and the font collection. Until those exist the
// bodies in HostSeam.cpp give a host that shows a black frame, no loading screen, a
// disk-only timeline lookup and no fonts; replacing those bodies is all it takes.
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
