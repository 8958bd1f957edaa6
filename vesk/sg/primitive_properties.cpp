// Primitive property operations (primitive_properties.h).

#include "vesk/sg/primitive_properties.h"

#include "vesk/sg/object.h"

namespace vesk::sg {

void set_screen_texture(object& o, const screen_texture& texture)
{
    o.texture = texture.texture;
    o.screen_texture_quad = texture.quad;
}

screen_texture get_screen_texture(const object& o)
{
    return screen_texture{o.get_texture(), o.screen_texture_quad};
}

void set_screen_regions(object& o, const std::map<int32_t, math::quad>& regions)
{
    o.screen_regions = regions;
}

std::map<int32_t, math::quad> get_screen_regions(const object& o)
{
    return o.screen_regions;
}

bool is_screen_enabled(const primitive& p)
{
    if (p.type() != default_object_type && p.type() != depth_sensor_mesher_type)
        return false;
    return static_cast<const object&>(p).is_sequence_surface();
}

void set_render_width(primitive& p, double width)
{
    vector2 res = p.get_pix_res();
    const double ratio = p.resolution_aspect_ratio_locked && res[1] > 0.0 ? res[0] / res[1] : 0.0;
    res[0] = width;
    if (ratio > 0.0)
        res[1] = width / ratio;
    p.set_pix_res(res);
}

void set_render_height(primitive& p, double height)
{
    vector2 res = p.get_pix_res();
    const double old_height = res[1];
    res[1] = height;
    if (p.resolution_aspect_ratio_locked && old_height > 0.0)
        res[0] = res[0] / old_height * height;
    p.set_pix_res(res);
}

void select_rigid_point(primitive& p, int index)
{
    const std::vector<ps_item>& points = p.get_own_points();
    if (index < 0 || static_cast<size_t>(index) >= points.size())
        return;
    p.toggle_point_at(points[static_cast<size_t>(index)].position, true);
}

void set_comp_blend(object& o, bool on)
{
    o.set_use_alpha(on);
}

} // namespace vesk::sg
