// The socket layer's TCP path beside a plain TCP echo written directly on BSD sockets, in one program, on
// loopback: a round trip (client message, server echo, client receives it) and the throughput of 1 KiB
// messages framed by the validity token. Ours goes through tcp_client, tcp_server and its peer sockets:
// four thread hops (client, peer, server, peer again), each woken by its socket or a wake event, plus this
// program's owner thread and waits, which look every 20 us; the plain path blocks in recv and answers at
// once. For throughput the plain sender batches as ours does: one send call per framed message, with
// Nagle's algorithm on as tcp_client leaves it, and its receiver acknowledges every read at once as ours. Reports messages per second and the ratio for each pair.
// (The cluster-level benchmark lives with the cluster.)
//
// Then the show-control server (a tcp_server set up as the communication object sets it up, with room for
// 1,000 clients) holding 1,000 idle connections: the process's CPU time over a measured interval (from
// /proc/self/stat; target under 5% of one core), and a genuine controller's line round trip (line in, reply
// out to that controller) with and without the idle connections, in the same run (target: within 1.5x).
#include "vesk/core/log_manager.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/socket/tcp_client.h"
#include "vesk/socket/tcp_server.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string token = vesk::socket::validity_token;
constexpr int messages_per_batch = 1000;
const std::string kib_message(1024, 'm');

bool wait_for(const std::function<bool()>& condition, int timeout_ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return true;
}

// --- ours: tcp_client to tcp_server, the server's owner echoing what it gathers ----------------------

struct vesk_link {
    std::unique_ptr<vesk::socket::tcp_server> server;
    std::unique_ptr<vesk::socket::tcp_client> client;
    std::atomic<bool> echo{false};
    std::atomic<bool> running{true};
    std::atomic<int> gathered{0};
    std::thread owner;

    vesk_link()
    {
        server = std::make_unique<vesk::socket::tcp_server>(0, "127.0.0.1");
        client = std::make_unique<vesk::socket::tcp_client>("127.0.0.1", server->get_listening_port(), token);
        client->set_line_mode(false);
        owner = std::thread([this] {
            while (running.load()) {
                for (const std::string& message : server->take_messages()) {
                    gathered.fetch_add(1);
                    if (echo.load())
                        server->send_to_all(message);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        if (!wait_for([this] { return client->is_connected() && server->get_client_count() == 1; })) {
            std::fprintf(stderr, "the loopback link did not come up\n");
            std::exit(1);
        }
    }
    ~vesk_link()
    {
        running.store(false);
        owner.join();
        client.reset();
        server.reset();
    }
};

std::unique_ptr<vesk_link>& link_holder()
{
    static std::unique_ptr<vesk_link> holder;
    return holder;
}

vesk_link& link()
{
    if (!link_holder())
        link_holder() = std::make_unique<vesk_link>();
    return *link_holder();
}

void BM_vesk_tcp_round_trip(benchmark::State& state)
{
    vesk_link& l = link();
    l.echo.store(true);
    std::vector<std::string> received;
    for (auto _ : state) {
        l.client->send_line("ping");
        if (!wait_for([&] {
                l.client->take_received(received);
                return !received.empty();
            })) {
            state.SkipWithError("no echo");
            break;
        }
    }
    l.echo.store(false);
    state.SetItemsProcessed(state.iterations());
}

void BM_vesk_tcp_throughput(benchmark::State& state)
{
    vesk_link& l = link();
    l.client->set_max_outgoing(messages_per_batch * 2);
    for (auto _ : state) {
        const int start = l.gathered.load();
        for (int i = 0; i < messages_per_batch; ++i)
            l.client->send_line(kib_message);
        if (!wait_for([&] { return l.gathered.load() - start >= messages_per_batch; })) {
            state.SkipWithError("messages lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * messages_per_batch);
    state.SetBytesProcessed(state.iterations() * messages_per_batch * static_cast<int64_t>(kib_message.size()));
}

// --- the peer: a plain TCP echo on blocking sockets -------------------------------------------------

struct plain_link {
    int listener = -1;
    int client = -1;
    int served = -1;
    std::atomic<bool> echo{false};
    std::atomic<int> gathered{0};
    std::thread server;

    plain_link()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        ::listen(listener, 4);
        socklen_t length = sizeof(local);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        served = ::accept(listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        ::setsockopt(served, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        // The server cuts messages at the token and echoes them when asked to.
        server = std::thread([this] {
            std::string pending;
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::recv(served, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    return;
                // Acknowledged at once, as our server's reads are: a sender with Nagle's algorithm on is
                // not left waiting for a delayed acknowledgement.
                const int quick = 1;
                ::setsockopt(served, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof(quick));
                pending.append(buffer, static_cast<size_t>(n));
                size_t position = 0;
                for (size_t found; (found = pending.find(token, position)) != std::string::npos;
                     position = found + token.size()) {
                    gathered.fetch_add(1);
                    if (echo.load()) {
                        const std::string reply = pending.substr(position, found - position) + token;
                        ::send(served, reply.data(), reply.size(), MSG_NOSIGNAL);
                    }
                }
                pending.erase(0, position);
            }
        });
    }
    ~plain_link()
    {
        ::shutdown(client, SHUT_RDWR);
        server.join();
        ::close(client);
        ::close(served);
        ::close(listener);
    }
    void send_all(const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
};

std::unique_ptr<plain_link>& plain_holder()
{
    static std::unique_ptr<plain_link> holder;
    return holder;
}

plain_link& plain()
{
    if (!plain_holder())
        plain_holder() = std::make_unique<plain_link>();
    return *plain_holder();
}

void BM_plain_tcp_round_trip(benchmark::State& state)
{
    plain_link& p = plain();
    p.echo.store(true);
    const std::string ping = "ping" + token;
    std::string pending;
    char buffer[4096];
    for (auto _ : state) {
        p.send_all(ping);
        while (pending.find(token) == std::string::npos) {
            const ssize_t n = ::recv(p.client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
        }
        pending.erase(0, pending.find(token) + token.size());
    }
    p.echo.store(false);
    state.SetItemsProcessed(state.iterations());
}

void BM_plain_tcp_throughput(benchmark::State& state)
{
    plain_link& p = plain();
    const std::string framed = kib_message + token;
    // As tcp_client sends: Nagle's algorithm on, so the kernel may coalesce the messages of a batch.
    int nagle_off = 0;
    ::setsockopt(p.client, IPPROTO_TCP, TCP_NODELAY, &nagle_off, sizeof(nagle_off));
    for (auto _ : state) {
        const int start = p.gathered.load();
        for (int i = 0; i < messages_per_batch; ++i)
            p.send_all(framed);
        if (!wait_for([&] { return p.gathered.load() - start >= messages_per_batch; })) {
            state.SkipWithError("messages lost");
            break;
        }
    }
    // The round trip keeps its messages unheld, as ours does.
    int nagle_on = 1;
    ::setsockopt(p.client, IPPROTO_TCP, TCP_NODELAY, &nagle_on, sizeof(nagle_on));
    state.SetItemsProcessed(state.iterations() * messages_per_batch);
    state.SetBytesProcessed(state.iterations() * messages_per_batch * static_cast<int64_t>(kib_message.size()));
}

BENCHMARK(BM_vesk_tcp_round_trip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_plain_tcp_round_trip)->UseRealTime();
BENCHMARK(BM_vesk_tcp_throughput)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_plain_tcp_throughput)->UseRealTime();

// --- the show-control server holding idle connections ---------------------------------------------

constexpr int idle_connections = 1000;

int plain_connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// User and system time of this process so far, in seconds (fields 14 and 15 of /proc/self/stat).
double process_cpu_seconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold blanks: count the fields after its closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct show_control_link {
    std::unique_ptr<vesk::socket::tcp_server> server;
    int controller = -1;
    std::vector<int> idle;
    std::atomic<bool> echo{false};
    std::atomic<bool> running{true};
    std::thread owner;

    show_control_link()
    {
        server = std::make_unique<vesk::socket::tcp_server>(0, "127.0.0.1");
        // As the communication object sets it up, with room for the idle connections.
        server->set_delimiter("\n");
        server->set_probe_period(1000);
        server->set_max_gathered_messages(10000);
        server->set_max_message_bytes(4096);
        server->set_max_buffered_bytes(size_t(1) << 20);
        server->set_idle_timeout_ms(60 * 60 * 1000);
        server->set_max_clients(idle_connections + 1);
        // The genuine controller is accepted first, so a reply to its address reaches it.
        controller = plain_connect(server->get_listening_port());
        const int on = 1;
        ::setsockopt(controller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        if (controller < 0 || !wait_for([this] { return server->get_client_count() == 1; })) {
            std::fprintf(stderr, "the show-control controller did not connect\n");
            std::exit(1);
        }
        owner = std::thread([this] {
            while (running.load()) {
                for (const std::string& line : server->take_messages())
                    if (echo.load())
                        server->send_to(line, "127.0.0.1");
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
    }
    ~show_control_link()
    {
        running.store(false);
        owner.join();
        server.reset();
        drop_idle();
        ::close(controller);
    }
    void hold_idle()
    {
        while (idle.size() < static_cast<size_t>(idle_connections)) {
            const int fd = plain_connect(server->get_listening_port());
            if (fd < 0) {
                std::perror("idle connection");
                std::exit(1);
            }
            idle.push_back(fd);
        }
        if (!wait_for([this] { return server->get_client_count() == idle_connections + 1; }, 30000)) {
            std::fprintf(stderr, "the server holds %d connections, not %d\n", server->get_client_count(),
                         idle_connections + 1);
            std::exit(1);
        }
    }
    void drop_idle()
    {
        for (int fd : idle)
            ::close(fd);
        idle.clear();
    }
};

std::unique_ptr<show_control_link>& show_control_holder()
{
    static std::unique_ptr<show_control_link> holder;
    return holder;
}

show_control_link& show_control()
{
    if (!show_control_holder())
        show_control_holder() = std::make_unique<show_control_link>();
    return *show_control_holder();
}

// Arg: the idle connections held meanwhile (0 or 1,000).
void BM_show_control_round_trip(benchmark::State& state)
{
    show_control_link& l = show_control();
    if (state.range(0) > 0)
        l.hold_idle();
    l.echo.store(true);
    const std::string line = "GO 1\n";
    std::string pending;
    char buffer[4096];
    for (auto _ : state) {
        ::send(l.controller, line.data(), line.size(), MSG_NOSIGNAL);
        // The reply, past any validity probe ("?" and the token) that came in between.
        size_t at = 0;
        while ((at = pending.find(line)) == std::string::npos) {
            const ssize_t n = ::recv(l.controller, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                state.SkipWithError("the controller lost its connection");
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
        pending.erase(0, at + line.size());
    }
    l.echo.store(false);
    state.SetItemsProcessed(state.iterations());
}

// The whole process's CPU time while the server holds 1,000 idle connections and nobody sends: the owner
// stays asleep, so what is measured is the server (its probe rounds included).
void BM_show_control_idle_cpu(benchmark::State& state)
{
    // Only the server is measured: the other benchmarks' links (their owner threads poll) go first; they
    // are made again when asked for.
    link_holder().reset();
    plain_holder().reset();
    show_control_link& l = show_control();
    l.hold_idle();
    l.running.store(false);
    l.owner.join();
    const uint64_t turns_before = l.server->get_turn_count();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu = process_cpu_seconds() - cpu_before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / seconds;
    state.counters["server_turns_per_second"] =
        static_cast<double>(l.server->get_turn_count() - turns_before) / seconds;
    state.counters["clients"] = l.server->get_client_count();
    l.running.store(true);
    l.owner = std::thread([&l] {
        while (l.running.load()) {
            for (const std::string& line : l.server->take_messages())
                if (l.echo.load())
                    l.server->send_to(line, "127.0.0.1");
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
}

BENCHMARK(BM_show_control_round_trip)->Arg(0)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_show_control_idle_cpu)->Iterations(5)->UseRealTime();
BENCHMARK(BM_show_control_round_trip)->Arg(idle_connections)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Both ends of 1,000 idle connections live in this process.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    char folder[] = "/tmp/bench_socket_XXXXXX";
    const bool have_folder = ::mkdtemp(folder) != nullptr;
    if (have_folder)
        vesk::log_manager::set_log_directory(folder);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);

    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    using bench_support::measure;
    using bench_support::ratio_of;
    for (const char* what : {"round_trip", "throughput"})
        reporter.compare(std::string("TCP ") + what + ", tcp_client/tcp_server / plain TCP echo (messages per second)",
                         std::string("BM_vesk_tcp_") + what, std::string("BM_plain_tcp_") + what, measure::items_rate,
                         ratio_of::ours_over_peer, {});
    reporter.compare("show-control round trip beside " + std::to_string(idle_connections) + " idle connections / alone",
                     "BM_show_control_round_trip/" + std::to_string(idle_connections), "BM_show_control_round_trip/0",
                     measure::real_time, ratio_of::ours_over_peer, bench_support::at_most(1.5));
    reporter.check("show-control server holding " + std::to_string(idle_connections) + " idle connections, CPU",
                   "BM_show_control_idle_cpu", measure::counter, bench_support::at_most(5.0), "cpu_percent_of_one_core",
                   "% of one core");
    show_control_holder().reset();
    link_holder().reset();
    plain_holder().reset();
    vesk::log_manager::instance()->stop();
    if (have_folder)
        std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
