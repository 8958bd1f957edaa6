#include "vesk/sg/curve_primitive.h"

#include "vesk/sg/curve_path.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/primitive_xml_support.h"

#include <memory>
#include <ostream>
#include <string>

namespace vesk::sg {

using namespace xml_support;

void curve_primitive::add_control_point(double position, int32_t point_id, int32_t ease_in_id, int32_t ease_out_id)
{
    // The path is taken in the curve's own frame: each child ignores its parents while it is evaluated.
    const std::vector<primitive*> children = get_children();
    std::vector<bool> ignored;
    ignored.reserve(children.size());
    for (primitive* child : children) {
        ignored.push_back(child->ipt);
        child->ipt = true;
    }
    vector3 p{{0.0, 0.0, 0.0}};
    matrix3x3 frame;
    int32_t k = 0;
    evaluate_curve(*this, position, p, frame, k);
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->ipt = ignored[i];

    auto point = std::make_shared<null_primitive>("control point" + std::to_string(k));
    auto ease_in = std::make_shared<null_primitive>("ease in");
    auto ease_out = std::make_shared<null_primitive>("ease out");
    point->set_translation_abs(p, true);
    point->id = point_id;
    ease_in->id = ease_in_id;
    ease_out->id = ease_out_id;
    for (primitive* made : {static_cast<primitive*>(point.get()), static_cast<primitive*>(ease_in.get()),
                            static_cast<primitive*>(ease_out.get())})
        made->changed = true;
    point->add_child(ease_in);
    point->add_child(ease_out);

    // The tree appends only: the children after the insertion index are taken off and put back behind it.
    const std::vector<std::shared_ptr<primitive>> before = get_shared_children();
    const size_t at = static_cast<size_t>(k) + 1;
    std::vector<std::shared_ptr<primitive>> after;
    for (size_t i = at; i < before.size(); ++i) {
        after.push_back(before[i]);
        remove_descendant(before[i].get());
    }
    add_child(point);
    for (const std::shared_ptr<primitive>& child : after)
        add_child(child);
    changed = true;
    if (primitive* up = get_parent())
        up->invalidate_recursive();
}

std::istream& curve_primitive::load(std::istream& in)
{
    if (open_element(in, "<curve_primitive>").empty())
        return in;
    const std::string last = read_children(in, "</curve_primitive>", [&](const std::string& t) {
        if (t == "<base>") {
            primitive::load(in);
            SG_EXPECT_CLOSE(in, "</base>");
        } else if (t == "<ct>") {
            SG_READ_VALUE(in, t, current_position);
        } else if (t == "<da>") {
            SG_READ_VALUE(in, t, direction_axis);
        } else {
            return false;
        }
        return true;
    });
    SG_CHECK_CLOSE(last, "</curve_primitive>");
    return in;
}

std::ostream& curve_primitive::save(std::ostream& out, bool with_children) const
{
    out << "<curve_primitive>\n<base>\n";
    primitive::save(out, with_children);
    out << "</base>\n";
    write_line(out, "ct", current_position);
    write_line(out, "da", direction_axis);
    out << "\n</curve_primitive>\n";
    return out;
}

} // namespace vesk::sg
