// The Corvax coverage grid and the tracking automation data (corvax_grid.h).

#include "vesk/sg/corvax_grid.h"

#include "vesk/monitoring/profile_scope.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace {

vector3 unit_ray(const vector3& v)
{
    const double l = std::sqrt(v.dot(v));
    return l > 0.0 ? v * (1.0 / l) : v;
}

bool inside_image(const calibration::vector2& p)
{
    return p[0] >= 0.0 && p[0] < 1.0 && p[1] >= 0.0 && p[1] < 1.0;
}

} // namespace

coverage_map compute_coverage_grid(const corvax_snapshot& device, uint32_t resolution)
{
    coverage_map grid;
    const uint32_t n = std::min(resolution, max_grid_resolution);
    const corvax_settings& s = device.settings;
    const double cos_min = std::cos(s.rec_min_angle / 180.0 * M_PI);
    const auto& cameras = device.cameras;
    for (size_t i = 0; i < cameras.size(); ++i) {
        for (size_t j = i + 1; j < cameras.size(); ++j) {
            const vector3 c1 = cameras[i].get_center();
            const vector3 c2 = cameras[j].get_center();
            for (uint32_t c = 0; c < n; ++c)
                for (uint32_t b = 0; b < n; ++b)
                    for (uint32_t a = 0; a < n; ++a) {
                        const vector3 point{{s.rec_bb_min_x + (s.rec_bb_max_x - s.rec_bb_min_x) * a / n,
                                             s.rec_bb_min_y + (s.rec_bb_max_y - s.rec_bb_min_y) * b / n,
                                             s.rec_bb_min_z + (s.rec_bb_max_z - s.rec_bb_min_z) * c / n}};
                        const auto image1 = cameras[i].project(point);
                        const auto image2 = cameras[j].project(point);
                        if (!inside_image(image1) || !inside_image(image2))
                            continue;
                        const vector3 d1 = unit_ray(cameras[i].unproject(image1, 1.0) - c1);
                        const vector3 d2 = unit_ray(cameras[j].unproject(image2, 1.0) - c2);
                        const double J = d1.dot(d2);
                        if (cos_min < 1.0 && std::fabs(J) > cos_min)
                            continue;
                        const vector3 q = c2 - c1;
                        const double R = d1.dot(q);
                        const double S = d2.dot(q);
                        const double D = 1.0 - J * J;
                        double t1 = 0.0;
                        double t2 = R / J;
                        if (D != 0.0) {
                            t1 = (R - S * J) / D;
                            t2 = (J * R - S) / D;
                        }
                        if (s.rec_min_ray_length >= 0.0 && (t1 < s.rec_min_ray_length || t2 < s.rec_min_ray_length))
                            continue;
                        if (s.rec_max_ray_length >= 0.0 && (t1 > s.rec_max_ray_length || t2 > s.rec_max_ray_length))
                            continue;
                        const vector3 gap = (c1 + d1 * t1) - (c2 + d2 * t2);
                        if (std::isnan(std::sqrt(gap.dot(gap))))
                            continue;
                        ++grid[static_cast<int32_t>(a + n * (b + c * n))];
                    }
        }
    }
    return grid;
}

coverage_grid_updater& coverage_grid_updater::instance()
{
    static coverage_grid_updater updater;
    return updater;
}

coverage_grid_updater::coverage_grid_updater() : worker_([this] { run(); }) {}

coverage_grid_updater::~coverage_grid_updater()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void coverage_grid_updater::request(const std::optional<corvax_snapshot>& device, uint32_t resolution, int64_t now_ms)
{
    if (!device || device->device_type != corvax_device_type)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_ || pending_ || (ever_updated_ && now_ms - last_update_ms_ < 1000))
            return;
        last_update_ms_ = now_ms;
        ever_updated_ = true;
        pending_ = *device;
        pending_resolution_ = std::min(resolution, max_grid_resolution);
    }
    wake_.notify_all();
}

coverage_map coverage_grid_updater::get(uint32_t& resolution) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    resolution = grid_resolution_;
    return grid_;
}

std::thread::id coverage_grid_updater::last_computed_on() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return computed_on_;
}

void coverage_grid_updater::wait_idle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !busy_ && !pending_; });
}

void coverage_grid_updater::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
        if (stop_)
            return;
        const corvax_snapshot device = std::move(*pending_);
        pending_.reset();
        const uint32_t resolution = pending_resolution_;
        busy_ = true;
        lock.unlock();
        coverage_map grid;
        {
            monitoring::profile_scope scope("corvax display grid update");
            grid = compute_coverage_grid(device, resolution);
        }
        lock.lock();
        grid_ = std::move(grid);
        grid_resolution_ = resolution;
        computed_on_ = std::this_thread::get_id();
        busy_ = false;
        idle_.notify_all();
    }
}

void resize_automation_data(primitive& p)
{
    p.update_rigid_points();
}

void rebuild_corvax_model(corvax_primitive& corvax)
{
    const std::shared_ptr<model_3d> model = corvax.get_model();
    if (!model)
        return;
    model->clear();
    for (const ps_item& point : corvax.get_own_points())
        model->add_vertex(point.position);
    model->solid_list_dirty = true;
}

} // namespace vesk::sg
