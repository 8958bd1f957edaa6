#include "vesk/gl/ui/vglui/file_dialog_worker.h"

#include "vesk/core/log_stream.h"
#include "vesk/timing/clock/clocks.h"

#include <chrono>
#include <exception>

namespace vesk::vglui {

void file_dialog_job_context::step(const std::string& current)
{
    done_.fetch_add(1);
    set_current(current);
}

void file_dialog_job_context::set_current(const std::string& current)
{
    std::lock_guard<std::mutex> lock(text_mutex_);
    current_ = current;
}

file_dialog_worker::file_dialog_worker() : threading::thread("file_dialog") {}

file_dialog_worker::~file_dialog_worker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        context_.cancelled_.store(true);
    }
    wake_.notify_all();
    join();
}

void file_dialog_worker::post(const std::string& title, work_function work, done_function done)
{
    bool start_now = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(job{title, std::move(work), std::move(done), false});
        start_now = !started_;
        started_ = true;
    }
    if (start_now)
        start();
    wake_.notify_all();
}

int32_t file_dialog_worker::deliver()
{
    int32_t delivered = 0;
    for (;;) {
        done_function done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (jobs_.empty() || !jobs_.front().finished)
                break;
            done = std::move(jobs_.front().done);
            jobs_.pop_front();
        }
        ++delivered;
        if (done)
            done();
    }
    return delivered;
}

bool file_dialog_worker::busy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !jobs_.empty();
}

bool file_dialog_worker::wait_idle(uint64_t timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        deliver(); // a delivery may post follow-up jobs
        std::unique_lock<std::mutex> lock(mutex_);
        if (jobs_.empty())
            return true;
        if (jobs_.front().finished)
            continue;
        if (ended_.wait_until(lock, deadline) == std::cv_status::timeout && !jobs_.front().finished)
            return false;
    }
}

bool file_dialog_worker::ready() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !jobs_.empty() && jobs_.front().finished;
}

std::string file_dialog_worker::progress_text() const
{
    std::string title;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const job* running = nullptr;
        for (const auto& queued : jobs_) {
            if (!queued.finished) {
                running = &queued;
                break;
            }
        }
        if (running == nullptr || running->title.empty())
            return {};
        title = running->title;
    }
    std::string text = title;
    const uint64_t total = context_.total_.load();
    if (total > 0)
        text += " " + std::to_string(context_.done_.load()) + " / " + std::to_string(total);
    std::lock_guard<std::mutex> lock(context_.text_mutex_);
    if (!context_.current_.empty())
        text += ": " + context_.current_;
    return text;
}

void file_dialog_worker::cancel_current()
{
    context_.cancelled_.store(true);
}

void file_dialog_worker::run(void*)
{
    for (;;) {
        work_function work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] {
                if (stopping_)
                    return true;
                for (const auto& queued : jobs_) {
                    if (!queued.finished)
                        return true;
                }
                return false;
            });
            if (stopping_)
                return;
            for (auto& queued : jobs_) {
                if (!queued.finished) {
                    work = queued.work;
                    break;
                }
            }
            context_.done_.store(0);
            context_.total_.store(0);
            context_.cancelled_.store(false);
        }
        context_.set_current({});
        try {
            if (work)
                work(context_);
        } catch (const std::exception& error) {
            log_error << log_module("vglui.file_dialog") << "file dialog job failed: " << error.what() << log_end();
        } catch (...) {
            log_error << log_module("vglui.file_dialog") << "file dialog job failed" << log_end();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& queued : jobs_) {
                if (!queued.finished) {
                    queued.finished = true;
                    break;
                }
            }
        }
        ended_.notify_all();
    }
}

} // namespace vesk::vglui
