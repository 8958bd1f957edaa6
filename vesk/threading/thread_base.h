#pragma once

#include "vesk/core/noncopyable.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vesk::threading {

// What every engine thread offers: a name, an operating-system id once started, start and wait
// operations, and the two hooks a concrete thread provides (before_run, then run).
class thread_base : private noncopyable {
public:
    explicit thread_base(std::string name) : name_(std::move(name)) {}
    virtual ~thread_base() = default;

    virtual void start(void* parameter) = 0;
    virtual void wait() = 0;
    virtual bool join() = 0;
    virtual void before_run() = 0;
    virtual void run(void* parameter) = 0;
    virtual void thread_main(void* parameter) = 0;

    const std::string& name() const { return name_; }
    // 0 until the first start.
    uint32_t thread_id() const { return thread_id_.load(); }

protected:
    std::atomic<uint32_t> thread_id_{0};
    const std::string name_;
};

} // namespace vesk::threading
