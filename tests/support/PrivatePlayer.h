// Plays a timeline through a private copy of the real player in its own X session, so its
// profiling report lands in a folder of its own and never races other end-to-end runs.
#pragma once

#include <filesystem>
#include <string>

#include "support/ShellRun.h"
#include "support/TempDir.h"

namespace Orvanti::Testing {

class PrivatePlayer {
public:
    PrivatePlayer() : exe_(dir_.Path() / "tovrel") { std::filesystem::copy_file(TOVREL_EXE_PATH, exe_); }

    // Runs `--timeline <path> --windowed` until the player exits or the timeout ends; the
    // output ends with "player-exit=<status>".
    ShellResult Play(const std::string& timeline, int timeoutSeconds) const {
        return RunShell(InXSession("timeout " + std::to_string(timeoutSeconds) + " '" + exe_.string() +
                                   "' --timeline '" + timeline + "' --windowed; echo \"player-exit=$?\""));
    }
    const std::filesystem::path& Folder() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::filesystem::path exe_;
};

} // namespace Orvanti::Testing
