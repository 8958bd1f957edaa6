// Decoding a 4K PNG into a picture (load_png) beside plain libpng decoding the same file into a buffer
// of its own. Target: load_png within 10% of plain libpng. Reports the ratio of the medians.

#include "vesk/picture/png_io.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int bench_width = 3840;
constexpr int bench_height = 2160;

std::string& bench_file()
{
    static std::string path;
    return path;
}

// A photo-like picture: smooth gradients with a little noise, so the file compresses like real footage
// stills rather than like a flat colour.
bool make_bench_file(const std::string& folder)
{
    vesk::picture::picture_rgb picture(bench_width, bench_height);
    uint32_t noise = 12345;
    uint8_t* p = picture.data();
    for (int y = 0; y < bench_height; ++y)
        for (int x = 0; x < bench_width; ++x, p += 3) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>((noise >> 24) & 7) - 3;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / bench_width + grain, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / bench_height + grain, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(((x + y) / 16) % 256 + grain, 0, 255));
        }
    bench_file() = folder + "/bench_4k.png";
    return vesk::picture::save_png(bench_file(), picture);
}

// Plain libpng: the same file, read straight into a buffer through row pointers, bottom row first as
// load_png with flip does.
bool plain_libpng_decode(const std::string& path, std::vector<png_byte>& pixels, std::vector<png_bytep>& rows)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowbytes = png_get_rowbytes(png, info);
    pixels.resize(rowbytes * height);
    rows.resize(height);
    for (png_uint_32 r = 0; r < height; ++r)
        rows[r] = pixels.data() + static_cast<size_t>(height - 1 - r) * rowbytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

void bm_picture_load_png(benchmark::State& state)
{
    vesk::picture::picture_rgb picture;
    for (auto _ : state) {
        if (!vesk::picture::load_png(bench_file(), picture, true))
            state.SkipWithError("load_png failed");
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{bench_width} * bench_height * 3);
}

void bm_plain_libpng(benchmark::State& state)
{
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        if (!plain_libpng_decode(bench_file(), pixels, rows))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{bench_width} * bench_height * 3);
}

BENCHMARK(bm_picture_load_png)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(bm_plain_libpng)->Unit(benchmark::kMillisecond)->Repetitions(7);

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_picture_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || !make_bench_file(pattern)) {
        std::cerr << "cannot write the 4K PNG for the benchmark in " << pattern << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    reporter.show_aggregates_only(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.compare("4K PNG (" + std::to_string(std::filesystem::file_size(bench_file()) / 1024) +
                         " KiB) decode, load_png / plain libpng",
                     "bm_picture_load_png", "bm_plain_libpng", bench_support::measure::real_time,
                     bench_support::ratio_of::ours_over_peer, bench_support::at_most(1.10));
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    return 0;
}
