#include "vesk/socket/linux/socket_platform.h"
#include "vesk/socket/socket_base.h"
#include "vesk/socket/socket_layer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vesk::socket {
namespace {

TEST(socket_layer, ipv4_text_helpers)
{
    EXPECT_EQ(ip_to_uint("10.0.0.1"), (10u << 24) | 1u);
    EXPECT_EQ(uint_to_ip(ip_to_uint("10.0.0.1")), "10.0.0.1");
    EXPECT_EQ(uint_to_ip(0xc0a80111u), "192.168.1.17");

    struct validity_case {
        const char* text;
        bool valid;
    };
    const validity_case cases[] = {
        {"1.2.3.4", true},           {"1.2.3.4.", true}, {"1..2.3.4", true},   {"255.255.255.255", true},
        {"001.2.3.4", true},         {"1.2.3", false},   {"1.2.3.a", false},   {"256.1.1.1", false},
        {"0.0.0.0", false},          {"", false},        {"1.2.3.4.5", false}, {"-1", false},
        {"9999999999.1.1.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_ip(c.text), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_EQ(ip_to_uint(c.text), 0u) << c.text;
        }
    }
}

TEST(socket_layer, error_names_come_from_errno)
{
    struct mapping_case {
        int errno_value;
        const char* name;
    };
    const mapping_case cases[] = {
        {ECONNREFUSED, "VESK_SOCKET_ERROR_CONNREFUSED"},
        {ECONNRESET, "VESK_SOCKET_ERROR_CONNRESET"},
        {EPIPE, "VESK_SOCKET_ERROR_PIPE"},
        {EAGAIN, "VESK_SOCKET_ERROR_WOULDBLOCK"},
        {ENOTCONN, "VESK_SOCKET_ERROR_NOTCONN"},
        {EADDRINUSE, "VESK_SOCKET_ERROR_ADDRINUSE"},
        {ETIMEDOUT, "VESK_SOCKET_ERROR_TIMEDOUT"},
        {EHOSTUNREACH, "VESK_SOCKET_ERROR_HOSTUNREACH"},
        {ENETUNREACH, "VESK_SOCKET_ERROR_NETUNREACH"},
    };
    for (const auto& c : cases) {
        errno = c.errno_value;
        platform::record_errno();
        EXPECT_EQ(last_error_name(), c.name);
    }
}

TEST(socket_layer, unknown_error_is_named_with_its_code_and_printed)
{
    testing::internal::CaptureStdout();
    const std::string name = error_name(12345);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(name, "WSA_UNKNOWN_ERROR : 12345");
    EXPECT_NE(printed.find("Default error : 12345"), std::string::npos);
}

TEST(socket_layer, connection_ending_errors)
{
    for (int code : {10032, 10038, 10045, 10049, 10050, 10051, 10052, 10053, 10054, 10057, 10058, 10093})
        EXPECT_TRUE(socket::is_connection_ending(code)) << code;
    for (int code : {0, 10035, 10060, 10061, 10065})
        EXPECT_FALSE(socket::is_connection_ending(code)) << code;
}

TEST(socket_layer, sockets_start_the_layer_once_and_release_it_once)
{
    const int before = start_count();
    {
        socket first(socket::type_tcp);
        socket second(socket::type_udp);
        EXPECT_EQ(start_count(), before + 2);
        EXPECT_TRUE(first.is_open());
        EXPECT_TRUE(second.is_open());
    }
    EXPECT_EQ(start_count(), before);
}

TEST(socket_layer, addresses_are_parsed_before_names_are_looked_up)
{
    int lookups = 0;
    platform::set_name_resolver([&](const std::string& name) -> std::optional<uint32_t> {
        ++lookups;
        if (name == "media-server.show.local")
            return platform::parse_ipv4("127.0.0.1");
        return std::nullopt;
    });
    EXPECT_EQ(platform::ipv4_text(*platform::address_of("127.0.0.1")), "127.0.0.1");
    EXPECT_EQ(lookups, 0);
    // A name with dots is a name: looked up, never handed to the address parser.
    const auto found = platform::address_of("media-server.show.local");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(platform::ipv4_text(*found), "127.0.0.1");
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(platform::address_of("unknown.show.local").has_value());
    platform::set_name_resolver(nullptr);
}

} // namespace
} // namespace vesk::socket
