/*
 * Runs one compile-and-draw of a vertex and fragment shader pair in a separate process and turns
 * how that process ended into a Verdict. Judge hashes the two texts and returns a stored verdict
 * when there is one. Otherwise RunTrial writes a one-line header and both texts into an anonymous
 * memory file, spawns the chosen executable with kChildFlag, polls it until a deadline and reads
 * its answer from a second memory file. RunChild is the other end: it sets resource limits, parses
 * the header, makes a headless GL context and an offscreen target, builds and draws the program
 * once, and reports through its exit status and standard output.
 */
#include "rendering/gpu/ShaderTrial.h"

#include <epoxy/gl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/Numeric.h"
#include "platform/EglHeadlessContext.h"
#include "rendering/gpu/FullscreenQuad.h"
#include "rendering/gpu/ShaderProgram.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Defined in address, thread or memory sanitizer builds; RunChild then skips the data-size limit.
#define TOVREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TOVREL_SANITIZED 1
#endif
#endif

namespace Orvanti::Rendering::Gpu {

namespace {
// Exit statuses shared by RunChild and the switch in RunTrial; 127 is the status conventionally
// used when a spawned program could not be executed.
constexpr int kExitPassed = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUnavailable = 2;
constexpr int kExitNoExec = 127;
// A shader is at most a megabyte; the header line and the vertex text add little.
constexpr size_t kMaxRequestBytes = size_t{4} << 20;
// Caps the answer read back from the child and any message a verdict carries; Trimmed cuts to this
// length before stripping line ends.
constexpr size_t kMaxMessageBytes = 4096;
// Largest trial width or height: RunTrial clamps to 1..16384 and RunChild rejects anything outside
// that range.
constexpr int kMaxTrialEdge = 16384;
// Soft CPU limit for the child; the hard limit is one second more, so SIGXCPU arrives before the
// kernel kills outright.
constexpr rlim_t kChildCpuSeconds = 60;

// Made on first use: a test binary sets it from its own static initialisers.
struct ExecutableChoice {
    std::mutex Lock;
    std::filesystem::path Path; // empty: this process's own
};
// A function-local static is built on its first call, and that initialisation is thread-safe, so
// UseExecutable works even from another translation unit's static setup.
ExecutableChoice& Chosen() {
    static ExecutableChoice choice;
    return choice;
}

// A driver log as the in-process build would report it, without trailing line ends.
std::string Trimmed(std::string_view text) {
    // Cut to kMaxMessageBytes first, then strip: for example "error: x\r\n" becomes "error: x".
    text = text.substr(0, std::min(text.size(), kMaxMessageBytes));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

// Loops because write may accept only part of the data; retries on EINTR and returns false on any
// other error or a zero-byte write.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads until end of file, an error or limit bytes; the last read can go up to 4095 bytes past the
// limit, which the resize drops.
std::string ReadAll(int fd, size_t limit) {
    std::string out;
    char buffer[4096];
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

// Closes its descriptor on scope exit, so every early return in RunTrial releases both memory
// files; a negative value, as memfd_create returns on failure, is left alone. Not copyable, so no
// descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Writes the trimmed message as the child's whole answer and hands the status back for RunChild to
// return.
int ChildExit(std::string_view message, int status) {
    WriteAll(STDOUT_FILENO, Trimmed(message));
    return status;
}
} // namespace

// Replaces the path under the lock; an empty path makes Executable fall back to this process's own
// binary.
void ShaderTrial::UseExecutable(std::filesystem::path executable) {
    ExecutableChoice& chosen = Chosen();
    const std::lock_guard<std::mutex> lock(chosen.Lock);
    chosen.Path = std::move(executable);
}

std::filesystem::path ShaderTrial::Executable() {
    {
        ExecutableChoice& chosen = Chosen();
        const std::lock_guard<std::mutex> lock(chosen.Lock);
        if (!chosen.Path.empty()) return chosen.Path;
    }
    // On Linux /proc/self/exe names the running binary; if reading it fails, the error code is set
    // and the empty path returned makes RunTrial report Unavailable.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

const ShaderTrial::Verdict& ShaderTrial::Judge(std::string_view vertexText, std::string_view fragmentText, int width,
                                               int height) {
    // The zero byte between the texts keeps apart pairs that would otherwise join to the same
    // string, for example "ab" + "c" and "a" + "bc".
    std::string whole;
    whole.reserve(vertexText.size() + fragmentText.size() + 1);
    whole.append(vertexText).append(1, '\0').append(fragmentText);
    const size_t key = std::hash<std::string>{}(whole);
    // A hit returns the stored verdict without starting a child, whatever width and height are
    // passed now.
    if (auto it = verdicts_.find(key); it != verdicts_.end()) return it->second;
    // Once 256 verdicts are kept, the whole map is emptied, which also ends references returned by
    // earlier calls; without a clear, unordered_map keeps them valid across inserts.
    if (verdicts_.size() >= kMaxVerdicts) verdicts_.clear();
    // Counted only on a miss, so TrialsRun equals the number of trials attempted.
    ++trialsRun_;
    return verdicts_.emplace(key, RunTrial(vertexText, fragmentText, width, height)).first->second;
}

ShaderTrial::Verdict ShaderTrial::RunTrial(std::string_view vertexText, std::string_view fragmentText, int width,
                                           int height) const {
    const std::filesystem::path exe = Executable();
    if (exe.empty()) return {Outcome::Unavailable, "no executable to run the shader trial in"};
    // Both ends are anonymous files, never pipes: neither side can block on a full buffer.
    const Fd request(::memfd_create("shader-trial-request", MFD_CLOEXEC));
    const Fd answer(::memfd_create("shader-trial-answer", MFD_CLOEXEC));
    if (request.Get() < 0 || answer.Get() < 0) return {Outcome::Unavailable, "no memory file for the shader trial"};
    // The header is name, width, height and vertex length separated by spaces, then a newline; the
    // fragment text needs no length because it runs to the end. Sizes are clamped here, e.g. 0
    // becomes 1 and 20000 becomes 16384.
    const std::string header = name_ + " " + std::to_string(std::clamp(width, 1, kMaxTrialEdge)) + " " +
                               std::to_string(std::clamp(height, 1, kMaxTrialEdge)) + " " +
                               std::to_string(vertexText.size()) + "\n";
    // The rewind matters: the child's standard input shares this descriptor's file offset through
    // dup2, so without the lseek it would start at the end and see an empty request.
    if (!WriteAll(request.Get(), header) || !WriteAll(request.Get(), vertexText) ||
        !WriteAll(request.Get(), fragmentText) || ::lseek(request.Get(), 0, SEEK_SET) != 0)
        return {Outcome::Unavailable, "could not hand the shader to its trial"};

    // posix_spawn, not fork: no fork handlers of the libraries loaded here (the GL driver
    // among them) run in the child, and the child sets its own limits first thing.
    const std::string exePath = exe.string();
    // posix_spawn takes char* const arguments, so the flag is copied into a writable string and
    // the path's pointer is cast.
    std::string flag(kChildFlag);
    char* const argv[] = {const_cast<char*>(exePath.c_str()), flag.data(), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return {Outcome::Unavailable, "could not start the shader trial"};
    // dup2 gives the child descriptors 0 and 1 without close-on-exec, while the MFD_CLOEXEC
    // originals close at exec; both sides still share the same open memory files.
    posix_spawn_file_actions_adddup2(&actions, request.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answer.Get(), STDOUT_FILENO);
    // The verdict is the one line the caller prints; a crashing driver's own chatter is not.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // argv[0] must be a usable path because posix_spawn does no PATH search; the child inherits
    // this process's environment.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {Outcome::Unavailable, "could not run " + exePath};

    int status = 0;
    bool finished = false, lost = false;
    // Polls rather than blocking so the wall-clock limit can be enforced.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
    // The sleep doubles from 0.5 ms through 1, 2, 4, 8 and 16 ms and then stays at 20 ms, so quick
    // trials are noticed soon and long ones cost few wakeups.
    auto pause = std::chrono::microseconds(500);
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            finished = true;
            break;
        }
        // EINTR just retries; any other error means the status can no longer be collected.
        if (done < 0 && errno != EINTR) {
            lost = true; // someone else reaped it: no verdict to be had
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    if (lost) return {Outcome::Unavailable, "lost track of the shader trial"};
    // Timed out: the child is killed and then reaped with a blocking wait so no zombie remains;
    // the empty loop retries if a signal interrupts the wait.
    if (!finished) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // With the default limit this reads "...within 10000 ms".
        return {Outcome::Refused, "the shader trial did not compile and draw within " +
                                      Core::Num::FormatInt(static_cast<int64_t>(timeLimit_.count())) + " ms"};
    }
    ::lseek(answer.Get(), 0, SEEK_SET);
    const std::string message = Trimmed(ReadAll(answer.Get(), kMaxMessageBytes));
    // A signal outranks any message. SIGXCPU comes from the soft CPU limit set in RunChild; any
    // other signal, such as SIGKILL at the hard limit, is reported as a crash with its number.
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return {Outcome::Refused, signal == SIGXCPU ? "the shader trial ran out of processor time"
                                                    : "the shader trial crashed (signal " + std::to_string(signal) + ")"};
    }
    // A status that is neither a signal nor a normal exit is handled as a refusal.
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : kExitRefused) {
    case kExitPassed: return {Outcome::Passed, ""};
    case kExitUnavailable: return {Outcome::Unavailable, message};
    case kExitNoExec: return {Outcome::Unavailable, "could not run " + exePath};
    // Exit 1 and any unexpected code end here; an empty answer gets a generic message.
    default: return {Outcome::Refused, message.empty() ? "the shader trial failed" : message};
    }
}

// Takes the request from standard input and writes at most one message to standard output; its
// return value is the exit status RunTrial decodes.
int ShaderTrial::RunChild() {
    // Limits before anything else runs: a compiler that eats memory fails here, not in
    // the machine; the parent's clock is the real time limit, this one a backstop.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu{kChildCpuSeconds, kChildCpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef TOVREL_SANITIZED
    // Sanitizers reserve terabytes of shadow memory; a sanitized child goes without.
    const rlimit data{kChildDataBytes, kChildDataBytes};
    ::setrlimit(RLIMIT_DATA, &data);
#endif
    // Limited to 4 MiB; a longer request is cut, which shortens its fragment text.
    const std::string request = ReadAll(STDIN_FILENO, kMaxRequestBytes);
    char name[64] = {};
    int width = 0, height = 0;
    size_t vertexLength = 0;
    int consumed = 0;
    // %n is not counted in sscanf's return, so 4 means all four fields parsed, and consumed holds
    // where parsing stopped, which is where the vertex text begins. The length check keeps the
    // substr calls in range: with a 1000-byte request and a 20-byte header, vertexLength may be at
    // most 980.
    if (std::sscanf(request.c_str(), "%63s %d %d %zu\n%n", name, &width, &height, &vertexLength, &consumed) != 4 ||
        consumed <= 0 || width < 1 || height < 1 || width > kMaxTrialEdge || height > kMaxTrialEdge ||
        vertexLength > request.size() - static_cast<size_t>(consumed))
        return ChildExit("malformed shader trial request", kExitUnavailable);
    const std::string_view rest = std::string_view(request).substr(static_cast<size_t>(consumed));
    const std::string_view vertexText = rest.substr(0, vertexLength);
    const std::string_view fragmentText = rest.substr(vertexLength);

    std::unique_ptr<Platform::EglHeadlessContext> context;
    std::unique_ptr<Platform::OffscreenTarget> target;
    // Without a context or target the trial cannot run at all, so these failures map to
    // Unavailable rather than Refused.
    try {
        context = std::make_unique<Platform::EglHeadlessContext>();
        target = std::make_unique<Platform::OffscreenTarget>(width, height);
    } catch (const std::exception& e) {
        return ChildExit(e.what(), kExitUnavailable);
    }
    try {
        const std::string n(name);
        // The three prefixes label vertex compile, fragment compile and link errors with the
        // program name.
        const unsigned int program = ShaderProgram::Build(
            vertexText, fragmentText,
            {"Shader compile failed [" + n + ".vert]: ", "Shader compile failed [" + n + ".frag]: ",
             "Shader link failed [" + n + "]: "});
        FullscreenQuad quad = FullscreenQuad::Create();
        glViewport(0, 0, width, height);
        glUseProgram(program);
        // If the shader has no iResolution uniform, the location is -1 and GL ignores the call.
        glUniform3f(glGetUniformLocation(program, "iResolution"), static_cast<float>(width),
                    static_cast<float>(height), 1.0f);
        quad.Draw();
        // Reading a pixel back waits for the draw itself, not only its submission.
        uint32_t pixel = 0;
        glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
        glFinish();
        // Only GL_OUT_OF_MEMORY refuses; glGetError returns a single flag, and any other error
        // still counts as a pass.
        if (glGetError() == GL_OUT_OF_MEMORY) return ChildExit("out of memory while drawing", kExitRefused);
        quad.Dispose();
        glDeleteProgram(program);
    } catch (const std::bad_alloc&) {
        return ChildExit("the shader trial ran out of memory", kExitRefused);
    } catch (const std::exception& e) {
        return ChildExit(e.what(), kExitRefused);
    }
    // Compile, link, draw and readback all returned; nothing is written, which gives the empty
    // pass message.
    return kExitPassed;
}

} // namespace Orvanti::Rendering::Gpu
