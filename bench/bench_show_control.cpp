// Show control's round trip on the loopback through the real path, beside a plain TCP echo of the same bytes
// in the same run: a controller's line reaches the model's show-control server, waits for the application
// loop (paced at 60 frames a second, as the server runs) to run the frame's show-control step, goes through
// the reader and the model's one handler (the show's controllers are not built: their slot is a no-op), and
// the reply comes back on the same connection. Two ways: before the wake-up, the loop sleeps until the frame
// is due and the line waits for the next frame; with it, the line's bytes end the loop's wait (the window
// manager's, here without a window system, watching the show-control clients) and the loop reads the line
// and runs the frame's message steps at once.
#include "products/sorvel/app/main_loop.h"
#include "products/sorvel/app/sorvel_model.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/system/registry_store.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string line = "<sorvel> SET_TIME_NEXT </sorvel>\n";
const std::string reply = "<sorvel_response> SET_TIME_NEXT 0 </sorvel_response>\n";

int connect_to(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

// Reads until the text ends with the expected bytes (other bytes, such as the server's keep-alive probes, may
// come before them); false on a closed connection.
bool read_reply(int fd, const std::string& expected)
{
    std::string got;
    char buffer[4096];
    while (got.size() < expected.size() || got.compare(got.size() - expected.size(), expected.size(), expected) != 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        got.append(buffer, size_t(n));
    }
    return true;
}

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
        const auto at = [this](double share) { return seconds_[size_t(share * double(seconds_.size() - 1))]; };
        state.counters["rt_median_s"] = at(0.5);
        state.counters["rt_p10_s"] = at(0.1);
        state.counters["rt_p90_s"] = at(0.9);
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::vector<double> seconds_;
};

// The model and its application loop on a thread of their own (the loop's thread is the model's main thread).
struct show_server {
    std::filesystem::path folder;
    std::unique_ptr<sorvel::sorvel_model> model;
    std::thread loop;
    std::atomic<bool> stop{false};
    int port = 0;

    explicit show_server(bool woken)
    {
        folder = std::filesystem::temp_directory_path() / ("bench_show_control_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        vesk::system::registry_store::set_file_path((folder / "registry.xml").string());
        for (const uint32_t id :
             {vesk::skins_directory, vesk::fonts_directory, vesk::content_directory, vesk::config_directory})
            vesk::directory_manager::instance()->set_directory(id, folder.string() + "/");
        model = std::make_unique<sorvel::sorvel_model>(sorvel::standalone_model_settings("bench-show"));
        model->set_maintenance_word("");
        if (woken)
            model->get_network_communication().set_arrival_listener(sorvel::wake_main_loop);
        model->start_network(true);
        for (int i = 0; i < 2000 && port <= 0; ++i) {
            port = model->get_network_communication().get_show_control_listening_port();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        loop = std::thread([this, woken] {
            sorvel::main_loop_client client;
            client.frame = [this] { model->timer_update(); };
            client.frames_per_second = [] { return 60.0; };
            if (woken) {
                client.messages = [this] { model->message_update(); };
                client.wait_events = [this](int timeout_ms) {
                    vesk::gl::gl_window_manager::instance()->wait_messages(timeout_ms);
                    return !stop.load();
                };
            } else {
                client.wait_events = [this](int timeout_ms) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
                    return !stop.load();
                };
            }
            // As the application does: the loop reads show-control lines itself when they end its wait.
            const int handle = model->get_network_communication().get_show_control_wait_handle();
            if (woken) {
                vesk::gl::gl_window_manager::add_wait_handle(handle, sorvel::note_main_loop_wake);
                model->get_network_communication().set_show_control_read_by_owner(true);
            }
            sorvel::run_main_loop(client, nullptr);
            if (woken) {
                model->get_network_communication().set_show_control_read_by_owner(false);
                vesk::gl::gl_window_manager::remove_wait_handle(handle);
            }
        });
    }
    ~show_server()
    {
        stop = true;
        vesk::gl::gl_window_manager::wake_waiting();
        loop.join();
        model->get_network_communication().set_arrival_listener({});
        model.reset();
        vesk::system::registry_store::set_file_path("");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// A plain TCP echo of the same bytes.
struct echo_server {
    int listener = -1;
    int port = 0;
    std::thread worker;

    echo_server()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
        ::listen(listener, 4);
        worker = std::thread([this] {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            char buffer[4096];
            std::string pending;
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                // Answers line by line with the reply's bytes, as the server does.
                pending.append(buffer, size_t(n));
                for (size_t at = pending.find('\n'); at != std::string::npos; at = pending.find('\n')) {
                    pending.erase(0, at + 1);
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
            ::close(fd);
        });
    }
    ~echo_server()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        worker.join();
    }
};

void BM_plain_tcp_round_trip(benchmark::State& state)
{
    echo_server echo;
    const int fd = connect_to(echo.port);
    round_trip_times times;
    for (auto _ : state) {
        times.start();
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        if (!read_reply(fd, reply)) {
            state.SkipWithError("the echo closed the connection");
            break;
        }
        times.stop();
    }
    ::close(fd);
    times.record(state);
}

void BM_show_control_round_trip(benchmark::State& state)
{
    show_server server(state.range(0) != 0);
    if (server.port <= 0) {
        state.SkipWithError("the show-control server did not listen");
        return;
    }
    const int fd = connect_to(server.port);
    round_trip_times times;
    for (auto _ : state) {
        times.start();
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        if (!read_reply(fd, reply)) {
            state.SkipWithError("the server closed the connection");
            break;
        }
        times.stop();
    }
    ::close(fd);
    times.record(state);
}

BENCHMARK(BM_plain_tcp_round_trip)->UseRealTime();
// 0: before the wake-up (the line waits for the next frame); 1: with it.
BENCHMARK(BM_show_control_round_trip)->Arg(0)->UseRealTime()->Iterations(200);
BENCHMARK(BM_show_control_round_trip)->Arg(1)->UseRealTime()->Iterations(2000);

} // namespace

int main(int argc, char** argv)
{
    const std::string logs = (std::filesystem::temp_directory_path() / "bench_show_control_logs").string();
    std::filesystem::create_directories(logs);
    vesk::log_manager::set_log_directory(logs);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);

    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using bench_support::measure;
    const auto within = [&](const char* name) {
        char text[96];
        std::snprintf(text, sizeof(text), "%.1f..%.1f us", reporter.median(name, measure::counter, "rt_p10_s") * 1e6,
                      reporter.median(name, measure::counter, "rt_p90_s") * 1e6);
        return std::string(text);
    };
    for (const char* how : {"0", "1"}) {
        const std::string name = std::string("BM_show_control_round_trip/") + how;
        reporter.compare(std::string("show-control round trip / plain TCP echo (median of single round trips, loop at "
                                     "60 fps, ") +
                             (how[0] == '0' ? "before the wake-up)" : "with the wake-up)"),
                         name, "BM_plain_tcp_round_trip", measure::counter, bench_support::ratio_of::ours_over_peer,
                         bench_support::at_most(1.5), "rt_median_s",
                         "p10..p90 show control " + within(name.c_str()) + ", plain " +
                             within("BM_plain_tcp_round_trip"));
    }
    if (vesk::log_manager::exists())
        vesk::log_manager::instance()->stop();
    std::error_code ignored;
    std::filesystem::remove_all(logs, ignored);
    return 0;
}
