// Ends the test program when one guarded step runs past its bound. A step that hangs
// cannot be stopped from outside, so a timeout prints what was running and aborts: the
// run fails at once with the culprit named instead of sitting until the CTest timeout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Orvanti::Testing {

class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::milliseconds bound) : bound_(bound), thread_([this] { Watch(); }) {}
    ~HangWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Starts the bound for one step; `what` is printed if it runs over.
    void Arm(std::string what) {
        std::lock_guard<std::mutex> lock(mutex_);
        what_ = std::move(what);
        deadline_ = std::chrono::steady_clock::now() + bound_;
        armed_ = true;
        changed_.notify_all();
    }
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        changed_.notify_all();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (!armed_) {
                changed_.wait(lock);
                continue;
            }
            const auto deadline = deadline_;
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && deadline_ == deadline) {
                std::fprintf(stderr, "[watchdog] still running after %lld ms: %s\n",
                             static_cast<long long>(bound_.count()), what_.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::milliseconds bound_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string what_;
    std::chrono::steady_clock::time_point deadline_{};
    bool armed_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: starts once every member above exists
};

} // namespace Orvanti::Testing
