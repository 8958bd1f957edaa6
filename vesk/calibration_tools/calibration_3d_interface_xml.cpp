// The saved form of the 3D calibration interface: the <calibration_3d_interface> element of the
// view controls in the project.
#include "vesk/calibration_tools/calibration_3d_interface.h"

#include "vesk/calibration_tools/text_token_reader.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::calibration_tools {

namespace calibration_3d_xml_detail {

// Counts beyond this are damage, whatever the file holds (a calibration has thousands of points).
constexpr int64_t max_list_size = 10000000;
const std::string element_open = "<calibration_3d_interface>";
const std::string element_close = "</calibration_3d_interface>";

void write_value(std::ostream& out, double value)
{
    string_utils::write_double(out, value); // a non-finite value is written as 0
}

// The error values keep "no value" states: a non-finite one is written as "nan", "inf" or "-inf",
// which the reader takes back.
void write_error_value(std::ostream& out, double value)
{
    if (std::isnan(value))
        out << "nan";
    else if (std::isinf(value))
        out << (value > 0.0 ? "inf" : "-inf");
    else
        string_utils::write_double(out, value);
}

void write_block4(std::ostream& out, const double* values16)
{
    for (int row = 0; row < 4; ++row) {
        if (row > 0)
            out << '\n';
        for (int column = 0; column < 4; ++column) {
            if (column > 0)
                out << ' ';
            write_value(out, values16[row * 4 + column]);
        }
    }
}

void write_block4(std::ostream& out, const matrix34& m)
{
    double values[16] = {};
    std::copy(m.data(), m.data() + 12, values);
    values[15] = 1.0;
    write_block4(out, values);
}

void write_block3(std::ostream& out, const matrix3& m)
{
    for (int row = 0; row < 3; ++row) {
        if (row > 0)
            out << '\n';
        for (int column = 0; column < 3; ++column) {
            if (column > 0)
                out << ' ';
            write_value(out, m(row, column));
        }
    }
}

void write_vector2(std::ostream& out, const vector2& v)
{
    write_value(out, v[0]);
    out << ' ';
    write_value(out, v[1]);
}

void write_vector3(std::ostream& out, const vector3& v)
{
    write_value(out, v[0]);
    out << ' ';
    write_value(out, v[1]);
    out << ' ';
    write_value(out, v[2]);
}

matrix34 first_rows(const double* values16)
{
    matrix34 m;
    std::copy(values16, values16 + 12, m.data());
    return m;
}

// Token reading with the damage rules of the element: the first damage found is kept as the reason
// for refusing it.
class element_parser {
public:
    explicit element_parser(std::istream& in) : reader_(in), remaining_(reader_.remaining_bytes()) {}

    bool next()
    {
        if (!reader_.next(token)) {
            fail("the element ends before " + element_close);
            return false;
        }
        if (reader_.too_long()) {
            fail("a value or tag is far too long");
            return false;
        }
        return true;
    }

    void fail(const std::string& why)
    {
        if (failure.empty())
            failure = why;
    }
    bool failed() const { return !failure.empty(); }

    // Consumes the rest of a refused element, whatever it holds.
    void skip_to_close()
    {
        while (!ended && reader_.next(token))
            if (token == element_close)
                ended = true;
    }

    // Reads the closing tag of `open_tag`; a different tag is reported and reading goes on. The
    // element's own closing tag ends the element.
    void check_close(const std::string& open_tag)
    {
        if (!next())
            return;
        const std::string expected = "</" + open_tag.substr(1);
        if (token == element_close && expected != element_close)
            ended = true;
        VESK_ASSERT(token == expected, "calibration_3d_interface::read_xml : unexpected closing tag");
    }

    bool read_double(const std::string& tag, double& value, bool finite_only)
    {
        if (!next())
            return false;
        double parsed = 0.0;
        if (!parse_double(token, parsed)) {
            fail("the value \"" + token + "\" of " + tag + " is not a number");
            return false;
        }
        if (finite_only && !std::isfinite(parsed)) {
            fail("the value of " + tag + " is not finite");
            return false;
        }
        value = parsed;
        return true;
    }

    bool read_doubles(const std::string& tag, double* values, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!read_double(tag, values[i], true))
                return false;
        return true;
    }

    bool read_int(const std::string& tag, int32_t& value)
    {
        if (!next())
            return false;
        if (!parse_int32(token, value)) {
            fail("the value \"" + token + "\" of " + tag + " is not an integer");
            return false;
        }
        return true;
    }

    bool read_bool(const std::string& tag, bool& value)
    {
        if (!next())
            return false;
        if (!parse_bool(token, value)) {
            fail("the value \"" + token + "\" of " + tag + " is not 0 or 1");
            return false;
        }
        return true;
    }

    // An unsigned number of which any non-zero value means true.
    bool read_flag(const std::string& tag, bool& value)
    {
        if (!next())
            return false;
        uint64_t number = 0;
        if (!parse_uint64(token, number)) {
            fail("the value \"" + token + "\" of " + tag + " is not an unsigned integer");
            return false;
        }
        value = number != 0;
        return true;
    }

    // A count of entries each taking at least `bytes_per_entry` of text.
    bool check_count(const std::string& tag, int64_t count, int64_t bytes_per_entry)
    {
        if (count < 0 || count > max_list_size || (remaining_ >= 0 && count > remaining_ / bytes_per_entry)) {
            fail("the count " + std::to_string(count) + " of " + tag + " is more than the file can hold");
            return false;
        }
        return true;
    }

    std::string token;
    std::string failure;
    bool ended = false;

private:
    text_token_reader reader_;
    int64_t remaining_;
};

struct old_point_entry {
    int32_t index = 0;
    vector3 point{};
    vector3 pixel{};
};

} // namespace calibration_3d_xml_detail

std::ostream& calibration_3d_interface::write_xml(std::ostream& out) const
{
    using namespace calibration_3d_xml_detail;
    VESK_ASSERT(points_3d.size() == pixels.size());
    VESK_ASSERT(points_3d.size() == is_active.size());

    out << "<calibration_3d_interface>\n";
    out << "<points_3d_size> " << points_3d.size() << " </points_3d_size>\n";
    out << "<current_point> " << current_point << " </current_point>\n";
    out << "<pose_transform> ";
    write_block4(out, pose_transform);
    out << " </pose_transform>\n";
    out << "<pose_inv> ";
    write_block4(out, pose_inv);
    out << " </pose_inv>\n";
    out << "<affine_matrix>\n";
    write_block4(out, affine_matrix);
    out << "\n</affine_matrix>\n";
    out << "\n<affine_inverse_matrix>\n";
    write_block4(out, affine_inverse_matrix);
    out << "\n</affine_inverse_matrix>\n";
    out << "\n<gl_projection_matrix>\n";
    write_block4(out, gl_projection_matrix.data());
    out << "\n</gl_projection_matrix>\n";
    out << "\n<gl_modelview_matrix>\n";
    write_block4(out, gl_modelview_matrix);
    out << "\n</gl_modelview_matrix>\n";
    out << "<is_3D> " << (is_3D ? 1 : 0) << " </is_3D>\n";
    out << "<calibration_mode> " << calibration_mode << " </calibration_mode>\n";
    out << "<linked_fixture_id> " << linked_fixture_id << " </linked_fixture_id>\n";
    out << "<c_err> ";
    write_error_value(out, c_err);
    out << " </c_err>\n";
    out << "<p_err> ";
    write_error_value(out, p_err);
    out << " </p_err>\n";
    out << "<points_3d_list>\n";
    for (const vector3& point : points_3d)
        for (int i = 0; i < 3; ++i) {
            write_value(out, point[i]);
            out << ' ';
        }
    out << "\n</points_3d_list>\n";
    out << "<pixels_list>\n";
    for (const vector3& pixel : pixels)
        for (int i = 0; i < 3; ++i) {
            write_value(out, pixel[i]);
            out << ' ';
        }
    out << "\n</pixels_list>\n";
    out << "<is_active_list>\n";
    for (const bool flag : is_active)
        out << (flag ? 1 : 0) << ' ';
    out << "\n</is_active_list>\n";
    out << "<plan_projection>\n";
    write_block4(out, plan_projection.data());
    out << "</plan_projection>\n";
    out << "<transformation_freeze>\n";
    write_block4(out, transformation_freeze);
    out << "</transformation_freeze>\n";
    auto scalar = [&out](const char* tag, double value) {
        out << " <" << tag << "> ";
        write_value(out, value);
        out << " </" << tag << ">\n";
    };
    auto integer = [&out](const char* tag, long long value) {
        out << " <" << tag << "> " << value << " </" << tag << ">\n";
    };
    auto pair = [&out](const char* tag, const vector2& value) {
        out << " <" << tag << "> ";
        write_vector2(out, value);
        out << " </" << tag << ">\n";
    };
    scalar("lens_K1", lens_K1);
    scalar("lens_K2", lens_K2);
    integer("lens_type", lens_type);
    integer("has_lens_shift", has_lens_shift ? 1 : 0);
    pair("lens_shift", lens_shift);
    scalar("pixel_width", pixel_width);
    integer("priors_position_reference_id", priors_position_reference_id);
    integer("priors_transformation_selection", priors_transformation_selection);
    out << " <priors_position> ";
    write_vector3(out, priors_position);
    out << " </priors_position>\n";
    out << " <priors_orientation> ";
    write_block3(out, priors_orientation);
    out << " </priors_orientation>\n";
    scalar("priors_position_deviation", priors_position_deviation);
    scalar("priors_orientation_deviation", priors_orientation_deviation);
    integer("priors_lens_type", priors_lens_type);
    integer("priors_focal_mode", priors_focal_mode);
    scalar("priors_focal_length", priors_focal_length);
    scalar("priors_focal_length_deviation", priors_focal_length_deviation);
    integer("priors_use_lens_shift", priors_use_lens_shift ? 1 : 0);
    pair("priors_lens_shift", priors_lens_shift);
    pair("priors_lens_shift_deviation", priors_lens_shift_deviation);
    integer("lens_distortion", lens_distortion ? 1 : 0);
    pair("priors_lens_distortion", priors_lens_distortion);
    pair("priors_lens_distortion_deviation", priors_lens_distortion_deviation);
    integer("priors_role", priors_role);
    out << "<priors_ids_to_exclude>\n";
    for (const uint32_t id : priors_ids_to_exclude)
        out << "<id> " << static_cast<int32_t>(id) << " </id>\n";
    out << "</priors_ids_to_exclude>\n";
    out << "<passive_reference>" << std::endl;
    out << static_cast<uint64_t>(passive_reference.size()) << std::endl;
    for (const vector2& position : passive_reference) {
        write_vector2(out, position);
        out << std::endl;
    }
    out << "</passive_reference>" << std::endl;
    out << " <version> " << 2 << " </version>\n";
    out << "</calibration_3d_interface>\n";
    return out;
}

std::istream& calibration_3d_interface::read_xml(std::istream& in)
{
    read_xml_element(in);
    return in;
}

calibration_3d_interface::read_result calibration_3d_interface::read_xml_element(std::istream& in)
{
    using namespace calibration_3d_xml_detail;
    if (in.fail())
        return read_result::absent;
    const std::streampos start = in.tellg();
    element_parser parser(in);
    if (!parser.next() || parser.token != element_open) {
        in.clear();
        if (start != std::streampos(-1))
            in.seekg(start);
        return read_result::absent;
    }

    calibration_3d_interface loaded = *this;
    loaded.points_3d.clear();
    loaded.point_companions.clear();
    loaded.pixels.clear();
    loaded.is_active.clear();
    loaded.priors_ids_to_exclude.clear();
    int32_t count = 0;
    double pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double pose_inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool has_pose = false;
    bool has_pose_inverse = false;
    bool recompute = true;
    bool reversed = false;
    int32_t version = 1;

    element_parser& p = parser;
    const std::string& token = p.token;
    auto read_points = [&](const std::string& tag, std::vector<vector3>& list) {
        for (int32_t i = 0; i < count && !p.failed(); ++i) {
            vector3 value;
            if (p.read_doubles(tag, value.data(), 3))
                list.push_back(value);
        }
    };
    auto read_pair = [&](const std::string& tag, vector2& value) {
        vector2 parsed;
        if (p.read_doubles(tag, parsed.data(), 2))
            value = parsed;
    };

    while (!p.failed() && !p.ended) {
        if (!p.next())
            break;
        if (token == element_close) {
            p.ended = true;
            break;
        }
        const std::string tag = token;
        if (tag == "<points_3d_size>") {
            if (p.read_int(tag, count) && p.check_count(tag, count, 2))
                p.check_close(tag);
        } else if (tag == "<current_point>") {
            if (p.read_int(tag, loaded.current_point))
                p.check_close(tag);
        } else if (tag == "<pose_transform>") {
            if (p.read_doubles(tag, pose, 16)) {
                has_pose = true;
                p.check_close(tag);
            }
        } else if (tag == "<pose_inv>") {
            if (p.read_doubles(tag, pose_inverse, 16)) {
                has_pose_inverse = true;
                p.check_close(tag);
            }
        } else if (tag == "<points_3d_list>") {
            read_points(tag, loaded.points_3d);
            if (!p.failed())
                p.check_close(tag);
        } else if (tag == "<pixels_list>") {
            read_points(tag, loaded.pixels);
            if (!p.failed())
                p.check_close(tag);
        } else if (tag == "<is_active_list>") {
            for (int32_t i = 0; i < count && !p.failed(); ++i) {
                bool flag = false;
                if (p.read_bool(tag, flag))
                    loaded.is_active.push_back(flag);
            }
            if (!p.failed())
                p.check_close(tag);
        } else if (tag == "<points_list>") {
            // The older form: one <point_list_iter> per active correspondence, with its index, point
            // and pixel. The entries are kept, in the order of their indices.
            std::vector<old_point_entry> entries;
            while (p.next() && token != "</points_list>") {
                if (token == element_close) {
                    p.fail("the older <points_list> is not closed");
                    break;
                }
                if (token != "<point_list_iter>")
                    continue;
                old_point_entry entry;
                if (!p.read_int(tag, entry.index) || !p.read_doubles(tag, entry.point.data(), 3) ||
                    !p.read_doubles(tag, entry.pixel.data(), 3))
                    break;
                entries.push_back(entry);
                p.check_close("<point_list_iter>");
                if (p.ended) {
                    p.fail("the older <points_list> is not closed");
                    break;
                }
            }
            if (!p.failed()) {
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const old_point_entry& a, const old_point_entry& b) { return a.index < b.index; });
                loaded.points_3d.clear();
                loaded.point_companions.clear();
                loaded.pixels.clear();
                loaded.is_active.clear();
                loaded.current_point = 0;
                for (const old_point_entry& entry : entries) {
                    loaded.points_3d.push_back(entry.point);
                    loaded.pixels.push_back(entry.pixel);
                    loaded.is_active.push_back(true);
                }
            }
        } else if (tag == "<transformation_freeze>") {
            double values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            if (p.read_doubles(tag, values, 16)) {
                loaded.set_transformation_freeze(first_rows(values), false);
                p.check_close(tag);
            }
        } else if (tag == "<affine_matrix>") {
            double values[16];
            if (p.read_doubles(tag, values, 16)) {
                p.check_close(tag);
                recompute = false;
                loaded.set_affine_matrix(first_rows(values));
            }
        } else if (tag == "<affine_inverse_matrix>") {
            double values[16];
            if (p.read_doubles(tag, values, 16)) {
                loaded.affine_inverse_matrix = first_rows(values);
                recompute = false;
                p.check_close(tag);
            }
        } else if (tag == "<gl_projection_matrix>") {
            double values[16];
            if (p.read_doubles(tag, values, 16)) {
                std::copy(values, values + 16, loaded.gl_projection_matrix.data());
                recompute = false;
                p.check_close(tag);
            }
        } else if (tag == "<gl_modelview_matrix>") {
            double values[16];
            if (p.read_doubles(tag, values, 16)) {
                loaded.gl_modelview_matrix = first_rows(values);
                recompute = false;
                p.check_close(tag);
            }
        } else if (tag == "<rev>") {
            if (p.read_bool(tag, reversed))
                p.check_close(tag);
        } else if (tag == "<is_3D>") {
            if (p.read_bool(tag, loaded.is_3D))
                p.check_close(tag);
        } else if (tag == "<c_err>" || tag == "<p_err>") {
            if (p.read_double(tag, tag == "<c_err>" ? loaded.c_err : loaded.p_err, false))
                p.check_close(tag);
        } else if (tag == "<calibration_mode>" || tag == "<linked_fixture_id>" || tag == "<lens_type>" ||
                   tag == "<priors_position_reference_id>" || tag == "<priors_transformation_selection>" ||
                   tag == "<priors_focal_mode>" || tag == "<priors_lens_type>" || tag == "<priors_role>" ||
                   tag == "<version>") {
            int32_t* field = tag == "<calibration_mode>"                  ? &loaded.calibration_mode
                             : tag == "<linked_fixture_id>"               ? &loaded.linked_fixture_id
                             : tag == "<lens_type>"                       ? &loaded.lens_type
                             : tag == "<priors_position_reference_id>"    ? &loaded.priors_position_reference_id
                             : tag == "<priors_transformation_selection>" ? &loaded.priors_transformation_selection
                             : tag == "<priors_focal_mode>"               ? &loaded.priors_focal_mode
                             : tag == "<priors_lens_type>"                ? &loaded.priors_lens_type
                             : tag == "<priors_role>"                     ? &loaded.priors_role
                                                                          : &version;
            if (p.read_int(tag, *field))
                p.check_close(tag);
        } else if (tag == "<lens_K1>" || tag == "<lens_K2>" || tag == "<pixel_width>" ||
                   tag == "<priors_position_deviation>" || tag == "<priors_orientation_deviation>" ||
                   tag == "<priors_focal_length>" || tag == "<priors_focal_length_deviation>") {
            double* field = tag == "<lens_K1>"                        ? &loaded.lens_K1
                            : tag == "<lens_K2>"                      ? &loaded.lens_K2
                            : tag == "<pixel_width>"                  ? &loaded.pixel_width
                            : tag == "<priors_position_deviation>"    ? &loaded.priors_position_deviation
                            : tag == "<priors_orientation_deviation>" ? &loaded.priors_orientation_deviation
                            : tag == "<priors_focal_length>"          ? &loaded.priors_focal_length
                                                                      : &loaded.priors_focal_length_deviation;
            if (p.read_double(tag, *field, true))
                p.check_close(tag);
        } else if (tag == "<has_lens_shift>" || tag == "<lens_distortion>" || tag == "<priors_use_lens_shift>") {
            bool* field = tag == "<has_lens_shift>"    ? &loaded.has_lens_shift
                          : tag == "<lens_distortion>" ? &loaded.lens_distortion
                                                       : &loaded.priors_use_lens_shift;
            if (p.read_flag(tag, *field))
                p.check_close(tag);
        } else if (tag == "<lens_shift>" || tag == "<priors_lens_shift>" || tag == "<priors_lens_shift_deviation>" ||
                   tag == "<priors_lens_distortion>" || tag == "<priors_lens_distortion_deviation>") {
            vector2* field = tag == "<lens_shift>"                    ? &loaded.lens_shift
                             : tag == "<priors_lens_shift>"           ? &loaded.priors_lens_shift
                             : tag == "<priors_lens_shift_deviation>" ? &loaded.priors_lens_shift_deviation
                             : tag == "<priors_lens_distortion>"      ? &loaded.priors_lens_distortion
                                                                      : &loaded.priors_lens_distortion_deviation;
            read_pair(tag, *field);
            if (!p.failed())
                p.check_close(tag);
        } else if (tag == "<priors_position>") {
            vector3 value;
            if (p.read_doubles(tag, value.data(), 3)) {
                loaded.priors_position = value;
                p.check_close(tag);
            }
        } else if (tag == "<priors_orientation>") {
            matrix3 value;
            if (p.read_doubles(tag, value.data(), 9)) {
                loaded.priors_orientation = value;
                p.check_close(tag);
            }
        } else if (tag == "<priors_ids_to_exclude>") {
            while (p.next() && token != "</priors_ids_to_exclude>") {
                if (token == element_close) {
                    p.fail("<priors_ids_to_exclude> is not closed");
                    break;
                }
                if (token != "<id>")
                    continue;
                int32_t id = 0;
                if (!p.read_int(tag, id))
                    break;
                loaded.priors_ids_to_exclude.insert(static_cast<uint32_t>(id));
                p.check_close("<id>");
                if (p.ended) {
                    p.fail("<priors_ids_to_exclude> is not closed");
                    break;
                }
            }
        } else if (tag == "<passive_reference>") {
            uint64_t entries = 0;
            if (!p.next())
                break;
            if (!parse_uint64(token, entries)) {
                p.fail("the count \"" + token + "\" of <passive_reference> is not an unsigned integer");
                break;
            }
            if (entries > static_cast<uint64_t>(max_list_size))
                p.fail("the count of <passive_reference> is more than the file can hold");
            else
                p.check_count(tag, static_cast<int64_t>(entries), 4);
            loaded.passive_reference.clear();
            for (uint64_t i = 0; i < entries && !p.failed(); ++i) {
                vector2 value;
                if (p.read_doubles(tag, value.data(), 2))
                    loaded.passive_reference.push_back(value);
            }
            if (!p.failed())
                p.check_close(tag);
        }
        // Any other token (plan_projection's values among them) is skipped.
    }

    if (!p.failed() && !p.ended)
        p.fail("the element ends before " + element_close);
    if (p.failed()) {
        // Leave the stream after the damaged element, so that the rest of the document still reads.
        p.skip_to_close();
        log_error << log_module("Dravo") << "calibration_3d_interface::read_xml : a damaged calibration was refused ("
                  << p.failure
                  << "); the view keeps its present calibration. Calibrate the view again or restore the project "
                     "from a backup."
                  << log_end();
        return read_result::refused;
    }

    if (reversed) {
        loaded.affine_matrix *= -1.0;
        loaded.affine_inverse_matrix *= -1.0;
    }
    // Points and pixels that do not pair up are dropped together with their flags, so that the lists
    // keep one length; missing flags are inactive.
    const bool lists_pair_up = loaded.pixels.size() == loaded.points_3d.size();
    if (!lists_pair_up) {
        loaded.points_3d.clear();
        loaded.pixels.clear();
    }
    loaded.is_active.resize(loaded.points_3d.size(), false);
    // A current point beyond the stored count (or the points actually read) starts again at 0.
    if (loaded.current_point >= count || loaded.current_point >= static_cast<int32_t>(loaded.points_3d.size()) ||
        loaded.current_point < 0)
        loaded.current_point = 0;
    loaded.point_companions.assign(loaded.points_3d.size(), vector3{{-1.0, -1.0, -1.0}});
    if (lists_pair_up && recompute)
        loaded.compute_calibration();
    if (has_pose)
        loaded.pose_transform = first_rows(pose);
    if (has_pose_inverse)
        loaded.pose_inv = first_rows(pose_inverse);
    if (version == 1)
        loaded.set_affine_matrix(loaded.affine_matrix);
    loaded.update_intrinsics();
    *this = std::move(loaded);
    return read_result::loaded;
}

} // namespace vesk::calibration_tools
