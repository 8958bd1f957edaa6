// VCI playback: frames read and delivered by the VCI frame reader (its read-ahead thread filling the pool with
// unbuffered chunked reads, the player's thread taking each frame in order) beside `dd iflag=direct` reading the
// same data file with the same frame-sized blocks, in the same run. Target: our bandwidth >= 0.8x dd's. On a file
// system that refuses O_DIRECT (tmpfs) both read through the cache, and the output says so.
#include "support/bench_report.h"

#include "vesk/video/uncompressed_vci_encoder.h"
#include "vesk/video/vci_frame_reader.h"
#include "vesk/video/vci_info.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int32_t bench_width = 1920;
constexpr int32_t bench_height = 1080;
constexpr int32_t bench_format = 8; // BGRA: 8,294,400 bytes a frame
constexpr int32_t bench_frames = 60;

std::string& bench_folder()
{
    static std::string folder;
    return folder;
}

std::string info_path()
{
    return bench_folder() + "/bench.vci";
}

std::string data_path()
{
    return vesk::video::vci_data_file_path(info_path(), 0);
}

bool make_clip()
{
    vesk::video::uncompressed_vci_encoder encoder;
    if (!encoder.open(info_path(), bench_format))
        return false;
    encoder.expected_frame_count_ = bench_frames;
    std::vector<uint8_t> frame(static_cast<size_t>(bench_width) * bench_height * 4);
    for (int32_t n = 0; n < bench_frames; ++n) {
        std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(n));
        if (!encoder.write_frame(bench_width, bench_height, frame.data(), 0, false))
            return false;
    }
    encoder.close();
    return std::filesystem::exists(data_path());
}

vesk::video::vci_clip_layout layout()
{
    vesk::video::vci_clip_layout l;
    l.info_path = info_path();
    l.data_file_name = [](int32_t i) { return vesk::video::vci_data_file_path(info_path(), i); };
    l.pixel_format = bench_format;
    l.width = bench_width;
    l.height = bench_height;
    l.frame_count = bench_frames;
    l.frames_per_file =
        vesk::video::vci_frames_per_data_file(vesk::video::vci_frame_size(bench_format, bench_width, bench_height));
    return l;
}

bool reads_direct = false;

void bm_vci_reader_play(benchmark::State& state)
{
    for (auto _ : state) {
        vesk::video::vci_frame_reader reader;
        if (!reader.open(layout(), true, true)) {
            state.SkipWithError("the bench clip does not open");
            return;
        }
        std::mutex decoder_mutex;
        vesk::video::vci_play_state play{0, 0, bench_frames, 1.0, 1, true};
        reader.start_read_ahead([&](vesk::video::vci_play_state& s) {
            std::lock_guard lock(decoder_mutex);
            s = play;
            return true;
        });
        for (int32_t n = 0; n < bench_frames; ++n) {
            vesk::video::vci_play_state now;
            {
                std::lock_guard lock(decoder_mutex);
                play.current_frame = n;
                now = play;
            }
            vesk::video::mem_buffer* buffer = reader.acquire_frame_buffer(n, now);
            if (buffer == nullptr || buffer->frame_data()[0] != static_cast<uint8_t>(n)) {
                state.SkipWithError("a frame did not arrive whole");
                return;
            }
            reader.release(buffer);
        }
        reads_direct = reader.direct();
        reader.close();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{bench_frames} * bench_width * bench_height * 4);
}

void bm_dd_direct(benchmark::State& state)
{
    const std::string command =
        "dd if='" + data_path() + "' of=/dev/null bs=" + std::to_string(bench_width * bench_height * 4 / 4096 * 4096) +
        " iflag=direct status=none 2>/dev/null || dd if='" + data_path() + "' of=/dev/null bs=8M status=none";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("dd failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{bench_frames} * bench_width * bench_height * 4);
}

BENCHMARK(bm_vci_reader_play)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(bm_dd_direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    // Beside the build, on the disk the clips live on, rather than a temporary folder that may be tmpfs.
    const char* where = std::getenv("VESK_BENCH_VCI_DIR");
    std::string pattern =
        (std::filesystem::path(where != nullptr ? where : std::filesystem::temp_directory_path().string()) /
         "bench_vci_read_XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot make a folder for the bench clip in " << pattern << "\n";
        return 1;
    }
    bench_folder() = pattern;
    if (!make_clip()) {
        std::cerr << "cannot record the 1080p bench clip in " << pattern << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    reporter.show_aggregates_only(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::string mode =
        reads_direct ? "unbuffered (O_DIRECT) on both sides" : "both cached: the file system refuses O_DIRECT (tmpfs)";
    reporter.compare("VCI 1080p BGRA playback, " + std::to_string(bench_frames) + " frames, " + mode +
                         ": dd iflag=direct time / VCI reader time",
                     "bm_vci_reader_play", "bm_dd_direct", bench_support::measure::real_time,
                     bench_support::ratio_of::peer_over_ours, bench_support::at_least(0.8));
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    return 0;
}
