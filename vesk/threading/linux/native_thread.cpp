#include "vesk/threading/linux/native_thread.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::threading {

native_thread::native_thread(entry_point entry, void* argument) : entry_(entry), argument_(argument) {}

std::shared_ptr<native_thread> native_thread::create(entry_point entry, void* argument, uint32_t& thread_id,
                                                     std::string& error)
{
    std::shared_ptr<native_thread> thread(new native_thread(entry, argument));
    thread->self_ = thread;
    const int result = ::pthread_create(&thread->handle_, nullptr, &native_thread::trampoline, thread.get());
    if (result != 0) {
        thread->self_.reset();
        thread->released_ = true;
        error = std::strerror(result);
        thread_id = 0;
        return nullptr;
    }
    // The kernel id exists only once the thread runs: wait for it to report.
    std::unique_lock<std::mutex> lock(thread->mutex_);
    thread->changed_.wait(lock, [&] { return thread->id_known_; });
    thread_id = thread->thread_id_;
    return thread;
}

void* native_thread::trampoline(void* raw)
{
    auto* self = static_cast<native_thread*>(raw);
    std::shared_ptr<native_thread> keep;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        keep = std::move(self->self_);
        self->thread_id_ = native_current_thread_id();
        self->id_known_ = true;
    }
    self->changed_.notify_all();
    self->entry_(self->argument_);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->ended_ = true;
    }
    self->changed_.notify_all();
    return nullptr;
}

native_thread::~native_thread()
{
    close();
}

void native_thread::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
}

void native_thread::close()
{
    bool on_itself = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (released_)
            return;
        released_ = true;
        on_itself = id_known_ && thread_id_ == native_current_thread_id();
    }
    // Joining itself would deadlock; the thread then detaches and its last share frees the object.
    if (on_itself)
        ::pthread_detach(::pthread_self());
    else
        ::pthread_join(handle_, nullptr);
}

uint32_t native_current_thread_id()
{
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

void native_sleep_milliseconds(uint32_t milliseconds)
{
    timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

} // namespace vesk::threading
