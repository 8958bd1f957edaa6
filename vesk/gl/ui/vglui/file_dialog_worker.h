#pragma once

// The file dialog's background thread: folder listings, copies, moves and deletions run here, one job
// after the other in the order they were posted, so the UI keeps drawing while a large folder is read or
// copied. A job has two halves: `work` runs on the worker and may touch only what it was given (paths,
// nodes it makes itself, its progress record); `done` runs later on the UI thread, from deliver(), and is
// the only half that may touch widgets.
//
// Progress: the running job writes how far it is (entries done of a total, the entry being handled) and
// reads its cancel flag between entries; the UI reads progress_text() while drawing.
//
// Threads: post, deliver, wait_idle, progress_text and the destructor on the UI thread; work on the worker.
// The destructor cancels the running job, waits for it and drops the undelivered `done` halves.

#include "vesk/threading/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace vesk::vglui {

// What a running job sees of the worker.
class file_dialog_job_context {
public:
    bool cancelled() const { return cancelled_.load(); }
    void set_total(uint64_t total) { total_.store(total); }
    void add_total(uint64_t count) { total_.fetch_add(count); }
    // One more entry done; `current` names the next one.
    void step(const std::string& current);
    void set_current(const std::string& current);

private:
    friend class file_dialog_worker;
    std::atomic<bool> cancelled_{false};
    std::atomic<uint64_t> done_{0};
    std::atomic<uint64_t> total_{0};
    mutable std::mutex text_mutex_;
    std::string current_;
    std::string title_;
};

class file_dialog_worker : public threading::thread {
public:
    using work_function = std::function<void(file_dialog_job_context&)>;
    using done_function = std::function<void()>;

    file_dialog_worker();
    ~file_dialog_worker() override;

    // Queues a job; the worker starts on the first post. `title` heads the progress text ("Copying"); a job
    // without a title runs silently.
    void post(const std::string& title, work_function work, done_function done);
    // Runs the `done` halves of the jobs that have ended, in posting order; the number run.
    int32_t deliver();
    // True while a job is queued, running or waiting for its delivery.
    bool busy() const;
    // True when deliver() has something to run.
    bool ready() const;
    // Waits up to timeout_ms for every posted job to end, delivering as they end; true when all ended.
    bool wait_idle(uint64_t timeout_ms);
    // "Copying 3 / 10: name" while a job runs; empty when idle or while a silent job runs.
    std::string progress_text() const;
    // Asks the running job to stop at its next entry.
    void cancel_current();

    void before_run() override {}
    void run(void* parameter) override;

private:
    struct job {
        std::string title;
        work_function work;
        done_function done;
        bool finished = false;
    };

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<job> jobs_; // in posting order; the front ones may be finished and awaiting delivery
    bool stopping_ = false;
    bool started_ = false;
    file_dialog_job_context context_;
};

} // namespace vesk::vglui
