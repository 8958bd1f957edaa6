// The application's frame turn against the bare window loop on the same 1920x1080 window, in the same run:
// - bm_frame_turn_drawn: one frame turn with nothing to do (the window system's events polled, the model's
//   pre-update and 25 steps, the views' update with the UI window drawn and swapped, the post-update and the
//   profiler and diagram refreshes), unpaced; the window is asked to redraw every turn;
// - bm_frame_turn_idle: the same turn as the paced server runs it while nothing changes (the window keeps its
//   picture: no drawing, no swap);
// - bm_glfw_poll_swap: the peer, glfwPollEvents and glfwSwapBuffers on that window's GLFW window.
// Wall time per iteration (the rasteriser and the swap run partly on llvmpipe's threads and the X server),
// with the main thread's CPU beside it. Needs an X display (Xvfb 1920x1080): run by scripts/run_benchmarks.sh.
// The application runs on the loopback with a private key store, home and project folder; the skin is read
// from <program folder>/../products/skin, where the build puts it (VESK_SKINS_DIR overrides it).

#include "products/sorvel/app/application.h"
#include "products/sorvel/app/sorvel_dialog.h"

#include "vesk/core/directory_manager.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/system/registry_store.h"

#include "bench/support/bench_report.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace bench_shell_frame {

namespace fs = std::filesystem;

std::string skin_folder()
{
    if (const char* from_env = std::getenv("VESK_SKINS_DIR"); from_env != nullptr && *from_env != '\0')
        return std::string(from_env) + "/";
    std::error_code error;
    const auto program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("products/skin/") : (program.parent_path() / ".." / "products" / "skin").string() + "/";
}

// The model on the loopback only, every port chosen by the system, no cluster settings file.
sorvel::sorvel_model_settings loopback_settings()
{
    sorvel::sorvel_model_settings settings;
    auto& cluster = settings.cluster;
    cluster.network_id = 0;
    cluster.host_name = "bench-shell-frame";
    cluster.cluster_udp_port = 0;
    cluster.tcp_port = 0;
    cluster.first_tcp_port = 0;
    cluster.show_control_port = 0;
    cluster.hovrane_port = 0;
    cluster.use_config_file = false;
    settings.remote_port = 0;
    settings.network_log_port = 0;
    return settings;
}

// One application for the whole program, initialised as the server starts (without a splash).
struct shell {
    fs::path folder;
    std::unique_ptr<sorvel::application> app;
    sorvel::sorvel_dialog* window = nullptr;
    GLFWwindow* glfw = nullptr;

    shell()
    {
        char pattern[] = "/tmp/bench_shell_frame.XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        fs::create_directories(folder / "project" / "config");
        vesk::system::registry_store::set_file_path((folder / "registry.xml").string());
        auto* folders = vesk::directory_manager::instance();
        folders->set_directory(vesk::skins_directory, skin_folder());
        // The program's folders, as the start-up registers them for the server beside its skin.
        const std::string products = skin_folder() + "../";
        folders->set_directory(vesk::program_directory, products + "sorvel/");
        folders->set_directory(vesk::bin32_directory, products + "bin32/");
        folders->set_directory(vesk::fonts_directory, products + "fonts/");
        folders->set_directory(vesk::effects_directory, products + "fx/");
        folders->set_directory(vesk::assets_directory, products + "assets/");
        // The project's folders as the start-up registers them.
        const std::pair<uint32_t, const char*> project_folders[] = {{vesk::project_directory, ""},
                                                                    {vesk::config_directory, "config/"},
                                                                    {vesk::content_directory, "content/"},
                                                                    {vesk::logs_directory, "logs/"},
                                                                    {vesk::models_directory, "models/"},
                                                                    {vesk::plugins_directory, "plugins/"},
                                                                    {vesk::tmp_directory, "tmp/"},
                                                                    {vesk::dravo_directory, "dravo/"},
                                                                    {vesk::monitoring_directory, "monitoring/"}};
        for (const auto& [id, sub] : project_folders) {
            fs::create_directories(folder / "project" / sub);
            folders->set_directory(id, (folder / "project").string() + "/" + sub);
        }
        app = std::make_unique<sorvel::application>(loopback_settings());
        sorvel::application_options options;
        options.project_folder = (folder / "project").string();
        options.temporary_folder = (folder / "project" / "tmp").string();
        app->init(options);
        app->start();
        window = app->number_of_dialogs() > 0 ? app->get_dialog(0) : nullptr;
        if (window != nullptr && window->get_hwnd() != nullptr)
            glfw = window->get_hwnd()->glfw;
        // The fade-in and the first pictures: the turns measured are idle ones.
        for (int i = 0; i < 120; ++i)
            turn(true);
    }
    ~shell()
    {
        app.reset();
        vesk::system::registry_store::set_file_path("");
        std::error_code error;
        fs::remove_all(folder, error);
    }

    void turn(bool drawn)
    {
        vesk::gl::gl_window_manager::instance()->pump_messages();
        if (drawn)
            app->request_redraw();
        app->timer_update();
    }
};

shell& the_shell()
{
    static shell instance;
    return instance;
}

bool ready(benchmark::State& state)
{
    if (the_shell().glfw != nullptr)
        return true;
    state.SkipWithError("no application window (set DISPLAY, e.g. Xvfb :91 -screen 0 1920x1080x24 &)");
    return false;
}

void frame_turn(benchmark::State& state, bool drawn)
{
    if (!ready(state))
        return;
    shell& s = the_shell();
    const uint64_t pictures = s.window->pictures_drawn();
    bench_support::main_thread_cpu cpu;
    for (auto _ : state)
        s.turn(drawn);
    cpu.record(state);
    state.counters["pictures_per_turn"] =
        double(s.window->pictures_drawn() - pictures) / double(std::max<int64_t>(state.iterations(), 1));
}

void bm_frame_turn_drawn(benchmark::State& state)
{
    frame_turn(state, true);
}
BENCHMARK(bm_frame_turn_drawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

void bm_frame_turn_idle(benchmark::State& state)
{
    frame_turn(state, false);
}
BENCHMARK(bm_frame_turn_idle)->Unit(benchmark::kMicrosecond)->UseRealTime();

void bm_glfw_poll_swap(benchmark::State& state)
{
    if (!ready(state))
        return;
    shell& s = the_shell();
    s.window->get_context()->make_current();
    bench_support::main_thread_cpu cpu;
    for (auto _ : state) {
        glfwPollEvents();
        glfwSwapBuffers(s.glfw);
    }
    cpu.record(state);
    // The application's window draws its picture again from its next turn on.
    s.app->request_redraw();
}
BENCHMARK(bm_glfw_poll_swap)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace bench_shell_frame

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using bench_support::measure;
    using bench_support::ratio_of;
    reporter.compare("idle frame turn, UI window drawn and swapped / bare GLFW poll + swap (wall)",
                     "bm_frame_turn_drawn", "bm_glfw_poll_swap", measure::real_time, ratio_of::ours_over_peer,
                     bench_support::at_most(1.1));
    reporter.compare("idle frame turn, UI window drawn and swapped / bare GLFW poll + swap (main-thread CPU)",
                     "bm_frame_turn_drawn", "bm_glfw_poll_swap", measure::main_thread_cpu, ratio_of::ours_over_peer,
                     bench_support::target{});
    reporter.compare("idle frame turn as the paced server runs it (picture kept) / bare GLFW poll + swap (wall)",
                     "bm_frame_turn_idle", "bm_glfw_poll_swap", measure::real_time, ratio_of::ours_over_peer,
                     bench_support::at_most(1.1));
    benchmark::Shutdown();
    return 0;
}
