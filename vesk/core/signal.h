#pragma once

#include "vesk/core/noncopyable.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk {

// Base of every signal token, so owners can keep tokens of different signals in one list.
class signal_token_base : private noncopyable {
public:
    virtual ~signal_token_base() = default;

protected:
    signal_token_base() = default;
};

template <class F>
class signal;

// A typed callback list. connect() returns a token; the callback stays connected as long as the
// token lives. Destroying the signal first detaches its tokens, which then do nothing when destroyed.
//
// Threads: connect, emit and token destruction from any thread, serialised by the signal's recursive
// mutex; callbacks run on the emitting thread under that mutex, so a callback may connect further
// callbacks or destroy tokens (its own or others) on the same thread. A callback disconnected during
// an emission is not called afterwards; one connected during it waits for the next emission.
template <class... Args>
class signal<void(Args...)> : private noncopyable {
public:
    using function_type = std::function<void(Args...)>;

    class token : public signal_token_base {
    public:
        ~token() override
        {
            std::shared_ptr<std::recursive_mutex> mutex = mutex_;
            std::lock_guard<std::recursive_mutex> lock(*mutex);
            if (signal_ != nullptr)
                signal_->slots_.erase(this);
        }

    private:
        friend class signal;
        token(signal* owner, std::shared_ptr<std::recursive_mutex> mutex) : signal_(owner), mutex_(std::move(mutex)) {}

        signal* signal_;                              // null once the signal is gone
        std::shared_ptr<std::recursive_mutex> mutex_; // keeps the mutex alive as long as any token exists
    };

    signal() : mutex_(std::make_shared<std::recursive_mutex>()) {}

    ~signal()
    {
        std::map<token*, std::shared_ptr<function_type>> slots;
        {
            std::lock_guard<std::recursive_mutex> lock(*mutex_);
            for (auto& [t, callable] : slots_)
                t->signal_ = nullptr;
            slots.swap(slots_);
        }
        // The stored callables go after the lock is released.
    }

    // Stores a copy of the callable; the caller owns the token.
    [[nodiscard]] std::unique_ptr<token> connect(function_type callable)
    {
        std::lock_guard<std::recursive_mutex> lock(*mutex_);
        std::unique_ptr<token> result(new token(this, mutex_));
        slots_.emplace(result.get(), std::make_shared<function_type>(std::move(callable)));
        return result;
    }

    // Calls every connected callable with the arguments, in token order (not connection order).
    void emit(Args... args)
    {
        std::lock_guard<std::recursive_mutex> lock(*mutex_);
        // A snapshot, so callbacks may connect and disconnect; each entry is checked again before its
        // call and kept alive by the snapshot while it runs.
        std::vector<std::pair<token*, std::shared_ptr<function_type>>> snapshot(slots_.begin(), slots_.end());
        for (auto& [t, callable] : snapshot) {
            auto current = slots_.find(t);
            if (current == slots_.end() || current->second != callable || !*callable)
                continue;
            (*callable)(args...);
        }
    }

    size_t size() const
    {
        std::lock_guard<std::recursive_mutex> lock(*mutex_);
        return slots_.size();
    }

private:
    std::map<token*, std::shared_ptr<function_type>> slots_;
    // Recursive: emit holds it while the callbacks run, and they may connect or destroy tokens.
    std::shared_ptr<std::recursive_mutex> mutex_;
};

} // namespace vesk
