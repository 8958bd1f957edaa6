#include "vesk/gl/splines/shape.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vesk::gl::splines {

shape::~shape() = default;

bool shape::can_add_point(const vector2d&) const
{
    return true;
}

shape::point_type& shape::add_point(const vector2d& position)
{
    point_type point;
    point.position = position;
    points.push_back(point);
    return points.back();
}

void shape::on_point_added(point_type&, const vector2d&) {}

void shape::remove_selected_points()
{
    std::erase_if(points, [](const point_type& p) { return p.selected; });
}

void shape::constrain_after_move(const vector2d&) {}
void shape::close(bool) {}

bool shape::is_closed() const
{
    return false;
}

void shape::update_all_handles() {}
void shape::update_handles(size_t) {}
void shape::draw(const shape_drawing_options&) const {}
void shape::draw_overlay(const shape_drawing_options&) const {}

bool shape::read_xml(std::istream&)
{
    return true;
}

void shape::write_xml(std::ostream&) const {}

void shape::add_point_unique(const vector2d& position)
{
    for (const point_type& p : points)
        if ((p.position - position).length() < 1e-4)
            return;
    if (!can_add_point(position))
        return;
    point_type& added = add_point(position);
    on_point_added(added, position);
}

void shape::close_and_recentre(bool update_handles)
{
    close(update_handles);
    centroid = compute_centroid();
}

vector2d shape::compute_centroid() const
{
    const double big = std::numeric_limits<double>::max();
    vector2d minimum{big, big};
    vector2d maximum{-big, -big};
    auto include = [&](const vector2d& v) {
        minimum = {std::min(minimum.x(), v.x()), std::min(minimum.y(), v.y())};
        maximum = {std::max(maximum.x(), v.x()), std::max(maximum.y(), v.y())};
    };
    for (const point_type& p : points) {
        include(p.position);
        if (p.ease_in_enabled)
            include(p.position + p.ease_in);
        if (p.ease_out_enabled)
            include(p.position + p.ease_out);
    }
    return {(minimum.x() + maximum.x()) / 2.0, (minimum.y() + maximum.y()) / 2.0};
}

void shape::find_closest(const vector2d& position, int64_t& index, int32_t& part, double& distance) const
{
    distance = std::numeric_limits<double>::max();
    index = -1;
    part = part_position;
    for (size_t i = 0; i < points.size(); ++i) {
        const point_type& p = points[i];
        const vector2d candidates[3] = {p.position, p.position + p.ease_in, p.position + p.ease_out};
        for (int k = 0; k < 3; ++k) {
            const double d = (candidates[k] - position).length();
            if (d < distance) {
                distance = d;
                index = static_cast<int64_t>(i);
                part = k;
            }
        }
    }
}

point_selection shape::select_closest(const vector2d& position, double maximum_distance)
{
    int64_t index = -1;
    int32_t part = part_position;
    double distance = 0;
    find_closest(position, index, part, distance);
    if (maximum_distance >= distance) {
        const bool closest = index >= 0;
        if (VESK_ASSERT((bool)closest)) {
            for (point_type& p : points)
                p.selected = false;
            points[static_cast<size_t>(index)].selected = true;
            selection = {index, part};
        }
    } else {
        selection = {-1, part_position};
    }
    return selection;
}

void shape::select_in_box(const selection_box& box)
{
    if (!box.valid)
        return;
    for (point_type& p : points) {
        if (p.position.x() >= box.minimum.x() && p.position.x() <= box.maximum.x() &&
            p.position.y() >= box.minimum.y() && p.position.y() <= box.maximum.y())
            p.selected = true;
    }
    selection = {-1, part_position};
}

void shape::reset_handles_at(const vector2d& position)
{
    int64_t index = -1;
    int32_t part = part_position;
    double distance = 0;
    find_closest(position, index, part, distance);
    if (index >= 0 && distance < 0.01)
        update_handles(static_cast<size_t>(index));
}

void shape::clear_point_selection()
{
    for (point_type& p : points)
        p.selected = false;
}

std::vector<int32_t> shape::selected_indices() const
{
    std::vector<int32_t> indices;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].selected)
            indices.push_back(static_cast<int32_t>(i));
    return indices;
}

shape::point_type& shape::get_point(size_t index)
{
    if (VESK_ASSERT(index < points.size(), "shape::get_point : index outside the point list"))
        return points[index];
    spare_point_ = point_type{};
    spare_point_.position = {-1.0, -1.0};
    return spare_point_;
}

const shape::point_type& shape::get_point(size_t index) const
{
    return const_cast<shape*>(this)->get_point(index);
}

void shape::move_selection(const vector2d& delta, uint32_t flags)
{
    if (delta.length() <= geometry_epsilon)
        return;
    if (selection.id == -1) {
        for (int32_t i : selected_indices())
            points[static_cast<size_t>(i)].position += delta;
    } else if (selection.id >= 0 && static_cast<uint64_t>(selection.id) < points.size()) {
        point_type& p = points[static_cast<size_t>(selection.id)];
        if (selection.type == part_position) {
            p.position += delta;
        } else if ((selection.type == part_ease_in || selection.type == part_ease_out) &&
                   (p.ease_in_enabled || p.ease_out_enabled)) {
            const bool dragging_in = selection.type == part_ease_in;
            vector2d& dragged = dragging_in ? p.ease_in : p.ease_out;
            vector2d& other = dragging_in ? p.ease_out : p.ease_in;
            const double f = dragged.length();
            const double h = other.length();
            dragged += delta;
            if (flags & move_keep_angle) {
                const double angle = dragging_in ? p.ease_angle : 2.0 * std::numbers::pi - p.ease_angle;
                other = rotate_vector(normalized(dragged) * h, angle);
            } else {
                double angle = signed_angle(p.ease_in, p.ease_out);
                if (angle < 0)
                    angle += 2.0 * std::numbers::pi;
                p.ease_angle = angle;
            }
            if (flags & move_keep_length) {
                dragged = normalized(dragged) * f;
            } else if (flags & move_keep_length_ratio) {
                // A handle that had no length gives no ratio: the other handle then keeps its length.
                if (f > geometry_epsilon)
                    other = normalized(other) * (dragged.length() * h / f);
            }
            p.draw_ease_in = p.ease_in;
            p.draw_ease_out = p.ease_out;
        }
    }
    constrain_after_move(delta);
    centroid = compute_centroid();
}

void shape::move_centroid_to(const vector2d& target)
{
    const vector2d d = target - centroid;
    if (d.length() <= geometry_epsilon)
        return;
    for (point_type& p : points)
        p.position += d;
    centroid += d;
}

shape::point_type shape::make_corner_point(const vector2d& position)
{
    point_type point;
    point.position = position;
    point.ease_angle = std::numbers::pi / 2.0;
    point.ease_in_enabled = false;
    point.ease_out_enabled = false;
    return point;
}

} // namespace vesk::gl::splines
