// Imports an OBJ model of about a million triangles (with texture coordinates and normals, written by the
// tests' fixture script) through model_library::load_model, beside Assimp's own OBJ import of the same file
// (Assimp::Importer::ReadFile, no post-processing), and reports how fast ours is relative to Assimp
// (1.0 = as fast; target >= 0.5), from the medians of the repetitions.
//
// Ours does more than Assimp here: it builds the halfedge connectivity of every face, checks the faces for
// concave ones and computes the bounding box. Assimp keeps its faces as index lists.
#include "vesk/core/log_manager.h"
#include "vesk/sg/model_library.h"

#include "bench/support/assimp_peer.h"
#include "bench/support/bench_report.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// 708 x 708 quads cut in two: 1,002,528 triangles over 502,681 vertices.
constexpr int grid_size = 708;

const std::string& model_path()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_bench_obj_import";
        const std::string file = (folder / "big.obj").string();
        if (!std::filesystem::exists(file)) {
            const std::string command = std::string("python3 '") + VESK_SOURCE_DIR +
                                        "/tests/vesk/sg/obj_fixtures.py' '" + folder.string() + "' big " +
                                        std::to_string(grid_size);
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "bench_obj_import: the fixture script failed: %s\n", command.c_str());
        }
        return file;
    }();
    return path;
}

vesk::sg::model_library& library()
{
    static vesk::sg::model_library instance(std::vector<std::string>{});
    return instance;
}

void bm_model_library_load_model(benchmark::State& state)
{
    int64_t faces = 0;
    for (auto _ : state) {
        const auto model = library().load_model(model_path());
        if (!model) {
            state.SkipWithError("load_model read nothing");
            return;
        }
        faces = model->get_face_count();
        benchmark::DoNotOptimize(model.get());
    }
    state.counters["faces"] = static_cast<double>(faces);
}

void bm_assimp_read_file(benchmark::State& state)
{
    vesk::bench::time_assimp_read_file(state, model_path());
}

BENCHMARK(bm_model_library_load_model)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_assimp_read_file)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);
    std::printf("model: %s, %.1f MB\n", model_path().c_str(),
                static_cast<double>(std::filesystem::file_size(model_path())) / (1 << 20));
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.compare("speed of model_library::load_model relative to Assimp's OBJ import",
                     "bm_model_library_load_model", "bm_assimp_read_file", bench_support::measure::real_time,
                     bench_support::ratio_of::peer_over_ours, bench_support::at_least(0.5));
    benchmark::Shutdown();
    return 0;
}
