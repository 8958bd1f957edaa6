#include "vesk/system/event_log.h"

#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::system {
namespace {

bool event_log_test_logged(const std::string& text)
{
    const auto messages = log_manager::instance()->messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const log_entry& entry) { return entry.text.find(text) != std::string::npos; });
}

// A syslog socket of the test's own.
class event_log_test : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.file("log");
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        event_log::set_socket_path(path_);
    }
    void TearDown() override
    {
        event_log::set_socket_path("");
        ::close(fd_);
    }

    // The next message, or empty after 10 s.
    std::string receive()
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, 10000) != 1)
            return {};
        char buffer[4096];
        const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
        return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : std::string();
    }

    test::temp_dir dir_;
    std::string path_;
    int fd_ = -1;
};

TEST_F(event_log_test, an_entry_is_one_syslog_message_with_source_and_level)
{
    ASSERT_TRUE(win32::write_to_event_log("Sorvel", "Sorvel 10.3.9639 is starting", event_log_default));
    const std::string info = receive();
    EXPECT_EQ(info.rfind("<14>", 0), 0u) << info;
    EXPECT_NE(info.find(" Sorvel[" + std::to_string(::getpid()) + "]: Sorvel 10.3.9639 is starting"), std::string::npos)
        << info;

    // The text is never read as a format.
    ASSERT_TRUE(win32::write_to_event_log("Sorvel 10.3.9639", "crash %s%n%d", event_log_error));
    const std::string error = receive();
    EXPECT_EQ(error.rfind("<11>", 0), 0u) << error;
    EXPECT_NE(error.find(" Sorvel[" + std::to_string(::getpid()) + "]: crash %s%n%d"), std::string::npos) << error;
}

TEST_F(event_log_test, failures_are_reported)
{
    EXPECT_FALSE(win32::write_to_event_log("", "text", event_log_default));
    EXPECT_TRUE(event_log_test_logged("Assertion: h != 0"));

    event_log::set_socket_path(dir_.file("no_syslog_here"));
    EXPECT_FALSE(win32::write_to_event_log("Sorvel", "text", event_log_default));
    EXPECT_TRUE(event_log_test_logged("::vesk::win32::write_to_event_log error : cannot write to event log "));
}

} // namespace
} // namespace vesk::system
