#pragma once

// The hand-over of finished log lines from the threads that log to the one that collects them.
//
// Each logging thread has a queue of its own: it formats its lines into the queue's text buffer and notes
// one record per line, under the queue's own mutex. Only that thread and the collector ever take that
// mutex, so threads that log at the same time never wait for one another. The collector takes every
// queue's lines at once (take) and visits them merged by the time at which each was accepted
// (for_each_merged): one thread's lines in their order, lines of different threads in time order.
//
// The owner bounds each queue's text (log_file_options::max_queued_bytes_per_thread): a line that finds its
// queue full is refused and counted in `refused` (the newest lines are the ones that go), so a thread that
// floods the log cannot eat the memory of a running show.
//
// Threads: local() from any thread; take(), for_each_merged() and release() by one collector at a time
// (the owner serialises them).

#include "vesk/timing/clock/date_time.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One accepted line as the collector needs it; its characters lie in the queue's text buffer.
struct queued_log_line {
    uint64_t stamp = 0;       // when accepted, on a clock that only moves forward: orders lines of threads
    timing::date_time time;   // the caller's wall-clock time
    size_t end = 0;           // the offset just past the line's '\n' in the text buffer
    size_t module_length = 0; // the module's characters follow the line's opening '['
    size_t text_offset = 0;   // where the message text starts, from the line's start
    int32_t level = 0;
};

// One thread's lines.
struct log_thread_queue {
    explicit log_thread_queue(uint32_t id) : thread_id(id) {}

    const uint32_t thread_id; // the operating-system id of the thread that logs into it

    // Guarded by mutex: the logging thread appends, the collector swaps.
    std::mutex mutex;
    std::string text; // whole lines, each ending in '\n'
    std::vector<queued_log_line> lines;
    uint64_t refused = 0; // lines refused since the last take because the queue was full

    // The collector's side: what the last take found (guarded by the collector's exclusion).
    std::string taken_text;
    std::vector<queued_log_line> taken_lines;
    uint64_t taken_refused = 0;

    // Set when its thread has ended: nothing more comes, and the queue goes once it is empty.
    std::atomic<bool> retired{false};
};

class log_line_queues {
public:
    log_line_queues();
    log_line_queues(const log_line_queues&) = delete;
    log_line_queues& operator=(const log_line_queues&) = delete;

    // The calling thread's queue, made and registered on the thread's first line. A thread that logs while
    // it is being torn down (after its own queue has gone) gets one queue shared by all such threads.
    log_thread_queue& local();

    // Takes the lines of every queue, leaving the queues empty, into their taken buffers; queues whose
    // thread has ended are let go. Returns the queues that had anything (lines or refusals).
    const std::vector<std::shared_ptr<log_thread_queue>>& take();

    // Visits the taken lines, merged: visit(std::string_view line, const queued_log_line&).
    template <class Visit>
    void for_each_merged(Visit&& visit);

    // Empties the taken buffers (keeping a modest capacity for the next round).
    void release();

private:
    const uint64_t serial_; // tells a thread's cached queue from a queue of an earlier set
    std::mutex mutex_;      // guards queues_
    std::vector<std::shared_ptr<log_thread_queue>> queues_;
    std::shared_ptr<log_thread_queue> shared_queue_;
    std::vector<std::shared_ptr<log_thread_queue>> taken_; // the collector's
    std::vector<size_t> next_;                             // the collector's merge positions
};

template <class Visit>
void log_line_queues::for_each_merged(Visit&& visit)
{
    const auto line_of = [](const log_thread_queue& queue, size_t index) {
        const size_t start = index == 0 ? 0 : queue.taken_lines[index - 1].end;
        return std::string_view(queue.taken_text).substr(start, queue.taken_lines[index].end - start);
    };
    next_.assign(taken_.size(), 0);
    for (;;) {
        // Few threads log at once; a scan of their heads is cheaper than keeping a heap.
        size_t best = taken_.size();
        uint64_t best_stamp = 0;
        for (size_t q = 0; q < taken_.size(); ++q) {
            const auto& lines = taken_[q]->taken_lines;
            if (next_[q] < lines.size() && (best == taken_.size() || lines[next_[q]].stamp < best_stamp)) {
                best = q;
                best_stamp = lines[next_[q]].stamp;
            }
        }
        if (best == taken_.size())
            return;
        const log_thread_queue& queue = *taken_[best];
        // Run on with this queue while its lines come before every other queue's next line.
        uint64_t limit = UINT64_MAX;
        for (size_t q = 0; q < taken_.size(); ++q) {
            const auto& lines = taken_[q]->taken_lines;
            if (q != best && next_[q] < lines.size())
                limit = std::min(limit, lines[next_[q]].stamp);
        }
        size_t& index = next_[best];
        do {
            visit(line_of(queue, index), queue.taken_lines[index]);
            ++index;
        } while (index < queue.taken_lines.size() && queue.taken_lines[index].stamp <= limit);
    }
}

} // namespace vesk
