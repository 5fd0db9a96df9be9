// Runs a shell command for the end-to-end tests: exit status and stdout+stderr together.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace Orvanti::Testing {

struct ShellResult {
    int ExitCode = -1;
    std::string Output;
};

inline ShellResult RunShell(const std::string& command) {
    ShellResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) r.Output += buf;
    const int status = pclose(pipe);
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool HaveTool(const char* name) { return RunShell(std::string("command -v ") + name).ExitCode == 0; }

// The script under sh inside an X session: the current display, or a fresh Xvfb.
inline std::string InXSession(const std::string& script) {
    const std::string quoted = "sh -c \"" + [&] {
        std::string s;
        for (char c : script) {
            if (c == '"' || c == '$' || c == '\\' || c == '`') s += '\\';
            s += c;
        }
        return s;
    }() + "\"";
    // A private X server per test when one can be started: tests running side by side must
    // not find (or send keys to) each other's windows.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0)
        return "xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 1920x1080x24' " + quoted; // spread start numbers
    return quoted;
}

} // namespace Orvanti::Testing
