// The socket layer's TCP path beside a plain TCP echo written directly on BSD sockets, in one program, on
// loopback: a round trip (client message, server echo, client receives it) and the throughput of 1 KiB
// messages framed by the validity token. Ours goes through tcp_client, tcp_server and its peer sockets:
// four thread hops (client, peer, server, peer again), each woken by its socket or a wake event, plus this
// program's owner thread and waits, which look every 20 us; the plain path blocks in recv and answers at
// once. Prints messages per second and the ratio for each pair. (The cluster-level benchmark lives with
// the cluster.)
#include "vesk/core/log_manager.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/socket/tcp_client.h"
#include "vesk/socket/tcp_server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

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
    for (auto _ : state) {
        const int start = p.gathered.load();
        for (int i = 0; i < messages_per_batch; ++i)
            p.send_all(framed);
        if (!wait_for([&] { return p.gathered.load() - start >= messages_per_batch; })) {
            state.SkipWithError("messages lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * messages_per_batch);
    state.SetBytesProcessed(state.iterations() * messages_per_batch * static_cast<int64_t>(kib_message.size()));
}

BENCHMARK(BM_vesk_tcp_round_trip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_plain_tcp_round_trip)->UseRealTime();
BENCHMARK(BM_vesk_tcp_throughput)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_plain_tcp_throughput)->UseRealTime();

// Keeps each run's rate, so the ratios can be printed at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                rates[run.run_name.str()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char folder[] = "/tmp/bench_socket_XXXXXX";
    const bool have_folder = ::mkdtemp(folder) != nullptr;
    if (have_folder)
        vesk::log_manager::set_log_directory(folder);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);

    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nmessages per second, ours (tcp_client/tcp_server) / plain blocking TCP echo:\n");
    auto rate_of = [&reporter](const std::string& prefix) {
        for (const auto& [name, rate] : reporter.rates)
            if (name.rfind(prefix, 0) == 0)
                return rate;
        return 0.0;
    };
    for (const char* what : {"round_trip", "throughput"}) {
        const double ours = rate_of(std::string("BM_vesk_tcp_") + what);
        const double peer = rate_of(std::string("BM_plain_tcp_") + what);
        if (ours <= 0 || peer <= 0)
            continue;
        std::printf("  %-12s %12.0f /s   plain %12.0f /s   ratio %.3f\n", what, ours, peer, ours / peer);
    }
    link_holder().reset();
    plain_holder().reset();
    vesk::log_manager::instance()->stop();
    if (have_folder)
        std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
