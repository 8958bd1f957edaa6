#pragma once

// The import benchmarks' peer: Assimp's own read of the same file, no post-processing, as its own tools read it.

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace vesk::bench {

inline void time_assimp_read_file(benchmark::State& state, const std::string& path)
{
    int64_t faces = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        faces = scene->mNumMeshes > 0 ? scene->mMeshes[0]->mNumFaces : 0;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["faces"] = static_cast<double>(faces);
}

} // namespace vesk::bench
