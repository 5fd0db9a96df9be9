// Lets a long job on one thread (a show loading in the background) be abandoned between
// steps: the job installs the flag of whoever may end it for as long as it runs, and work
// deep inside (texture programs, the clip warm-up) asks Requested() where stopping is safe.
// Not here: interrupting a step that is already running.
#pragma once

#include <atomic>

namespace Orvanti::Core {

class StopRequest {
public:
    // Installs `flag` for this thread until the scope ends (scopes nest).
    class Scope {
    public:
        explicit Scope(const std::atomic<bool>& flag) : previous_(current_) { current_ = &flag; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const std::atomic<bool>* previous_;
    };

    // True once the installed flag is raised; false on a thread without one.
    static bool Requested() { return current_ != nullptr && current_->load(std::memory_order_acquire); }

private:
    static inline thread_local const std::atomic<bool>* current_ = nullptr;
};

} // namespace Orvanti::Core
