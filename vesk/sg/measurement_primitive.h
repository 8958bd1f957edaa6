#pragma once

// measurement_primitive: a measuring tape in the scene (kind 11). In its simple form it joins a start point and
// a final point and shows their distance; with `line_broken` it is an angle gauge broken at a third point, and
// shows the angle there and the two distances from it. Each point may be attached to a vertex of another
// primitive's mesh (`linked_id` -1: a free point).
//
// Unit system: one value for the whole program (0 metres, 1 feet, any other value a bare number). Every
// measurement element saves it and reading one sets it again, so the last measurement read decides how all
// of them show their distances. This is deliberate: saved projects rely on it (a show measured in feet opens
// in feet), so it is not a per-measurement setting.
//
// Drawing: the scene renderer draws the points and lines from get_transformed_model_vertices and the text
// from get_labels (anchors in the measurement's local coordinates, texts as they are shown; the degree sign
// is the single byte 0xB0 of Windows-1252, which the label font maps).
//
// XML: "<measurement_primitive>" around "<base>", then unit_system, for start, final and angle in this order the
// position and its "<..._info>" block (linked id, vertex index), then line_broken and render. Exactly three
// points are always written: a list that holds fewer (a hand-made one) is padded with default points. An info
// block without one of its values keeps the point's previous value.
//
// Threads: the scene thread only; the unit system is read and written there without a lock.

#include "vesk/sg/primitive.h"

#include <string>
#include <vector>

namespace vesk::sg {

struct measurement_point {
    int32_t linked_id = -1;
    vector3 position{{0.0, 0.0, 0.0}};
    uint32_t vertex_index = 0; // meaningful only while linked_id is 0 or more
    bool operator==(const measurement_point&) const = default;
};

// One text of a measurement's drawing, anchored at a point of the measurement's local coordinates.
struct measurement_label {
    vector3 anchor{};
    std::string text;
    bool operator==(const measurement_label&) const = default;
};

// The distance between a and b with the program-wide unit: "5 m", "16.404 ft" or "5" (six significant digits).
std::string get_distance_text(const vector3& a, const vector3& b);

class measurement_primitive : public primitive {
public:
    enum point_index : size_t { start_point = 0, final_point = 1, angle_point = 2 };

    explicit measurement_primitive(const std::string& name) : primitive(name) {}
    measurement_primitive(const measurement_primitive& other) = default;
    ~measurement_primitive() override = default;

    int type() const override { return measurement_type; }
    bool is_type_of(int t) const override { return t == measurement_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;
    // Start and final point, then the angle point when line_broken; with apply_freeze each through the
    // freeze matrix, else as stored.
    std::vector<vector3> get_transformed_model_vertices(bool apply_freeze) const override;
    // The same points through the world matrix (without offsets).
    std::vector<vector3> get_world_model_vertices() const override;

    // The angle at the angle point between the directions to the start and to the final point; a zero-length
    // leg counts as the zero vector, which gives 90 degrees.
    double get_angle(bool in_degrees) const;
    // The texts the drawing shows: with line_broken the angle ("90.00" and the degree sign) at the angle
    // point, then the start-angle and final-angle distances at their midpoints; else the final-start
    // distance at its midpoint.
    std::vector<measurement_label> get_labels() const;
    void set_angle_point_link(int32_t linked_id, uint32_t vertex_index);

    // Program-wide unit system (0 metres, 1 feet); see the top of this file.
    static int32_t unit_system;

    bool line_broken = false;
    bool render_enabled = false; // saved as <render>
    // [0] start, [1] final, [2] angle.
    std::vector<measurement_point> points = std::vector<measurement_point>(3);

private:
    const measurement_point& point(size_t i) const;
};

} // namespace vesk::sg
