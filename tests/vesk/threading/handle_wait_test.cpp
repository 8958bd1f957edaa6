#include "vesk/threading/linux/handle_wait.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using vesk::threading::handle_wait;
using namespace std::chrono_literals;

struct event_handle {
    int fd = ::eventfd(0, EFD_NONBLOCK);
    ~event_handle() { ::close(fd); }
    void signal() const
    {
        const uint64_t one = 1;
        ASSERT_EQ(::write(fd, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
    }
};

TEST(handle_wait, a_ready_handle_ends_the_wait_and_a_quiet_one_times_out_busy_or_not)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        event_handle event;
        handle_wait waiter(500us);
        waiter.set_busy(busy);
        pollfd handle{event.fd, POLLIN, 0};
        EXPECT_EQ(waiter.wait(&handle, 1, 2ms), 0);
        // A timeout shorter than the linger is still the limit of the whole wait.
        EXPECT_EQ(waiter.wait(&handle, 1, 0ns), 0);
        event.signal();
        EXPECT_EQ(waiter.wait(&handle, 1, 2ms), 1);
        EXPECT_NE(handle.revents & POLLIN, 0);
    }
}

TEST(handle_wait, an_arrival_after_the_linger_still_wakes_a_wait_without_limit)
{
    event_handle event;
    handle_wait waiter(100us);
    waiter.set_busy(true);
    std::thread later([&] {
        std::this_thread::sleep_for(20ms);
        event.signal();
    });
    pollfd handle{event.fd, POLLIN, 0};
    EXPECT_EQ(waiter.wait(&handle, 1, -1ns), 1);
    later.join();
}

} // namespace
