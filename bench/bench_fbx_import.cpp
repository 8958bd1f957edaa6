// Loads an FBX model of about a million triangles through fbx_loader::load (file to filled model_3d),
// beside Assimp's own Assimp::Importer::ReadFile of the same file (no post-processing), and reports the
// loader's time over Assimp's (target <= 1.2: what the walk into our model adds to Assimp's read), from the
// medians of the repetitions. The file is the tests' OBJ grid converted by `assimp export` (text FBX:
// Assimp cannot read back the binary FBX it writes), made once per machine in the temporary folder.
#include "vesk/core/log_manager.h"
#include "vesk/sg/fbx_loader.h"
#include "vesk/sg/mesh.h"

#include "bench/support/assimp_peer.h"
#include "bench/support/bench_report.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>

namespace {

// 708 x 708 quads cut in two: 1,002,528 triangles over 502,681 vertices.
constexpr int grid_size = 708;

const std::string& model_path()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_bench_fbx_import";
        const std::string obj = (folder / "big.obj").string();
        const std::string fbx = (folder / "big.fbx").string();
        if (!std::filesystem::exists(fbx)) {
            const std::string command = std::string("python3 '") + VESK_SOURCE_DIR +
                                        "/tests/vesk/sg/obj_fixtures.py' '" + folder.string() + "' big " +
                                        std::to_string(grid_size) + " && assimp export '" + obj + "' '" + fbx +
                                        "' -ffbxa > /dev/null";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "bench_fbx_import: making the model failed: %s\n", command.c_str());
        }
        return fbx;
    }();
    return path;
}

void bm_fbx_loader_load(benchmark::State& state)
{
    int64_t faces = 0;
    for (auto _ : state) {
        vesk::sg::model_3d model;
        if (!vesk::sg::fbx_loader::load(model_path(), model, true)) {
            state.SkipWithError("fbx_loader::load read nothing");
            return;
        }
        faces = model.get_face_count();
        benchmark::DoNotOptimize(&model);
    }
    state.counters["faces"] = static_cast<double>(faces);
}

void bm_assimp_read_file(benchmark::State& state)
{
    vesk::bench::time_assimp_read_file(state, model_path());
}

BENCHMARK(bm_fbx_loader_load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_assimp_read_file)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A fixed mmap threshold: glibc otherwise raises it to the size of the first big block freed (the
    // previous repetition's model, up to 32 MB), after which the large arrays of both sides land in the heap
    // and every later import pays for consolidating it. Both sides run under the same setting.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::Initialize(&argc, argv);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);
    std::printf("model: %s, %.1f MB\n", model_path().c_str(),
                static_cast<double>(std::filesystem::file_size(model_path())) / (1 << 20));
    // One untimed read first: whichever side runs first would otherwise pay for growing the process's heap
    // and for bringing the file into the page cache.
    {
        Assimp::Importer warm_up;
        warm_up.ReadFile(model_path(), 0);
    }
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.compare("time of fbx_loader::load relative to Assimp's FBX import", "bm_fbx_loader_load",
                     "bm_assimp_read_file", bench_support::measure::real_time, bench_support::ratio_of::ours_over_peer,
                     bench_support::at_most(1.2));
    benchmark::Shutdown();
    return 0;
}
