// Rigid points and tracked deformation (deformation.h).

#include "vesk/sg/deformation.h"

#include "vesk/core/assert.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/sg/corvax_grid.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace vesk::sg {

namespace {

std::mutex clock_mutex;
std::function<int64_t()> test_clock;

vector3 to_space(const matrix3x4& m, const vector3& p)
{
    return math::transform_point(m, p);
}

double point_distance(const vector3& a, const vector3& b)
{
    const vector3 d = a - b;
    return std::sqrt(d.dot(d));
}

// Passive points (negative id) matched to the nearest unused reconstructed position within the distance.
std::vector<int> match_passive_points(const std::vector<ps_item>& points, const std::vector<vector3>& positions,
                                      const matrix3x4& to_world, double max_distance)
{
    std::vector<int> match(points.size(), -1);
    std::vector<bool> used(positions.size(), false);
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].id >= 0)
            continue;
        const vector3 p = to_space(to_world, points[i].position);
        double best = max_distance;
        int best_index = -1;
        for (size_t j = 0; j < positions.size(); ++j) {
            if (used[j])
                continue;
            const double d = point_distance(p, positions[j]);
            if (d <= best) {
                best = d;
                best_index = static_cast<int>(j);
            }
        }
        if (best_index >= 0) {
            used[static_cast<size_t>(best_index)] = true;
            match[i] = best_index;
        }
    }
    return match;
}

} // namespace

std::optional<corvax_snapshot> get_corvax_snapshot()
{
    const std::shared_ptr<varnix_corvax_device> device = varnix_interface::instance().get_active_device();
    if (!device)
        return std::nullopt;
    corvax_snapshot copy;
    copy.device_type = device->get_device_type();
    copy.running = device->is_running();
    copy.trackers = device->get_trackers();
    copy.positions = device->get_tracked_positions();
    for (const corvax_camera& camera : device->get_cameras())
        copy.cameras.push_back(camera.model);
    copy.settings = device->get_settings();
    return copy;
}

void set_deformation_clock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(clock_mutex);
    test_clock = std::move(clock);
}

int64_t deformation_now_ms()
{
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(clock_mutex);
        clock = test_clock;
    }
    return clock ? clock() : static_cast<int64_t>(timing::get_milliseconds64());
}

double smooth_step(double t)
{
    return 3.0 * t * t - 2.0 * t * t * t;
}

bool update_tracked_vertices(primitive& p, std::vector<rigid_point_state>& states,
                             const std::optional<corvax_snapshot>& device, int64_t now_ms)
{
    const std::vector<ps_item>& own = p.get_own_points();
    if (p.get_vertex_info_list().empty() ||
        (p.get_v_tracking() && p.get_vertex_info_list().front().weights.size() != own.size()))
        p.rebuild_vertex_info();
    std::vector<ps_item> points = own;
    const std::vector<vector3> vertices = p.get_model_vertices();
    const std::vector<vertex_info>& vertex_info_list_ = p.get_vertex_info_list();
    if (!VESK_ASSERT(vertices.size() == vertex_info_list_.size(), p.get_name().c_str()))
        return false;
    if (!device || !device->running || device->device_type != corvax_device_type)
        return false;

    std::vector<corvax_tracker> trackers = device->trackers;
    for (size_t i = 0; i < device->positions.size(); ++i)
        trackers.push_back(corvax_tracker{10000 + static_cast<int32_t>(i), device->positions[i]});
    const std::vector<int> passive =
        match_passive_points(points, device->positions, p.get_world_matrix(false), p.get_v_max_passive_distance());
    for (size_t i = 0; i < points.size(); ++i)
        if (passive[i] >= 0)
            points[i].id = 10000 + passive[i];

    states.resize(points.size());
    for (rigid_point_state& s : states)
        s.previous_target = s.target;
    const double fade = p.get_v_fade_time() * 1000.0;
    const matrix3x4 to_local = p.get_inverse_world_matrix(false);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto found = std::find_if(trackers.begin(), trackers.end(),
                                        [&](const corvax_tracker& t) { return t.id == points[i].id; });
        if (found == trackers.end())
            continue;
        rigid_point_state& s = states[i];
        if (s.lost) {
            s.run_start = now_ms;
            s.start = s.current;
            s.lost = false;
        }
        s.target = to_space(to_local, found->position) - points[i].position;
        s.last_seen = now_ms;
    }
    vector3 mean{{0.0, 0.0, 0.0}};
    int seen = 0;
    for (rigid_point_state& s : states) {
        if (s.last_seen != now_ms) {
            s.lost = true;
            continue;
        }
        mean = mean + (s.target - s.previous_target);
        ++seen;
    }
    for (rigid_point_state& s : states) {
        const double t = fade > 0.0 ? std::min(static_cast<double>(now_ms - s.run_start), fade) / fade : 1.0;
        const double w = smooth_step(t);
        s.current = s.start * (1.0 - w) + s.target * w;
    }
    if (seen > 0) {
        mean = mean * (1.0 / seen);
        for (rigid_point_state& s : states)
            if (s.last_seen != now_ms)
                s.target = s.target + mean;
    }

    std::vector<vertex_info> list = p.get_vertex_info_list();
    const double sigma = p.get_v_sigma();
    const double norm = p.get_v_gauss_norm();
    for (size_t i = 0; i < list.size(); ++i) {
        vertex_info& entry = list[i];
        entry.pos = vertices[i];
        // A weight list built for more points than are there now (points removed since) is clamped to the
        // point count, and an entry naming a point beyond the list is skipped.
        const size_t n =
            std::min({static_cast<size_t>(std::max(0, p.get_v_max_track())), entry.weights.size(), points.size()});
        std::vector<double> g(n, 0.0);
        double sum = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const vertex_weight& weight = entry.weights[j];
            if (weight.psi < 0 || static_cast<size_t>(weight.psi) >= states.size())
                continue;
            if (weight.w <= p.get_v_radius())
                g[j] = std::exp(-(weight.w * weight.w) / (2.0 * sigma * sigma));
            sum += g[j];
        }
        for (size_t j = 0; j < n; ++j) {
            if (!(g[j] > 0.0))
                continue;
            const double a = (1.0 - norm) * g[j] + norm * g[j] / sum;
            entry.pos = entry.pos + states[static_cast<size_t>(entry.weights[j].psi)].current * a;
        }
    }
    p.set_vertex_info(std::move(list), p.get_sel_vertex_index());
    p.set_vertex_data_changed(true);
    return true;
}

void update_tracked_deformation(primitive& root, int64_t now_ms)
{
    std::vector<primitive*> tracked;
    if (root.get_v_tracking())
        tracked.push_back(&root);
    for (primitive* p : root.get_descendant_list())
        if (p != nullptr && p->get_v_tracking())
            tracked.push_back(p);
    if (tracked.empty())
        return;
    const std::optional<corvax_snapshot> device = get_corvax_snapshot();
    for (primitive* p : tracked)
        update_tracked_vertices(*p, p->get_rigid_point_states(), device, now_ms);
}

void move_vertex(primitive& p, int index, const vector3& position)
{
    if (p.get_vertex_info_list().empty())
        p.rebuild_vertex_info();
    std::vector<vertex_info> list = p.get_vertex_info_list();
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    if (!VESK_ASSERT(p.get_model_vertices().size() == list.size()))
        return;
    const vector3 delta = position - list[static_cast<size_t>(index)].pos;
    const double sigma = p.get_v_sigma();
    for (vertex_info& entry : list)
        for (const vertex_weight& weight : entry.weights)
            if (weight.w <= p.get_v_radius())
                entry.pos = entry.pos + delta * std::exp(-(weight.w * weight.w) / (2.0 * sigma * sigma));
    p.set_vertex_info(std::move(list), p.get_sel_vertex_index());
}

void clear_rigid_points(primitive& p)
{
    p.get_own_points().clear();
    resize_automation_data(p);
    if (p.get_v_tracking())
        p.rebuild_vertex_info();
}

void set_rigid_point(primitive& p, const vector3& position, int32_t id)
{
    const int found = p.find_point_at(position);
    if (found >= 0) {
        p.get_own_points()[static_cast<size_t>(found)].id = id;
        p.toggle_point_at(position, true);
        return;
    }
    p.get_own_points().push_back(ps_item{id, position, 0.0, 0.0});
    p.toggle_point_at(position, true);
}

void update_rigid_point_ids(primitive& p, primitive& reference, double precision)
{
    const std::vector<vector3> vertices = p.get_world_model_vertices();
    const std::vector<ps_item> references = reference.get_world_points(true, false);
    std::vector<ps_item>& points = p.get_own_points();
    points.clear();
    const matrix3x4 to_local = p.get_inverse_world_matrix(false);
    for (const ps_item& r : references) {
        double best = std::numeric_limits<double>::infinity();
        const vector3* nearest = nullptr;
        for (const vector3& v : vertices) {
            const double d = point_distance(v, r.position);
            if (d < best) {
                best = d;
                nearest = &v;
            }
        }
        if (nearest != nullptr && best <= precision)
            points.push_back(ps_item{r.id, to_space(to_local, *nearest), 0.0, 0.0});
    }
}

void update_rigid_points_from_trackers(primitive& p, const std::optional<corvax_snapshot>& device)
{
    if (!device || !device->running)
        return;
    const matrix3x4 to_local = p.get_inverse_world_matrix(false);
    for (ps_item& point : p.get_own_points())
        for (const corvax_tracker& t : device->trackers)
            if (t.id == point.id)
                point.position = to_space(to_local, t.position);
}

} // namespace vesk::sg
