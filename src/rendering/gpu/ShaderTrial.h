// Tries a user shader once in a child process before the player's own driver sees it: the
// child (this executable started again with kChildFlag) makes a surfaceless GL context,
// compiles and links the program and draws it once over a target of the layer's size,
// under a wall-clock limit and a memory limit. A compiler that crashes, eats memory or
// never returns, or a draw that never ends, then costs the child, not the show. Verdicts
// are kept per program text, so each text is tried once. Not here: building the program
// for the show (the caller does that after a pass). One thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Orvanti::Rendering::Gpu {

class ShaderTrial {
public:
    // The first argument that makes the player run one trial and exit instead of playing.
    static constexpr std::string_view kChildFlag = "--shader-trial";
    // Long enough for a real driver to build a large but sane shader on a busy machine.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
    // Address space the child's heap may use; a compiler needing more is refused.
    static constexpr std::size_t kChildDataBytes = std::size_t{1} << 30;

    enum class Outcome {
        Passed,
        Refused,    // crashed, timed out or failed to compile, link or draw: Message says which
        Unavailable // the trial itself could not run (no executable, no surfaceless GL)
    };
    struct Verdict {
        Outcome Result = Outcome::Unavailable;
        std::string Message; // one line; empty for a pass
    };

    // `programName` (one word) labels compile and link failures as ShaderProgram does.
    explicit ShaderTrial(std::string programName, std::chrono::milliseconds timeLimit = kDefaultTimeLimit)
        : name_(std::move(programName)), timeLimit_(timeLimit) {}

    // The cached verdict for this program text, or a new trial drawing at width × height
    // (blocks for at most the time limit). The size is not part of the key: a resize
    // must not try every shader again.
    const Verdict& Judge(std::string_view vertexText, std::string_view fragmentText, int width, int height);
    // How many children this instance started.
    int TrialsRun() const { return trialsRun_; }

    // The executable started as the child: this process's own unless set (a test binary
    // points it at the player). Set before the first trial.
    static void UseExecutable(std::filesystem::path executable);
    static std::filesystem::path Executable();

    // The child's whole work: request on standard input, verdict message on standard
    // output, exit status 0 pass, 1 refused, 2 unavailable.
    static int RunChild();

private:
    Verdict RunTrial(std::string_view vertexText, std::string_view fragmentText, int width, int height) const;

    // Past this many texts (a shader edited all evening) the verdicts start over.
    static constexpr std::size_t kMaxVerdicts = 256;
    std::string name_;
    std::chrono::milliseconds timeLimit_;
    std::unordered_map<std::size_t, Verdict> verdicts_; // by hash of vertex + fragment text
    int trialsRun_ = 0;
};

} // namespace Orvanti::Rendering::Gpu
