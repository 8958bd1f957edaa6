#include "vesk/socket/network_log_manager.h"

#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

namespace vesk {
namespace {

// The other servers of these tests live on further loopback addresses: a server never sends to its own
// interface address, so two servers on one machine need two addresses (all of 127.0.0.0/8 is loopback).
const std::string address_a = "127.0.0.1";
const std::string address_b = "127.0.0.2";
const std::string address_c = "127.0.0.3";
const std::string address_d = "127.0.0.4";

sockaddr_in ipv4(const std::string& address, int port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

// A UDP port that is free on every address (taken from the system, then released).
int free_udp_port()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any = ipv4("0.0.0.0", 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any));
    socklen_t length = sizeof(any);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
    ::close(fd);
    return ntohs(any.sin_port);
}

// Another server as seen from the network: a plain UDP socket on its own loopback address.
class udp_peer {
public:
    udp_peer(const std::string& address, int port)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = ipv4(address, port);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
    }
    ~udp_peer() { ::close(fd_); }
    udp_peer(const udp_peer&) = delete;
    udp_peer& operator=(const udp_peer&) = delete;

    bool bound() const { return bound_; }
    void send_to(const std::string& address, int port, const std::string& payload) const
    {
        const sockaddr_in target = ipv4(address, port);
        ::sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    }
    // One datagram within the time-out (loopback delivers during the sender's call, so a short one suffices
    // to show that nothing was sent).
    std::optional<std::string> receive(int timeout_ms = 2000, std::string* sender = nullptr) const
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, timeout_ms) <= 0)
            return std::nullopt;
        std::string buffer(65536, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return std::nullopt;
        if (sender != nullptr) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
            *sender = text;
        }
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    bool nothing_waiting() const { return !receive(20).has_value(); }

private:
    int fd_ = -1;
    bool bound_ = false;
};

active_client client(const std::string& id, const std::string& address, bool inactive = false,
                     bool logs_requested = false)
{
    active_client c;
    c.id_name = id;
    c.display_name = "Server " + id;
    c.address = address;
    c.port = network_log_manager::default_port;
    c.inactive = inactive;
    c.logs_requested = logs_requested;
    return c;
}

active_client_map clients_of(std::initializer_list<active_client> list)
{
    active_client_map map;
    for (const auto& c : list)
        map[c.id_name] = c;
    return map;
}

// The formatted line of a time and the given fields, as another server's log call would send it.
std::string remote_line(const std::string& module, const std::string& level, const std::string& text,
                        const timing::date_time& time = timing::date_time::now())
{
    log_entry entry;
    entry.module = module;
    entry.time = time;
    entry.text = text;
    entry.level = level == "ERROR" ? log_level::error : level == "WARNING" ? log_level::warning : log_level::info;
    std::string line = log_manager::format_line(entry);
    if (level == "DEBUG")
        line.replace(line.find("INFO"), 4, "DEBUG");
    return line;
}

std::vector<log_entry> entries_with(const std::string& text)
{
    std::vector<log_entry> found;
    for (auto& e : log_manager::instance()->messages()) {
        if (e.text == text)
            found.push_back(e);
    }
    return found;
}

int count_containing(const std::string& piece)
{
    int count = 0;
    for (auto& e : log_manager::instance()->messages())
        count += e.text.find(piece) != std::string::npos ? 1 : 0;
    return count;
}

void log_line(int32_t level, const std::string& module, const std::string& text)
{
    log_manager::instance()->log(text, level, module, timing::date_time::now());
}

// Each test gets a log manager of its own (fresh client list and flags) in a private folder, and a port of
// its own; the clock of the network log is the test's.
class network_log_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_folder_ = log_manager::log_directory();
        saved_options_ = log_manager::options();
        log_manager::destroy();
        log_manager::set_log_directory(dir_.path().string());
        log_file_options options;
        options.write_standard_output = false;
        log_manager::set_options(options);
        log_ = log_manager::instance();
        port_ = free_udp_port();
    }

    void TearDown() override
    {
        log_manager::destroy();
        log_manager::set_log_directory(saved_folder_);
        log_manager::set_options(saved_options_);
    }

    network_log_settings settings(const std::string& interface_address = address_a)
    {
        network_log_settings s;
        s.port = port_;
        s.interface_address = interface_address;
        s.milliseconds = [this] { return clock_ms_.load(); };
        return s;
    }

    // Ticks until the condition holds (a datagram sent just before may need the kernel a moment).
    bool tick_until(network_log_manager& network, const std::function<bool()>& condition, int ticks = 200)
    {
        for (int i = 0; i < ticks; ++i) {
            network.on_timer();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    test::temp_dir dir_;
    std::string saved_folder_;
    log_file_options saved_options_;
    log_manager* log_ = nullptr;
    int port_ = 0;
    std::atomic<uint64_t> clock_ms_{1000000};
};

TEST_F(network_log_test, local_lines_go_to_the_active_servers_that_asked_for_them_only)
{
    // B asked for the lines; C asked but is inactive; D did not ask; A is this server.
    log_->update_active_clients(clients_of({client("A", address_a, false, true), client("B", address_b, false, true),
                                            client("C", address_c, true, true), client("D", address_d)}));
    udp_peer self(address_a, port_), b(address_b, port_), c(address_c, port_), d(address_d, port_);
    ASSERT_TRUE(self.bound() && b.bound() && c.bound() && d.bound());
    network_log_manager network(settings());

    // Forwarding off: nothing is queued, nothing is sent.
    log_line(log_level::warning, "test.netlog", "before forwarding");
    EXPECT_TRUE(log_->take_outgoing_lines().empty());
    network.on_timer();
    EXPECT_TRUE(b.nothing_waiting());

    log_->set_forward_enabled(true);
    log_line(log_level::warning, "test.netlog", "first forwarded line");
    log_line(log_level::error, "test.netlog.deep", "second forwarded line");
    network.on_timer();

    // Both lines, in order, exactly as the log formats them, from this server's interface address.
    const auto first = entries_with("first forwarded line");
    const auto second = entries_with("second forwarded line");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    std::string sender;
    EXPECT_EQ(b.receive(2000, &sender), log_manager::format_line(first[0]));
    EXPECT_EQ(sender, address_a);
    EXPECT_EQ(b.receive(), log_manager::format_line(second[0]));
    EXPECT_TRUE(b.nothing_waiting());
    EXPECT_TRUE(self.nothing_waiting());
    EXPECT_TRUE(c.nothing_waiting());
    EXPECT_TRUE(d.nothing_waiting());
}

TEST_F(network_log_test, lines_leave_from_the_interface_address_and_a_bad_interface_is_refused)
{
    log_->update_active_clients(clients_of({client("A", address_a), client("B", address_b, false, true)}));
    udp_peer b(address_b, port_);
    network_log_manager network(settings());
    log_->set_forward_enabled(true);

    network.set_interface("not an address");
    EXPECT_EQ(network.interface_address(), address_a);
    EXPECT_EQ(count_containing("is not a dotted IPv4 address"), 1);
    network.set_interface("");
    EXPECT_EQ(network.interface_address(), address_a);

    network.set_interface(address_c);
    log_line(log_level::info, "test.netlog", "from the new interface");
    network.on_timer();
    std::string sender;
    ASSERT_TRUE(b.receive(2000, &sender).has_value());
    EXPECT_EQ(sender, address_c);
}

TEST_F(network_log_test, a_line_from_another_server_enters_the_log_with_module_level_time_and_text)
{
    log_->update_active_clients(clients_of({client("A", address_a), client("B", address_b)}));
    log_->set_receive_enabled(true);
    udp_peer b(address_b, port_);
    network_log_manager network(settings());
    network.on_timer(); // binds the receive socket

    const timing::date_time sent_time = timing::date_time::now();
    const std::string line = remote_line("global.remote.audio", "ERROR", "device lost on B", sent_time);
    b.send_to(address_a, port_, line);
    ASSERT_TRUE(tick_until(network, [] { return !entries_with("device lost on B").empty(); }));

    const log_entry entry = entries_with("device lost on B").at(0);
    EXPECT_EQ(entry.module, "global.remote.audio");
    EXPECT_EQ(entry.level, log_level::error);
    EXPECT_EQ(entry.time.year, sent_time.year);
    EXPECT_EQ(entry.time.month, sent_time.month);
    EXPECT_EQ(entry.time.day, sent_time.day);
    EXPECT_EQ(entry.time.hour, sent_time.hour);
    EXPECT_EQ(entry.time.minute, sent_time.minute);
    EXPECT_EQ(entry.time.second, sent_time.second);
    EXPECT_EQ(log_manager::format_line(entry), line);
    EXPECT_EQ(network.last_received(), line);
}

TEST_F(network_log_test, only_active_servers_of_the_cluster_can_write_into_the_log)
{
    // C is configured but inactive, D is unknown, and A is this server's own address.
    log_->update_active_clients(
        clients_of({client("A", address_a), client("B", address_b), client("C", address_c, true)}));
    log_->set_receive_enabled(true);
    udp_peer self(address_a, 0), b(address_b, 0), c(address_c, 0), d(address_d, 0);
    network_log_manager network(settings());
    network.on_timer();

    for (const udp_peer* peer : {&c, &d, &self}) {
        peer->send_to(address_a, port_, remote_line("global.forged", "ERROR", "forged line"));
        for (int i = 0; i < 5; ++i)
            network.on_timer();
    }
    b.send_to(address_a, port_, remote_line("global.remote", "INFO", "genuine line"));
    ASSERT_TRUE(tick_until(network, [] { return !entries_with("genuine line").empty(); }));
    EXPECT_TRUE(entries_with("forged line").empty());
    // Reported once for the period, not once per datagram.
    EXPECT_EQ(count_containing("which is not an active server of the cluster"), 1);

    // After the period the next refusal is reported again, with the count of the period.
    clock_ms_ += 10000;
    d.send_to(address_a, port_, remote_line("global.forged", "ERROR", "forged line"));
    ASSERT_TRUE(tick_until(network, [] { return count_containing("which is not an active server") == 2; }));
    EXPECT_TRUE(entries_with("forged line").empty());
}

TEST_F(network_log_test, received_lines_are_cleaned_and_cut)
{
    struct row {
        std::string payload;
        std::string expected;
    };
    const std::vector<row> rows = {
        // Escape sequences and other control characters go everywhere.
        {"[global.x\x1b[31m] - INFO - 2030/01/02 - 03:04:05 : red\x1b[0m text\x07",
         "[global.x[31m] - INFO - 2030/01/02 - 03:04:05 : red[0m text"},
        // A line break stays inside the message text; a carriage return goes; a tab becomes a blank.
        {"[global.x] - INFO - 2030/01/02 - 03:04:05 : first\r\nsecond\tpart",
         "[global.x] - INFO - 2030/01/02 - 03:04:05 : first\nsecond part"},
        // Before the text a line break could fake a second log line: it goes.
        {"[global.x\n[global.fake] - ERROR] - INFO - 2030/01/02 - 03:04:05 : t",
         "[global.x[global.fake] - ERROR] - INFO - 2030/01/02 - 03:04:05 : t"},
        {std::string("a\0b", 3) + "\x7f", "ab"},
        {"\n\n", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(network_log_manager::clean_received_line(r.payload), r.expected) << r.payload;

    // Cut to the cap, never inside a UTF-8 sequence ("é" is two bytes).
    const std::string head = "[global.x] - INFO - 2030/01/02 - 03:04:05 : ";
    std::string long_text = head + std::string(log_manager::max_forwarded_line_bytes - head.size() - 1, 'a');
    for (int i = 0; i < 100; ++i)
        long_text += "\xc3\xa9";
    const std::string cut = network_log_manager::clean_received_line(long_text);
    EXPECT_EQ(cut.size(), log_manager::max_forwarded_line_bytes - 1);
    EXPECT_EQ(cut.back(), 'a');

    // The same through the socket: a 60000-byte datagram is logged cut to the cap.
    log_->update_active_clients(clients_of({client("A", address_a), client("B", address_b)}));
    log_->set_receive_enabled(true);
    udp_peer b(address_b, 0);
    network_log_manager network(settings());
    network.on_timer();
    b.send_to(address_a, port_, remote_line("global.remote", "WARNING", "huge" + std::string(60000, 'z')));
    ASSERT_TRUE(tick_until(network, [] {
        for (auto& e : log_manager::instance()->messages()) {
            if (e.text.rfind("huge", 0) == 0)
                return true;
        }
        return false;
    }));
    for (auto& e : log_->messages()) {
        if (e.text.rfind("huge", 0) == 0) {
            EXPECT_LE(log_manager::format_line(e).size(), log_manager::max_forwarded_line_bytes);
        }
    }
}

TEST_F(network_log_test, repeated_old_and_dropped_lines)
{
    log_->update_active_clients(clients_of({client("A", address_a), client("B", address_b)}));
    log_->set_receive_enabled(true);
    udp_peer b(address_b, 0);
    network_log_manager network(settings());
    network.on_timer();

    const auto send_and_tick = [&](const std::string& line) {
        b.send_to(address_a, port_, line);
        return tick_until(network, [&] { return network.last_received() == line; });
    };
    // The same datagram in two consecutive ticks is one entry; after a tick without datagram it is a new one.
    const std::string repeated = remote_line("global.remote", "INFO", "repeated line");
    ASSERT_TRUE(send_and_tick(repeated));
    ASSERT_TRUE(send_and_tick(repeated));
    EXPECT_EQ(entries_with("repeated line").size(), 1u);
    network.on_timer();
    EXPECT_EQ(network.last_received(), "");
    ASSERT_TRUE(send_and_tick(repeated));
    EXPECT_EQ(entries_with("repeated line").size(), 2u);

    // Stamped before the current log file began, a DEBUG line, garbage without a date: not logged.
    timing::date_time old_time = timing::date_time::now();
    old_time.year = 2001;
    for (const std::string& line : {remote_line("global.remote", "INFO", "old line", old_time),
                                    remote_line("global.remote", "DEBUG", "debug line"), std::string("garbage line")}) {
        ASSERT_TRUE(send_and_tick(line));
    }
    EXPECT_TRUE(entries_with("old line").empty());
    EXPECT_TRUE(entries_with("debug line").empty());
    EXPECT_EQ(count_containing("garbage line"), 0);
}

TEST_F(network_log_test, a_received_line_is_not_sent_on_again)
{
    // B sends its lines here and asked for this server's lines too.
    log_->update_active_clients(clients_of({client("A", address_a), client("B", address_b, false, true)}));
    log_->set_receive_enabled(true);
    log_->set_forward_enabled(true);
    udp_peer b(address_b, port_);
    network_log_manager network(settings());
    network.on_timer();
    while (b.receive(50)) {
    }

    const std::string line = remote_line("global.remote", "INFO", "line of B");
    b.send_to(address_a, port_, line);
    ASSERT_TRUE(tick_until(network, [] { return !entries_with("line of B").empty(); }));
    log_line(log_level::info, "test.netlog", "local line after it");
    network.on_timer();

    // B gets the local line, not its own line back.
    const auto local = entries_with("local line after it");
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(b.receive(), log_manager::format_line(local[0]));
    EXPECT_TRUE(b.nothing_waiting());
}

TEST_F(network_log_test, a_server_that_cannot_be_reached_does_not_multiply_the_lines)
{
    // 0.0.0.1 is refused by the kernel at once (no route is ever looked up), like an unreachable server.
    log_->update_active_clients(
        clients_of({client("A", address_a), client("B", address_b, false, true), client("X", "0.0.0.1", false, true)}));
    log_->set_forward_enabled(true);
    udp_peer b(address_b, port_);
    network_log_manager network(settings());
    const auto send_failures = [] { return count_containing("sendto() Failed"); };

    for (int i = 0; i < 3; ++i)
        log_line(log_level::info, "test.netlog", "line " + std::to_string(i));
    network.on_timer();
    EXPECT_EQ(send_failures(), 1);
    // The failure line itself is queued for forwarding: the paused server does not get it, so no new failure.
    for (int i = 0; i < 5; ++i)
        network.on_timer();
    EXPECT_EQ(send_failures(), 1);
    clock_ms_ += 5000;
    log_line(log_level::info, "test.netlog", "after the pause");
    network.on_timer();
    EXPECT_EQ(send_failures(), 2);

    // B got every line all along.
    int received = 0;
    bool got_last = false;
    while (auto payload = b.receive(50)) {
        ++received;
        got_last = got_last || payload->find("after the pause") != std::string::npos;
    }
    EXPECT_GE(received, 4);
    EXPECT_TRUE(got_last);
}

TEST_F(network_log_test, lines_waiting_to_be_forwarded_are_bounded_and_drops_reported)
{
    log_->update_active_clients(clients_of({client("A", address_a)}));
    log_->set_forward_enabled(true);
    network_log_manager network(settings());
    const size_t extra = 250;
    for (size_t i = 0; i < log_manager::max_outgoing_lines + extra; ++i)
        log_line(log_level::info, "test.netlog", "burst");
    network.on_timer();
    // Reported once, with the number dropped (the log may have added a line of its own meanwhile).
    std::vector<std::string> reports;
    for (auto& e : log_->messages()) {
        if (e.text.find(" log line(s) were not forwarded") != std::string::npos)
            reports.push_back(e.text);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GE(std::stoul(reports[0]), extra);
    EXPECT_LE(std::stoul(reports[0]), extra + 5);

    // A very long line is queued cut to the cap.
    log_line(log_level::info, "test.netlog", std::string(100000, 'q'));
    const auto lines = log_->take_outgoing_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().size(), log_manager::max_forwarded_line_bytes);
}

TEST_F(network_log_test, the_timer_sends_and_receives_on_its_own)
{
    log_->update_active_clients(clients_of({client("A", address_a), client("B", address_b, false, true)}));
    log_->set_forward_enabled(true);
    log_->set_receive_enabled(true);
    udp_peer b(address_b, port_);
    network_log_settings s = settings();
    s.milliseconds = nullptr;
    network_log_manager network(s);
    network.start();
    EXPECT_TRUE(network.is_running());

    log_line(log_level::info, "test.netlog", "sent by the timer");
    bool got = false;
    for (int i = 0; i < 100 && !got; ++i) {
        const auto payload = b.receive(100);
        got = payload && payload->find("sent by the timer") != std::string::npos;
    }
    EXPECT_TRUE(got);

    const std::string line = remote_line("global.remote", "INFO", "taken by the timer");
    bool taken = false;
    for (int i = 0; i < 100 && !taken; ++i) {
        b.send_to(address_a, port_, line);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        taken = !entries_with("taken by the timer").empty();
    }
    EXPECT_TRUE(taken);
    network.stop();
    EXPECT_FALSE(network.is_running());
}

// --- Two servers, two processes ----------------------------------------------------------------------------
// The parent is server A on 127.0.0.1; it starts this test program again as server B on 127.0.0.2, with a
// log folder of its own, and B's log file must then hold A's line exactly as A's log formats it.

const char* const child_port_variable = "VESK_NETWORK_LOG_CHILD_PORT";
const char* const child_folder_variable = "VESK_NETWORK_LOG_CHILD_FOLDER";
const char* const cross_process_text = "hello from server A";

active_client_map two_servers(int port)
{
    auto map = clients_of({client("A", address_a), client("B", address_b)});
    map["A"].port = port;
    map["B"].port = port;
    return map;
}

TEST(network_log_child, DISABLED_server_b)
{
    const char* port_text = std::getenv(child_port_variable);
    const char* folder = std::getenv(child_folder_variable);
    if (port_text == nullptr || folder == nullptr)
        GTEST_SKIP() << "run by network_log_test.lines_of_one_server_reach_the_log_of_another";
    log_manager::destroy();
    log_manager::set_log_directory(folder);
    log_file_options options;
    options.write_standard_output = false;
    log_manager::set_options(options);
    log_manager* log = log_manager::instance();
    log->set_local_server("B");
    log->update_active_clients(two_servers(std::atoi(port_text)));
    log->set_server_visibility("A", true);
    EXPECT_TRUE(log->receive_enabled());

    network_log_settings settings;
    settings.port = std::atoi(port_text);
    settings.interface_address = address_b;
    network_log_manager network(settings);
    network.start();
    bool arrived = false;
    for (int i = 0; i < 2000 && !arrived; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        arrived = !entries_with(cross_process_text).empty();
    }
    network.stop();
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(log->flush());
}

TEST_F(network_log_test, lines_of_one_server_reach_the_log_of_another)
{
    test::temp_dir child_folder;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {program, "--gtest_filter=network_log_child.DISABLED_server_b",
                                          "--gtest_also_run_disabled_tests"};
    std::vector<std::string> environment = {std::string(child_port_variable) + "=" + std::to_string(port_),
                                            std::string(child_folder_variable) + "=" + child_folder.path().string()};
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

    // B asked A for its lines (the request arrives as a forwarded UI event).
    log_->set_local_server("A");
    log_->update_active_clients(two_servers(port_));
    log_->apply_visibility_request("B", "A", true);
    ASSERT_TRUE(log_->forward_enabled());
    ASSERT_TRUE(log_->active_clients()["B"].logs_requested);

    network_log_settings s;
    s.port = port_;
    s.interface_address = address_a;
    network_log_manager network(s);
    network.start();
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        log_line(log_level::warning, "test.netlog", cross_process_text);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    network.stop();
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "server B did not finish";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string child_log;
    for (const auto& file : std::filesystem::directory_iterator(child_folder.path()))
        child_log += test::read_file(file.path().string());
    bool found = false;
    for (const auto& entry : entries_with(cross_process_text))
        found = found || child_log.find("\n" + log_manager::format_line(entry) + "\n") != std::string::npos;
    EXPECT_TRUE(found) << child_log;
}

} // namespace
} // namespace vesk
