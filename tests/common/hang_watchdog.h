// A guard against hangs, not a timing test: while a HangWatchdog lives, a
// thread waits for it to be destroyed, and when the guarded work has not ended
// after a time far beyond what it needs on any machine, it names the work and
// ends the test process, which the test run reports as failed.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class HangWatchdog {
public:
    explicit HangWatchdog(std::string work, int seconds = 30) : work_(std::move(work)), seconds_(seconds)
    {
        thread_ = std::thread([this] { Watch(); });
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;
    ~HangWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ended_.wait_for(lock, std::chrono::seconds(seconds_), [this] { return done_; })) return;
        fprintf(stderr, "HANG: %s has not ended after %d s\n", work_.c_str(), seconds_);
        fflush(stderr);
        _exit(3);
    }

    std::string work_;
    int seconds_;
    bool done_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::thread thread_;
};
