#include "vesk/sg/led_processor.h"

#include "vesk/core/xml_utils.h"
#include "vesk/sg/primitive_xml_support.h"

#include <ostream>

namespace vesk::sg {

using namespace xml_support;

// --- Quad ---------------------------------------------------------------------------------------------------------

int led_quad::source_corner(int i) const
{
    return (((orientation + i) % 4) + 4) % 4;
}

std::array<double, 4> led_quad::destination(double w_off, double h_off) const
{
    double x = dst_pos[0];
    double y = dst_pos[1];
    double w = dst_size[0];
    double h = dst_size[1];
    if (flap) {
        x += w;
        w = -w;
    }
    if (flip) {
        y += h;
        h = -h;
    }
    return {x + w_off, y - h_off, w, h};
}

std::istream& read_led_processor_quad(std::istream& in, led_quad& quad)
{
    if (open_element(in, "<lpq>").empty())
        return in;
    read_children(in, "</lpq>", [&](const std::string& t) {
        if (t == "<name>") {
            std::string name;
            SG_READ_TEXT(in, t, name);
            quad.name = name.empty() ? "no name" : name;
        } else if (t == "<id>")
            SG_READ_VALUE(in, t, quad.id);
        else if (t == "<prim>")
            SG_READ_VALUE(in, t, quad.prim);
        else if (t == "<orientation>")
            SG_READ_VALUE(in, t, quad.orientation);
        else if (t == "<src_pos>")
            SG_READ_VECTOR(in, t, quad.src_pos);
        else if (t == "<src_size>")
            SG_READ_VECTOR(in, t, quad.src_size);
        else if (t == "<dst_pos>")
            SG_READ_VECTOR(in, t, quad.dst_pos);
        else if (t == "<dst_size>")
            SG_READ_VECTOR(in, t, quad.dst_size);
        else if (t == "<flip>")
            SG_READ_VALUE(in, t, quad.flip);
        else if (t == "<flap>")
            SG_READ_VALUE(in, t, quad.flap);
        else
            return false;
        return true;
    });
    return in;
}

std::ostream& write_led_processor_quad(std::ostream& out, const led_quad& quad)
{
    out << "<lpq>\n";
    write_text(out, "name", quad.name);
    write_line(out, "id", quad.id);
    write_line(out, "prim", quad.prim);
    write_line(out, "src_pos", quad.src_pos);
    write_line(out, "src_size", quad.src_size);
    write_line(out, "dst_pos", quad.dst_pos);
    write_line(out, "dst_size", quad.dst_size);
    write_line(out, "orientation", quad.orientation);
    write_line(out, "flip", quad.flip);
    write_line(out, "flap", quad.flap);
    out << "</lpq>\n";
    return out;
}

std::ostream& write_led_processor_key(std::ostream& out, const led_processor_animation_key& key)
{
    out << "<lpak>\n";
    write_key_name(out, key.name);
    out << "<id> " << key.id << " </id>\n";
    for (int32_t linked : key.linked_ids)
        out << "<pr_iter>\n" << linked << "</pr_iter>\n";
    out << "<cur_pr> " << key.get_current_linked_id() << " </cur_pr>\n";
    for (const led_quad& quad : key.quads) {
        out << "<q_iter>\n";
        write_led_processor_quad(out, quad);
        out << "</q_iter>\n";
    }
    out << "<cur_q> " << key.cur_q << " </cur_q>\n";
    out << "<next_q_id> " << key.next_q_id << " </next_q_id>\n";
    out << "</lpak>\n";
    return out;
}

// --- Processor -----------------------------------------------------------------------------------------------------

led_processor::led_processor(const std::string& name) : primitive(name)
{
    animation_key_list& keys = get_keys();
    if (keys.key_type != led_processor_key_kind) {
        keys.key_type = led_processor_key_kind;
        keys.clear();
        keys.add_key("");
    }
}

led_processor::~led_processor() = default;

std::istream& led_processor::load(std::istream& in)
{
    if (open_element(in, "<led_processor>").empty())
        return in;
    const std::string last = read_children(in, "</led_processor>", [&](const std::string& t) {
        if (t == "<vc_object>") {
            primitive::load(in);
            SG_EXPECT_CLOSE(in, "</vc_object>");
        } else if (t == "<out_w>")
            SG_READ_VALUE(in, t, out_w);
        else if (t == "<out_h>")
            SG_READ_VALUE(in, t, out_h);
        else if (t == "<w_off>")
            SG_READ_VALUE(in, t, w_off);
        else if (t == "<h_off>")
            SG_READ_VALUE(in, t, h_off);
        else if (t == "<calib_view>")
            SG_READ_VALUE(in, t, calib_view);
        else if (t == "<brightness>")
            SG_READ_VALUE(in, t, brightness);
        else if (t == "<contrast>")
            SG_READ_VALUE(in, t, contrast);
        else
            return false;
        return true;
    });
    SG_CHECK_CLOSE(last, "</led_processor>");
    return in;
}

std::ostream& led_processor::save(std::ostream& out, bool with_children) const
{
    out << "<led_processor>\n<vc_object>\n";
    primitive::save(out, with_children);
    out << "</vc_object>\n";
    write_blank(out, "out_w", out_w);
    write_blank(out, "out_h", out_h);
    write_blank(out, "w_off", w_off);
    write_blank(out, "h_off", h_off);
    write_line(out, "calib_view", calib_view);
    write_line(out, "brightness", brightness);
    write_line(out, "contrast", contrast);
    out << "\n</led_processor>\n";
    return out;
}

} // namespace vesk::sg
