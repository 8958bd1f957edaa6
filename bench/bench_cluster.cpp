// Cluster messages between two communication objects on the loopback (127.0.0.1 and 127.0.0.2, two hosts
// of one cluster in one process), beside a plain TCP echo written directly on sockets:
// - round trip: a 64-byte typed message out and echoed back. Every side waits the same way on both paths:
//   the receiver takes its messages in a busy loop, as a frame loop would, and sends each back; the sender
//   polls for the echo (the plain peer with non-blocking reads and a yield, as the cluster's getter is
//   polled). Each round trip is timed on its own: the median of a run stands for it, with the 10th and
//   90th percentiles as its spread;
// - throughput: batches of 64 messages of 1 KiB, each batch waited for until the receiver has them all.
// - the same with the receiver as the server's main loop is: a frame every 16.7 ms that takes the messages,
//   first without the wake (the messages wait for the next frame), then woken as the main loop is: it waits
//   on the link clients' handle, and the bytes that end its wait are read on its own thread.
// Reports the ratios (cluster round trip / plain round trip, cluster throughput / plain) from the medians.
#include "vesk/core/log_manager.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_communication.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/threading/linux/handle_wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t round_trip_bytes = 64;
constexpr size_t batch_messages = 64;
constexpr size_t throughput_bytes = 1024;
// The server's frame period at its default 60 frames per second.
constexpr std::chrono::microseconds frame_period(16667);

int free_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    socklen_t length = sizeof(local);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    ::close(fd);
    return ntohs(local.sin_port);
}

// Each round trip timed on its own: the run's median and its 10th and 90th percentiles, in seconds.
class round_trip_times {
public:
    void start() { start_ = std::chrono::steady_clock::now(); }
    void stop()
    {
        seconds_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    }
    void record(benchmark::State& state)
    {
        if (seconds_.empty())
            return;
        std::sort(seconds_.begin(), seconds_.end());
        const auto at = [this](double share) {
            return seconds_[static_cast<size_t>(share * double(seconds_.size() - 1))];
        };
        state.counters["rt_median_s"] = at(0.5);
        state.counters["rt_p10_s"] = at(0.1);
        state.counters["rt_p90_s"] = at(0.9);
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::vector<double> seconds_;
};

// --- the cluster pair ---

struct cluster_pair {
    std::unique_ptr<vesk::socket::network_communication> a;
    std::unique_ptr<vesk::socket::network_communication> b;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> counted{0};
    std::atomic<bool> echo{true};
    std::thread receiver;
    bool ready = false;
    // How B's owner takes its messages: at once in a busy loop, once per frame, or per frame and when woken.
    enum class owner { busy, frame_paced, woken };
    std::atomic<owner> mode{owner::busy};
    std::mutex wake_mutex;
    std::condition_variable wake;

    cluster_pair()
    {
        using namespace vesk::socket;
        network_adapter_manager::set_adapter_reader([](std::vector<network_adapter>& out) {
            out = {network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", ""),
                   network_adapter::from_texts("127.0.0.2", "255.255.255.255", "second loopback", "")};
            return true;
        });
        network_adapter_manager::instance()->refresh();
        network_communication_settings settings;
        settings.use_config_file = false;
        settings.cluster_udp_port = free_port();
        settings.tcp_port = free_port();
        settings.first_tcp_port = 0;
        settings.show_control_port = 0;
        settings.hovrane_port = free_port();
        settings.cycle_period_ms = 20;
        settings.host_name = "bench-a";
        a = std::make_unique<network_communication>(settings);
        settings.host_name = "bench-b";
        settings.network_id = ip_to_uint("127.0.0.2");
        settings.hovrane_port = free_port();
        b = std::make_unique<network_communication>(settings);
        for (auto* node : {a.get(), b.get()}) {
            node->add_host("bench-a");
            node->add_host("bench-b");
            node->register_host("bench-a", "127.0.0.1", "bench-a");
            node->register_host("bench-b", "127.0.0.2", "bench-b");
            node->start(true);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && !ready) {
            ready = a->get_active_hosts().size() == 1 && b->get_active_hosts().size() == 1 &&
                    b->get_incoming_hosts().size() == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // B's frame loop: takes its messages, echoes them or counts them.
        receiver = std::thread([this] {
            auto next_frame = std::chrono::steady_clock::now();
            bool read_by_owner = false;
            vesk::threading::handle_wait waiter;
            while (!stop.load()) {
                const owner how = mode.load();
                if ((how == owner::woken) != read_by_owner) {
                    read_by_owner = how == owner::woken;
                    b->set_links_read_by_owner(read_by_owner);
                }
                if (how == owner::frame_paced) {
                    std::unique_lock<std::mutex> lock(wake_mutex);
                    wake.wait_until(lock, next_frame, [&] { return stop.load(); });
                } else if (how == owner::woken) {
                    // The main loop's wait: the frame's deadline or the link clients' bytes, whichever first,
                    // looking again briefly after a wait that brought messages (as the window layer's wait does).
                    const auto left = std::max(next_frame - std::chrono::steady_clock::now(),
                                               std::chrono::steady_clock::duration::zero());
                    pollfd handle{b->get_link_wait_handle(), POLLIN, 0};
                    waiter.wait(&handle, 1, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
                }
                if (how != owner::busy) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now >= next_frame)
                        next_frame = now + frame_period;
                }
                const auto messages = b->get_tcp_messages();
                waiter.set_busy(!messages.empty());
                if (messages.empty()) {
                    if (how == owner::busy)
                        std::this_thread::yield();
                    continue;
                }
                if (echo.load())
                    for (const auto& message : messages)
                        b->send(message);
                else
                    counted.fetch_add(messages.size());
            }
        });
    }
    ~cluster_pair()
    {
        {
            std::lock_guard<std::mutex> lock(wake_mutex);
            stop = true;
        }
        wake.notify_one();
        receiver.join();
        b.reset();
        a.reset();
    }
};

cluster_pair& pair()
{
    static cluster_pair instance;
    return instance;
}

void cluster_round_trip(benchmark::State& state, cluster_pair::owner how)
{
    cluster_pair& cluster = pair();
    if (!cluster.ready) {
        state.SkipWithError("the two cluster objects did not link");
        return;
    }
    cluster.mode = how;
    cluster.echo = true;
    const std::string payload(round_trip_bytes, 'r');
    round_trip_times times;
    for (auto _ : state) {
        times.start();
        cluster.a->send_message(1, payload);
        for (;;) {
            if (!cluster.a->get_tcp_messages().empty())
                break;
            std::this_thread::yield();
        }
        times.stop();
    }
    times.record(state);
    cluster.mode = cluster_pair::owner::busy;
    state.SetItemsProcessed(state.iterations());
}

void BM_cluster_round_trip(benchmark::State& state)
{
    cluster_round_trip(state, cluster_pair::owner::busy);
}

void BM_cluster_round_trip_frame_paced(benchmark::State& state)
{
    cluster_round_trip(state, cluster_pair::owner::frame_paced);
}

void BM_cluster_round_trip_woken(benchmark::State& state)
{
    cluster_round_trip(state, cluster_pair::owner::woken);
}

void cluster_throughput(benchmark::State& state, cluster_pair::owner how)
{
    cluster_pair& cluster = pair();
    if (!cluster.ready) {
        state.SkipWithError("the two cluster objects did not link");
        return;
    }
    cluster.mode = how;
    cluster.echo = false;
    const std::string payload(throughput_bytes, 't');
    for (auto _ : state) {
        const uint64_t target = cluster.counted.load() + batch_messages;
        for (size_t i = 0; i < batch_messages; ++i)
            cluster.a->send_message(2, payload);
        while (cluster.counted.load() < target)
            std::this_thread::yield();
    }
    cluster.echo = true;
    cluster.mode = cluster_pair::owner::busy;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch_messages));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch_messages * throughput_bytes));
}

void BM_cluster_throughput(benchmark::State& state)
{
    cluster_throughput(state, cluster_pair::owner::busy);
}

void BM_cluster_throughput_frame_paced(benchmark::State& state)
{
    cluster_throughput(state, cluster_pair::owner::frame_paced);
}

void BM_cluster_throughput_woken(benchmark::State& state)
{
    cluster_throughput(state, cluster_pair::owner::woken);
}

// --- the plain TCP peer ---

struct plain_pair {
    int client = -1;
    int server = -1;
    std::thread peer;
    std::atomic<bool> echo{true};
    std::atomic<uint64_t> counted_bytes{0};

    plain_pair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        ::listen(listener, 1);
        socklen_t length = sizeof(local);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        // The receiver polls, as the cluster's receiver does: non-blocking reads and a yield between them.
        peer = std::thread([this] {
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::recv(server, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    std::this_thread::yield();
                    continue;
                }
                if (n <= 0)
                    return;
                if (echo.load())
                    ::send(server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                else
                    counted_bytes.fetch_add(static_cast<uint64_t>(n));
            }
        });
    }
    ~plain_pair()
    {
        ::shutdown(client, SHUT_RDWR);
        peer.join();
        ::close(client);
        ::close(server);
    }
};

plain_pair& plain()
{
    static plain_pair instance;
    return instance;
}

void BM_plain_tcp_round_trip(benchmark::State& state)
{
    plain_pair& tcp = plain();
    tcp.echo = true;
    const std::string payload(round_trip_bytes, 'r');
    char buffer[round_trip_bytes];
    round_trip_times times;
    for (auto _ : state) {
        times.start();
        ::send(tcp.client, payload.data(), payload.size(), MSG_NOSIGNAL);
        size_t got = 0;
        while (got < round_trip_bytes) {
            const ssize_t n = ::recv(tcp.client, buffer + got, round_trip_bytes - got, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                std::this_thread::yield();
                continue;
            }
            if (n <= 0) {
                state.SkipWithError("the plain echo closed");
                return;
            }
            got += static_cast<size_t>(n);
        }
        times.stop();
    }
    times.record(state);
    state.SetItemsProcessed(state.iterations());
}

void BM_plain_tcp_throughput(benchmark::State& state)
{
    plain_pair& tcp = plain();
    tcp.echo = false;
    const std::string payload(throughput_bytes, 't');
    for (auto _ : state) {
        const uint64_t target = tcp.counted_bytes.load() + batch_messages * throughput_bytes;
        for (size_t i = 0; i < batch_messages; ++i)
            ::send(tcp.client, payload.data(), payload.size(), MSG_NOSIGNAL);
        while (tcp.counted_bytes.load() < target)
            std::this_thread::yield();
    }
    tcp.echo = true;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch_messages));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch_messages * throughput_bytes));
}

BENCHMARK(BM_plain_tcp_round_trip)->UseRealTime();
BENCHMARK(BM_cluster_round_trip)->UseRealTime();
BENCHMARK(BM_plain_tcp_throughput)->UseRealTime();
BENCHMARK(BM_cluster_throughput)->UseRealTime();
BENCHMARK(BM_cluster_round_trip_frame_paced)->UseRealTime();
BENCHMARK(BM_cluster_round_trip_woken)->UseRealTime();
BENCHMARK(BM_cluster_throughput_frame_paced)->UseRealTime();
BENCHMARK(BM_cluster_throughput_woken)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "bench_cluster_logs").string();
    std::filesystem::create_directories(folder);
    vesk::log_manager::set_log_directory(folder);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);

    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using bench_support::measure;
    using bench_support::ratio_of;
    // The spread within each run: the 10th to 90th percentile of the single round trips.
    const auto within = [&](const char* name) {
        char text[96];
        std::snprintf(text, sizeof(text), "%.1f..%.1f us", reporter.median(name, measure::counter, "rt_p10_s") * 1e6,
                      reporter.median(name, measure::counter, "rt_p90_s") * 1e6);
        return std::string(text);
    };
    reporter.compare("cluster round trip / plain TCP round trip (median of single round trips)",
                     "BM_cluster_round_trip", "BM_plain_tcp_round_trip", measure::counter, ratio_of::ours_over_peer,
                     bench_support::at_most(1.5), "rt_median_s",
                     "p10..p90 cluster " + within("BM_cluster_round_trip") + ", plain " +
                         within("BM_plain_tcp_round_trip"));
    reporter.compare("cluster throughput / plain TCP throughput (1 KiB messages)", "BM_cluster_throughput",
                     "BM_plain_tcp_throughput", measure::items_rate, ratio_of::ours_over_peer,
                     bench_support::at_least(0.7));
    // The owner as the server's main loop: a frame every 16.7 ms, before the wake and with it.
    reporter.compare("round trip, owner taking per frame (no wake) / plain TCP", "BM_cluster_round_trip_frame_paced",
                     "BM_plain_tcp_round_trip", measure::counter, ratio_of::ours_over_peer, {}, "rt_median_s",
                     "p10..p90 " + within("BM_cluster_round_trip_frame_paced"));
    reporter.compare("round trip, owner woken on arrival / plain TCP", "BM_cluster_round_trip_woken",
                     "BM_plain_tcp_round_trip", measure::counter, ratio_of::ours_over_peer, {}, "rt_median_s",
                     "p10..p90 " + within("BM_cluster_round_trip_woken"));
    reporter.compare("throughput, owner taking per frame (no wake) / plain TCP", "BM_cluster_throughput_frame_paced",
                     "BM_plain_tcp_throughput", measure::items_rate, ratio_of::ours_over_peer, {});
    reporter.compare("throughput, owner woken on arrival / plain TCP", "BM_cluster_throughput_woken",
                     "BM_plain_tcp_throughput", measure::items_rate, ratio_of::ours_over_peer,
                     bench_support::at_least(0.7));
    if (vesk::log_manager::exists())
        vesk::log_manager::instance()->stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
