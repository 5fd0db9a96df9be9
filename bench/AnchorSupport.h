// Runs one of the reference programs of the shared performance anchors (llvmpipe's figure
// for comparable work) inside a benchmark program, so that our figures and the anchor's
// come from the same run on the same, possibly busy, machine. The anchors are built
// outside the checkout (`make -C ../shared/anchors O=/tmp/anchors`); TOVREL_ANCHORS names
// another build folder. The benchmark reports the anchor's median ms per frame as its
// time; without the anchors it is skipped with a message.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Orvanti::Bench {

inline std::string AnchorFolder() {
    const char* folder = std::getenv("TOVREL_ANCHORS");
    return folder && *folder ? folder : "/tmp/anchors";
}

// Median ms per frame of `glbench --only <test> --runs 3`, or a negative value when the
// program is missing or prints no figure for the test.
inline double GlbenchMedianMs(const std::string& test) {
    const std::string command = AnchorFolder() + "/glbench --only " + test + " --runs 3 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1.0;
    double median = -1.0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        const size_t at = text.find("median");
        if (text.rfind(test + " ", 0) == 0 && at != std::string::npos)
            median = std::strtod(text.c_str() + at + 6, nullptr);
    }
    pclose(pipe);
    return median;
}

// One iteration whose time is the anchor's median frame; register with UseManualTime().
inline void RunGlbenchAnchor(benchmark::State& state, const std::string& test) {
    for (auto _ : state) {
        const double ms = GlbenchMedianMs(test);
        if (ms <= 0.0) {
            state.SkipWithError(("no anchor figure: build " + AnchorFolder() +
                                 "/glbench with make -C ../shared/anchors O=" + AnchorFolder())
                                    .c_str());
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

} // namespace Orvanti::Bench
