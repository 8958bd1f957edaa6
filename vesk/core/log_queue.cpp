#include "vesk/core/log_queue.h"

#include "vesk/core/log_stream.h"

namespace vesk {

namespace log_queue_detail {

// A taken buffer much larger than what it held this round is let go: a burst that is over should not keep
// its memory, while a thread that logs steadily keeps its buffers and allocates nothing.
constexpr size_t small_buffer_bytes = 64u * 1024u;

template <class Buffer>
void empty_keeping_what_is_used(Buffer& buffer)
{
    const size_t used = buffer.size() * sizeof(buffer[0]);
    const size_t held = buffer.capacity() * sizeof(buffer[0]);
    if (held > small_buffer_bytes && held > 4 * used)
        Buffer().swap(buffer);
    else
        buffer.clear();
}

std::atomic<uint64_t> next_serial{1};

// The calling thread's queue, cached with the serial of the set it belongs to. Its destructor runs when
// the thread ends and tells the collector that nothing more comes.
struct thread_slot {
    uint64_t serial = 0;
    std::shared_ptr<log_thread_queue> queue;
    ~thread_slot();
};

// The calling thread's slot, and whether it has gone at thread exit. Both trivially destructible: reading
// them costs no initialisation check, and they can still be read after the slot has gone.
thread_local thread_slot* slot_of_thread = nullptr;
thread_local bool slot_gone = false;

thread_slot::~thread_slot()
{
    if (queue)
        queue->retired.store(true, std::memory_order_release);
    slot_of_thread = nullptr;
    slot_gone = true;
}

thread_slot& own_slot()
{
    if (slot_of_thread == nullptr) {
        thread_local thread_slot slot;
        slot_of_thread = &slot;
    }
    return *slot_of_thread;
}

} // namespace log_queue_detail

log_line_queues::log_line_queues()
    : serial_(log_queue_detail::next_serial.fetch_add(1)), shared_queue_(std::make_shared<log_thread_queue>(0))
{
    queues_.push_back(shared_queue_);
}

log_thread_queue& log_line_queues::local()
{
    if (log_queue_detail::slot_gone)
        return *shared_queue_;
    log_queue_detail::thread_slot& slot = log_queue_detail::own_slot();
    if (slot.serial == serial_)
        return *slot.queue;
    auto queue = std::make_shared<log_thread_queue>(current_thread_id());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queues_.push_back(queue);
    }
    // A queue of an earlier set (a log manager made again) is simply let go: its set has gone.
    slot.queue = std::move(queue);
    slot.serial = serial_;
    return *slot.queue;
}

const std::vector<std::shared_ptr<log_thread_queue>>& log_line_queues::take()
{
    taken_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queues_.begin(); it != queues_.end();) {
        log_thread_queue& queue = **it;
        // Read before the swap: a queue retired by then receives nothing after it.
        const bool retired = queue.retired.load(std::memory_order_acquire);
        {
            std::lock_guard<std::mutex> queue_lock(queue.mutex);
            queue.taken_text.swap(queue.text);
            queue.taken_lines.swap(queue.lines);
            queue.taken_refused = queue.refused;
            queue.refused = 0;
        }
        if (!queue.taken_lines.empty() || queue.taken_refused != 0) {
            taken_.push_back(*it);
        } else {
            // An idle thread hands back its buffer each round: let go of what a burst left behind.
            log_queue_detail::empty_keeping_what_is_used(queue.taken_text);
            log_queue_detail::empty_keeping_what_is_used(queue.taken_lines);
        }
        it = retired ? queues_.erase(it) : std::next(it);
    }
    return taken_;
}

void log_line_queues::release()
{
    for (const auto& queue : taken_) {
        log_queue_detail::empty_keeping_what_is_used(queue->taken_text);
        log_queue_detail::empty_keeping_what_is_used(queue->taken_lines);
        queue->taken_refused = 0;
    }
    taken_.clear();
}

} // namespace vesk
