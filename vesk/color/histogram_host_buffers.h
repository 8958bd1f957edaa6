#pragma once

#include <cstddef>

namespace vesk::color {

// Host-side work buffers of the colour-correction histograms: four buffers from malloc (null when
// absent) and three sizes. The record owns the buffers: `release` and the destructor free them.
// Threads: the rendering thread that computes the histograms.
struct histogram_host_buffers {
    histogram_host_buffers() = default;
    histogram_host_buffers(const histogram_host_buffers&) = delete;
    histogram_host_buffers& operator=(const histogram_host_buffers&) = delete;
    ~histogram_host_buffers() { release(); }

    void* buffers[4] = {nullptr, nullptr, nullptr, nullptr};
    size_t sizes[3] = {0, 0, 0};

    // Zeroes the sizes, frees every buffer present and forgets it.
    void release();
};

} // namespace vesk::color
