// The tracker points of a primitive as the calibration task shows them while they are edited (primitive.h):
// each point tells by its colour how much of the model its Gaussian reaches, so a point placed off the
// surface, or with a radius too small for the mesh, shows red.

#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/streamed_vertex_array.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vesk::sg {

namespace {

// The vertices the coverage is taken over, in the primitive's local frame: its edited positions when it
// holds them (the tracked mesh), else its model's.
class vertex_source {
public:
    explicit vertex_source(const primitive& p)
    {
        if (p.get_has_vertex_info())
            infos_ = &p.get_vertex_info_list();
        else if ((model_ = p.get_model()))
            positions_ = &model_->get_positions();
    }
    size_t size() const { return infos_ ? infos_->size() : positions_ ? positions_->size() : 0; }
    const vector3& operator[](size_t i) const { return infos_ ? (*infos_)[i].pos : (*positions_)[i]; }

private:
    std::shared_ptr<model_3d> model_; // keeps the positions alive while they are read
    const std::vector<vertex_info>* infos_ = nullptr;
    const std::vector<vector3>* positions_ = nullptr;
};

// The coverages of one primitive with what they were computed from. Only the selected primitive shows its
// points, so one entry per drawing thread spares the O(vertices x points) sum on every frame; checking that
// the inputs are unchanged costs one pass over the vertices.
struct coverage_cache {
    matrix3x4 world = matrix3x4::identity();
    double radius = 0.0;
    double sigma = 0.0;
    std::vector<vector3> points;
    std::vector<vector3> vertices;
    std::vector<double> coverage;
};

bool same_vertices(const std::vector<vector3>& kept, const vertex_source& now)
{
    if (kept.size() != now.size())
        return false;
    for (size_t i = 0; i < kept.size(); ++i)
        if (!(kept[i] == now[i]))
            return false;
    return true;
}

// Distances are taken in world space, as the vertex-tracking program takes them.
std::vector<double> compute_coverage(const std::vector<vector3>& points, const std::vector<vector3>& vertices,
                                     const matrix3x4& world, double radius, double sigma)
{
    std::vector<vector3> centres;
    centres.reserve(points.size());
    for (const vector3& p : points)
        centres.push_back(math::transform_point(world, p));
    std::vector<double> coverage(points.size(), 0.0);
    const double r2 = radius * radius;
    const double two_sigma2 = 2.0 * sigma * sigma;
    for (const vector3& v : vertices) {
        const vector3 w = math::transform_point(world, v);
        for (size_t j = 0; j < centres.size(); ++j) {
            const vector3 d = w - centres[j];
            const double d2 = d.dot(d);
            if (!(d2 < r2))
                continue;
            // A zero width is the Gaussian's limit: only a vertex on the point counts.
            coverage[j] += two_sigma2 > 0.0 ? std::exp(-d2 / two_sigma2) : (d2 == 0.0 ? 1.0 : 0.0);
        }
    }
    return coverage;
}

} // namespace

void primitive::draw_tracking_points() const
{
    const std::vector<ps_item>& own = points_;
    if (own.empty())
        return;
    thread_local coverage_cache cache;
    const matrix3x4 world = get_world_matrix(false);
    std::vector<vector3> positions;
    positions.reserve(own.size());
    for (const ps_item& p : own)
        positions.push_back(p.position);
    const vertex_source vertices(*this);
    if (!(cache.world == world) || cache.radius != v_radius_ || cache.sigma != v_sigma_ || cache.points != positions ||
        !same_vertices(cache.vertices, vertices)) {
        cache.world = world;
        cache.radius = v_radius_;
        cache.sigma = v_sigma_;
        cache.points = std::move(positions);
        cache.vertices.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            cache.vertices[i] = vertices[i];
        cache.coverage = compute_coverage(cache.points, cache.vertices, world, v_radius_, v_sigma_);
    }

    std::vector<gl::gl_vertex_c4f_v3f> dots;
    dots.reserve(own.size());
    for (size_t i = 0; i < own.size(); ++i) {
        const vector3& p = own[i].position;
        float colour[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        if (static_cast<int>(i) != selected_point_) {
            const float s = static_cast<float>(std::clamp(cache.coverage[i], 0.0, 1.0));
            colour[0] = 1.0f - s;
            colour[1] = s;
            colour[3] = s;
        }
        dots.push_back(gl::gl_vertex_c4f_v3f{colour[0], colour[1], colour[2], colour[3], static_cast<float>(p[0]),
                                             static_cast<float>(p[1]), static_cast<float>(p[2])});
    }
    // A colour array leaves the current colour undefined.
    gl::state_keeper keep_colour(gl::graphic_state::current_color);
    stream_draw(dots, GL_POINTS);
}

} // namespace vesk::sg
