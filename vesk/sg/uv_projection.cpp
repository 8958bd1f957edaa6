#include "vesk/sg/uv_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vesk::sg {

namespace {

double ratio_or_zero(double value, double extent)
{
    return extent != 0.0 ? value / extent : 0.0;
}

} // namespace

void project_texture_coordinates(model_3d& model, uv_projection_kind kind)
{
    constexpr double pi = std::numbers::pi;
    const double big = std::numeric_limits<double>::max();
    vector3 low{{big, big, big}};
    vector3 high{{-big, -big, -big}};
    for (const vector3& p : model.get_positions())
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], p[i]);
            high[i] = std::max(high[i], p[i]);
        }
    const vector3 extent = high - low;
    const vector3 centre = (low + high) * 0.5;

    for (int32_t h = 0; h < model.get_halfedge_count(); ++h)
        model.set_texcoord_wedge(h, -1);
    model.texcoords.clear();
    // The drawing takes the new coordinates at its next compile.
    model.solid_list_dirty = true;
    if (kind != uv_projection_kind::planar && kind != uv_projection_kind::cylindrical &&
        kind != uv_projection_kind::spherical)
        return;

    const double m = std::max(extent[0], extent[1]);
    struct corner {
        int32_t halfedge;
        double u;
        double v;
    };
    std::vector<corner> corners;
    for (int32_t f = 0; f < model.get_face_count(); ++f) {
        const int32_t first = model.get_face_halfedge(f);
        if (!model.is_valid_halfedge(first))
            continue;
        corners.clear();
        bool back_seam = false;
        bool pole = false;
        int32_t h = first;
        // A broken loop cannot keep the walk going: at most one step per halfedge.
        for (int32_t steps = 0; h != -1 && steps < model.get_halfedge_count(); ++steps) {
            const vector3& p = model.get_vertex_position(model.get_halfedge_vertex(h));
            corner c{h, 0.0, 0.0};
            if (kind == uv_projection_kind::planar) {
                c.u = ratio_or_zero(p[0] - low[0], m);
                c.v = ratio_or_zero(p[1] - low[1], m);
            } else if (kind == uv_projection_kind::cylindrical) {
                const double a = std::atan2(p[0] - centre[0], p[2] - centre[2]);
                c.u = a / (2.0 * pi) + 0.5;
                c.v = ratio_or_zero(p[1] - low[1], extent[1]);
                back_seam = back_seam || a >= pi / 2.0;
            } else {
                const vector3 d = vector3_normalized(p - centre);
                const double a = std::atan2(d[0], d[2]);
                const double e = std::asin(d[1]);
                c.u = a / (2.0 * pi) + 0.5;
                c.v = e / pi + 0.5;
                back_seam = back_seam || a >= pi / 2.0;
                pole = pole || e >= pi / 2.0;
            }
            corners.push_back(c);
            h = model.get_next_halfedge(h);
            if (h == first)
                break;
        }
        for (corner& c : corners) {
            if (back_seam && c.u < 0.25)
                c.u += 1.0;
            if (pole && c.v < 0.25)
                c.v += 1.0;
            model.set_texcoord_wedge(c.halfedge, model.add_texcoord(vector3{{c.u, c.v, 0.0}}));
        }
    }
}

} // namespace vesk::sg
