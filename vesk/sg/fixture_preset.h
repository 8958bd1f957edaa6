#pragma once

#include "vesk/blending/blending_parameters_data.h"
#include "vesk/math/matrix.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::sg {

// One entry of a visibility list: a primitive the display lights, or, with `blocker`, one that only
// occludes.
struct visibility_item {
    int32_t id = -1;
    bool blocker = false;

    bool operator==(const visibility_item&) const = default;

    // "<vs>\n", "\n<id>\n", id, "\n</id>\n", "\n<blocker>\n", 0 or 1, "\n</blocker>\n", "</vs>\n".
    std::ostream& write_xml(std::ostream& out) const;
    // One <vs> element; any other first token puts the stream back and leaves the item as it was.
    std::istream& read_xml(std::istream& in);
};

// One stored position of the moving-light fixture that carries a projector: the DMX pan and tilt, the
// calibrated pose for that position, the blending parameters used while it is current and the visibility
// list. Projector keys hold lists of them, and every view control embeds one of its own (view_control.h).
//
// A plain value: copies are deep, a move takes over the item list.
// Threads: the main thread edits; the render thread reads a scene it does not change.
class fixture_preset {
public:
    using matrix3x4 = math::matrix<3, 4, double>;

    std::string name = "Fixture Preset";
    int32_t id = -1;
    double pan = 0.0;  // DMX fixture pan sent when the preset is applied
    double tilt = 0.0; // DMX fixture tilt sent when the preset is applied
    double pee = 0.0;  // companion value handed to the calibration with the pose
    matrix3x4 pose = matrix3x4::identity();
    std::vector<visibility_item> items;
    blending::blending_parameters_data bpd;

    bool operator==(const fixture_preset&) const = default;

    // The first item with the id, or null.
    visibility_item* find_item(int32_t item_id);
    const visibility_item* find_item(int32_t item_id) const;

    // <fix_data>: name, id, pan, tilt_v2, pee, pe (the pose as 4 x 4), bpd, one vis_iter_v2 per item.
    std::ostream& write_xml(std::ostream& out) const;
    // Reads <fix_data> (items emptied first; tags in any order; older <tilt> and <vis_iter> converted). Any
    // other first token puts the stream back and leaves the preset as it was. A wrong closing tag is
    // reported and reading goes on.
    std::istream& read_xml(std::istream& in);
};

} // namespace vesk::sg
