#pragma once

// A worker thread with a GL context of its own, sharing objects with the shared test context (as the
// program's decoder and render threads have): tests hand it steps and wait for each.

#include "vesk/gl/gl_context.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vesk::test {

class texture_gl_worker {
public:
    texture_gl_worker()
    {
        context_.reset(gl::gl_context::create_worker_context(gl::context_type_default));
        thread_ = std::thread([this] { loop(); });
        run([this] { current_ = context_ && context_->make_current(); });
    }

    ~texture_gl_worker()
    {
        run([this] {
            if (context_)
                context_->release_current();
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        context_.reset();
    }

    texture_gl_worker(const texture_gl_worker&) = delete;
    texture_gl_worker& operator=(const texture_gl_worker&) = delete;

    bool has_context() const { return current_; }
    gl::gl_context* context() const { return context_.get(); }

    // Runs the step on the worker and returns when it has run.
    void run(std::function<void()> step)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        step_ = std::move(step);
        done_ = false;
        wake_.notify_all();
        finished_.wait(lock, [this] { return done_; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || static_cast<bool>(step_); });
            if (step_) {
                auto step = std::move(step_);
                step_ = nullptr;
                lock.unlock();
                step();
                lock.lock();
                done_ = true;
                finished_.notify_all();
            } else if (stop_) {
                return;
            }
        }
    }

    std::unique_ptr<gl::gl_context> context_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::function<void()> step_;
    bool done_ = false;
    bool stop_ = false;
    bool current_ = false;
};

} // namespace vesk::test
