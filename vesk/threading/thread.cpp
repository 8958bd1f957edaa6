#include "vesk/threading/thread.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/threading/linux/native_thread.h"
#include "vesk/threading/linux/system_event_log.h"
#include "vesk/threading/thread_crash_services.h"

#include <exception>

namespace vesk::threading {

namespace thread_detail {

constexpr const char* product_name_and_version = "Sorvel 10.3.9639";
constexpr uint32_t finish_poll_ms = 2;

void log_thread(int32_t level, const std::string& text)
{
    log_manager::instance()->log(text, level, "thread", timing::date_time::now());
}

void wait_until_finished(const std::atomic<bool>& finished)
{
    while (!finished.load())
        native_sleep_milliseconds(finish_poll_ms);
}

} // namespace thread_detail

uint32_t get_current_thread_id()
{
    return native_current_thread_id();
}

thread::thread(std::string name) : thread_base(std::move(name)) {}

thread::~thread()
{
    thread_detail::wait_until_finished(finished_);
    std::shared_ptr<native_thread> handle;
    {
        std::lock_guard<std::mutex> lock(handle_mutex_);
        handle = std::move(thread_handle_);
    }
    if (handle)
        handle->close();
}

void thread::start(void* parameter)
{
    join();
    parameter_ = parameter;
    // Cleared before the thread exists, so a join right after start waits for this run.
    finished_.store(false);

    uint32_t id = 0;
    std::string error;
    std::shared_ptr<native_thread> handle = native_thread::create(&thread::thread_entry, this, id, error);
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(handle_mutex_);
        thread_handle_ = handle;
        thread_id_.store(id);
        created = VESK_ASSERT(thread_handle_ != 0);
    }
    if (!created) {
        finished_.store(true);
        thread_detail::log_thread(log_level::error, "Could not create the thread \"" + name_ + "\": " + error +
                                                        ". The system is short of threads or memory; close "
                                                        "other programs and restart this one.");
        return;
    }
    monitoring::monitoring_singleton::instance()->set_thread_name(id, name_);
}

void thread::wait()
{
    std::shared_ptr<native_thread> handle;
    {
        std::lock_guard<std::mutex> lock(handle_mutex_);
        handle = thread_handle_;
    }
    if (handle)
        handle->wait();
}

bool thread::join()
{
    thread_detail::wait_until_finished(finished_);
    std::shared_ptr<native_thread> handle;
    {
        std::lock_guard<std::mutex> lock(handle_mutex_);
        handle = std::move(thread_handle_);
        thread_handle_.reset();
    }
    if (!handle)
        return false;
    handle->close();
    return true;
}

void thread::thread_entry(void* self)
{
    auto* object = static_cast<thread*>(self);
    object->thread_main(object->parameter_);
}

void thread::thread_main(void* parameter)
{
    finished_.store(false);
    try {
        thread_detail::log_thread(log_level::debug, name_ + " started.");
        before_run();
        run(parameter);
        thread_detail::log_thread(log_level::debug, name_ + " finished.");
    } catch (const std::exception& e) {
        report_crash(std::string("Qel Software just generated a ") + e.what() + " exception in thread \"" + name_ +
                         "\"\nThis thread is now stopped",
                     false);
    } catch (...) {
        report_crash(std::string(thread_detail::product_name_and_version) +
                         " just generated an uncatched exception in thread \"" + name_ +
                         "\"\nThis thread is now stopped",
                     true);
    }
    // Last touch of this object on this thread: once set, the owner may destroy it.
    finished_.store(true);
}

void thread::report_crash(const std::string& text, bool write_event_log)
{
    // Reporting must not throw out of the thread's entry point, which would end the process.
    try {
        thread_detail::log_thread(log_level::error, text);
        const thread_crash_services services = get_thread_crash_services();
        if (write_event_log) {
            if (services.write_to_event_log)
                services.write_to_event_log(thread_detail::product_name_and_version, text);
            else
                write_to_system_event_log(thread_detail::product_name_and_version, text);
        }
        const bool restart = services.restart_on_thread_crash
                                 ? services.restart_on_thread_crash()
                                 : config_singleton::instance()->get_restart_on_thread_crash();
        if (restart) {
            thread_detail::log_thread(log_level::error, "Rebooting software to recover ... ");
            if (services.restart_process)
                services.restart_process();
            else
                thread_detail::log_thread(log_level::error,
                                          "No restart service is installed, so the program keeps running without "
                                          "the thread \"" +
                                              name_ + "\"; restart it by hand.");
        }
    } catch (...) {
    }
}

} // namespace vesk::threading
