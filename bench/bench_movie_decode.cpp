// Decoding a 1080p ProRes 422 HQ movie (made by ffmpeg's prores_ks at start) through the movie decoder, to
// the 16-bit ARGB picture the player uploads, beside `ffmpeg -benchmark -i <file> -pix_fmt rgba64be -f null -`
// (ffmpeg's default threads) on the same file in the same run. Target: at least 0.9 times ffmpeg's frame rate.
// Both sides count whole passes over the file, opening included.

#include "vesk/video/wmf_media_file_decoder.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

constexpr int bench_frames = 120;

std::string& bench_file()
{
    static std::string path;
    return path;
}

void bm_movie_decoder_prores(benchmark::State& state)
{
    int64_t frames = 0;
    for (auto _ : state) {
        vesk::video::wmf_media_file_decoder decoder;
        if (!decoder.open_file(bench_file())) {
            state.SkipWithError("the movie decoder cannot open the ProRes file");
            return;
        }
        int decoded = 1;
        while (decoded < bench_frames && decoder.process_next_frame())
            ++decoded;
        frames += decoded;
        benchmark::DoNotOptimize(decoder.rgba16_picture().data());
    }
    state.SetItemsProcessed(frames);
}

void bm_ffmpeg_prores(benchmark::State& state)
{
    const std::string command =
        "ffmpeg -nostdin -v error -benchmark -i '" + bench_file() + "' -pix_fmt rgba64be -f null - >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed on the ProRes file");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * bench_frames);
}

BENCHMARK(bm_movie_decoder_prores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(5);
BENCHMARK(bm_ffmpeg_prores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_movie_decode_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot make a temporary folder for the benchmark's movie\n";
        return 1;
    }
    bench_file() = pattern + "/prores_1080p.mov";
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                             std::to_string(bench_frames) + " -c:v prores_ks -profile:v 3 '" + bench_file() + "'";
    if (std::system(make.c_str()) != 0) {
        std::cerr << "ffmpeg could not make the ProRes file (is ffmpeg installed?)\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    reporter.show_aggregates_only(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.compare("1080p ProRes 422 HQ to 16-bit ARGB, movie decoder / ffmpeg -benchmark (frames per second)",
                     "bm_movie_decoder_prores", "bm_ffmpeg_prores", bench_support::measure::items_rate,
                     bench_support::ratio_of::ours_over_peer, bench_support::at_least(0.9));
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    return 0;
}
