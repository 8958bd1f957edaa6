#include "vesk/gl/splines/shape_xml.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"
#include "vesk/gl/splines/spline_text.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace vesk::gl::splines {

namespace shape_xml_detail {

void log_bad(const std::string& what)
{
    log_error << log_module("gl.splines") << what << "; check or re-save the file." << log_end();
}

std::string colour_text(const shape_drawing_options::colour& c)
{
    std::ostringstream text;
    text << c[0] << ',' << c[1] << ',' << c[2] << ',' << c[3];
    return text.str();
}

void write_colour(std::ostream& out, const char* name, const shape_drawing_options::colour& c)
{
    out << '<' << name << ">\n<color>\n" << colour_text(c) << "\n</color>\n</" << name << ">\n";
}

// One token r,g,b,a into colour; false (colour unchanged) for anything else.
bool parse_colour(const std::string& token, shape_drawing_options::colour& colour)
{
    const std::vector<std::string> parts = string_utils::split(token, ',');
    if (parts.size() < 4)
        return false;
    shape_drawing_options::colour parsed{};
    for (int i = 0; i < 4; ++i)
        if (!spline_text::to_double(parts[static_cast<size_t>(i)], parsed[i]))
            return false;
    colour = parsed;
    return true;
}

} // namespace shape_xml_detail

void write_shape_base(const shape& s, std::ostream& out)
{
    out << "<shape_base>\n";
    out << "<num_cp>\n" << static_cast<uint64_t>(s.points.size()) << "\n</num_cp>\n";
    out << "<centroid>\n";
    write_components<2>(out, s.centroid);
    out << "\n</centroid>\n";
    out << "<selection>\n<point_selection>\n";
    out << "<id>\n" << static_cast<uint64_t>(s.selection.id) << "\n</id>\n";
    out << "<type>\n" << s.selection.type << "\n</type>\n";
    out << "</point_selection>\n\n</selection>\n";
    out << "<points>\n";
    for (const shape::point_type& p : s.points)
        write_control_point(out, p);
    out << "</points>\n";
    out << "</shape_base>\n";
    s.write_xml(out);
}

bool read_shape_base(shape& s, std::istream& in)
{
    using shape_xml_detail::log_bad;
    bool ok = true;
    {
        xml_reader reader(in);
        reader.read_element("shape_base", [&](xml_reader& r) {
            r.handlers["num_cp"] = [&] {
                uint64_t count = 0;
                if (!(in >> count))
                    return;
                if (count > shape_max_points) {
                    log_bad("read_shape_base : the point count " + std::to_string(count) + " is above " +
                            std::to_string(shape_max_points));
                    ok = false;
                    in.setstate(std::ios_base::failbit);
                    return;
                }
                s.points.resize(static_cast<size_t>(count));
            };
            r.handlers["centroid"] = [&] {
                double x = 0;
                double y = 0;
                if (in >> x >> y)
                    s.centroid = {x, y};
            };
            r.handlers["selection"] = [&] {
                r.read_element("point_selection", [&](xml_reader& inner) {
                    inner.handlers["id"] = [&] {
                        uint64_t id = 0;
                        if (in >> id)
                            s.selection.id = static_cast<int64_t>(id);
                    };
                    inner.handlers["type"] = [&] {
                        int32_t type = 0;
                        if (in >> type)
                            s.selection.type = type;
                    };
                });
            };
            r.handlers["points"] = [&] {
                for (shape::point_type& p : s.points)
                    if (!read_control_point(r, p))
                        return;
                // More points than announced: read and dropped, so that the element still ends in place.
                shape::point_type scratch;
                while (read_control_point(r, scratch)) {
                }
            };
        });
    }
    if (in.fail()) {
        if (ok)
            log_bad("read_shape_base : a value of the shape could not be read");
        return false;
    }
    return s.read_xml(in) && ok;
}

void write_drawing_options(const shape_drawing_options& options, std::ostream& out)
{
    using shape_xml_detail::write_colour;
    out << "<shape_drawing_options>\n";
    write_colour(out, "inside_color", options.inside_color);
    write_colour(out, "outside_color", options.outside_color);
    write_colour(out, "decoration_color", options.decoration_color);
    write_colour(out, "selected_color", options.selected_color);
    out << "<fuzzyness>\n" << options.fuzzyness << "\n</fuzzyness>\n";
    out << "<point_size>\n" << options.point_size << "\n</point_size>\n";
    out << "<line_width>\n" << options.line_width << "\n</line_width>\n";
    out << "<flags>\n" << static_cast<uint64_t>(options.flags ? 1 : 0) << "\n</flags>\n";
    out << "</shape_drawing_options>\n";
}

bool read_drawing_options(shape_drawing_options& options, std::istream& in)
{
    using shape_xml_detail::log_bad;
    using shape_xml_detail::parse_colour;
    bool ok = true;
    {
        xml_reader reader(in);
        auto colour_handler = [&](xml_reader& r, const char* name, shape_drawing_options::colour& colour) {
            r.handlers[name] = [&r, &in, &ok, &colour, name] {
                r.read_element("color", [&] {
                    std::string token;
                    if (!spline_text::read_token(in, token))
                        return;
                    // The closing tag may follow without a blank.
                    const size_t tag = token.find('<');
                    if (tag != std::string::npos) {
                        in.seekg(-static_cast<std::streamoff>(token.size() - tag), std::ios_base::cur);
                        token.resize(tag);
                    }
                    if (!parse_colour(token, colour)) {
                        log_bad(std::string("read_drawing_options : the colour \"") + token + "\" of " + name +
                                " is not four numbers r,g,b,a");
                        ok = false;
                    }
                });
            };
        };
        reader.read_element("shape_drawing_options", [&](xml_reader& r) {
            colour_handler(r, "inside_color", options.inside_color);
            colour_handler(r, "outside_color", options.outside_color);
            colour_handler(r, "decoration_color", options.decoration_color);
            colour_handler(r, "selected_color", options.selected_color);
            r.handlers["fuzzyness"] = [&] {
                double value = 0;
                if (in >> value)
                    options.fuzzyness = value;
            };
            r.handlers["point_size"] = [&] {
                float value = 0;
                if (in >> value)
                    options.point_size = value;
            };
            r.handlers["line_width"] = [&] {
                float value = 0;
                if (in >> value)
                    options.line_width = value;
            };
            r.handlers["flags"] = [&] {
                uint64_t value = 0;
                if (in >> value)
                    options.flags = (value & 1u) != 0;
            };
        });
    }
    if (in.fail()) {
        log_bad("read_drawing_options : a value of the drawing options could not be read");
        return false;
    }
    return ok;
}

} // namespace vesk::gl::splines
