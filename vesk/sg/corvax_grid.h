#pragma once

// The Corvax coverage grid and the tracking automation data.
//
//   compute_coverage_grid ..... for every pair of tracking cameras and every cell (lower corner) of an n^3 grid
//                               in the reconstruction box: both images inside [0, 1), rays not too parallel
//                               (rec_min_angle), closest-approach parameters within the ray length bounds;
//                               the map counts the pairs per cell index a + n (b + c n)
//   coverage_grid_updater ..... runs the computation at most once per second for the whole program, on a
//                               worker thread of its own, never on a drawing thread; the resolution is capped
//                               at 64 cells per axis (64^3 cells, some milliseconds per camera pair)
//   resize_automation_data .... protocol 5: one tracker id per rigid point (the points' ids); 1: one; 2: four;
//                               else none; new positions (-999999999, -999999999, -999999999)
//   rebuild_corvax_model ...... the primitive's model becomes one vertex per rigid point
//
// Threads: the grid map a primitive draws is replaced whole under the updater's mutex and read as a copy.

#include "vesk/sg/deformation.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vesk::sg {

class corvax_primitive;
class primitive;

inline constexpr uint32_t max_grid_resolution = 64;

using coverage_map = std::map<int32_t, int32_t>;

coverage_map compute_coverage_grid(const corvax_snapshot& device, uint32_t resolution);

// The program-wide grid: request from the drawing thread, computed on the updater's worker.
class coverage_grid_updater {
public:
    static coverage_grid_updater& instance();

    coverage_grid_updater();
    ~coverage_grid_updater();
    coverage_grid_updater(const coverage_grid_updater&) = delete;
    coverage_grid_updater& operator=(const coverage_grid_updater&) = delete;

    // Starts a computation when the device is a Corvax device and a second has passed since the last one
    // (clock in ms); returns at once. The resolution is capped at max_grid_resolution.
    void request(const std::optional<corvax_snapshot>& device, uint32_t resolution, int64_t now_ms);
    // The last finished grid and its resolution.
    coverage_map get(uint32_t& resolution) const;
    // Waits until no computation runs (tests, shutdown).
    void wait_idle();
    // The thread that computes the grids (never a drawing thread).
    std::thread::id worker_id() const { return worker_.get_id(); }
    // The thread the last grid was computed on.
    std::thread::id last_computed_on() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<corvax_snapshot> pending_;
    uint32_t pending_resolution_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    int64_t last_update_ms_ = 0;
    bool ever_updated_ = false;
    coverage_map grid_;
    uint32_t grid_resolution_ = 0;
    std::thread::id computed_on_;
    std::thread worker_;
};

void resize_automation_data(primitive& p);
void rebuild_corvax_model(corvax_primitive& corvax);

} // namespace vesk::sg
