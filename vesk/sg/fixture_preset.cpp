#include "vesk/sg/fixture_preset.h"

#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/view_control_xml.h"

#include <istream>
#include <ostream>

namespace vesk::sg {

std::ostream& visibility_item::write_xml(std::ostream& out) const
{
    out << "<vs>\n\n<id>\n" << id << "\n</id>\n\n<blocker>\n" << (blocker ? 1 : 0) << "\n</blocker>\n</vs>\n";
    return out;
}

std::istream& visibility_item::read_xml(std::istream& in)
{
    if (!view_xml::open_element(in, "<vs>"))
        return in;
    std::string token;
    bool closed = false;
    while (view_xml::next_token(in, token)) {
        if (token == "</vs>") {
            closed = true;
            break;
        }
        if (token == "<id>") {
            in >> id;
            view_xml::expect_close(in, "</id>", __FILE__, __LINE__);
        } else if (token == "<blocker>") {
            int value = 0;
            in >> value;
            blocker = value != 0;
            view_xml::expect_close(in, "</blocker>", __FILE__, __LINE__);
        }
        if (!in)
            break;
    }
    if (!closed)
        view_xml::check_close(std::string(), "</vs>", __FILE__, __LINE__);
    return in;
}

visibility_item* fixture_preset::find_item(int32_t item_id)
{
    for (visibility_item& item : items)
        if (item.id == item_id)
            return &item;
    return nullptr;
}

const visibility_item* fixture_preset::find_item(int32_t item_id) const
{
    return const_cast<fixture_preset*>(this)->find_item(item_id);
}

std::ostream& fixture_preset::write_xml(std::ostream& out) const
{
    out << "<fix_data>\n\n<name>\n" << string_utils::xml_escape_line(name) << "\n</name>\n";
    out << "\n<id>\n" << id << "\n</id>\n";
    out << "\n<pan>\n";
    string_utils::write_double(out, pan);
    out << "\n</pan>\n\n<tilt_v2>\n";
    string_utils::write_double(out, tilt);
    out << "\n</tilt_v2>\n<pee>\n";
    string_utils::write_double(out, pee);
    out << "</pee>\n<pe>\n";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double v = r < 3 ? pose(r, c) : (c == 3 ? 1.0 : 0.0);
            string_utils::write_double(out, v);
            if (c < 3)
                out << ' ';
        }
        if (r < 3)
            out << '\n';
    }
    out << "</pe>\n<bpd>\n";
    bpd.write_xml(out);
    out << "\n</bpd>\n";
    for (const visibility_item& item : items) {
        out << "<vis_iter_v2>\n";
        item.write_xml(out);
        out << "\n</vis_iter_v2>\n";
    }
    out << "</fix_data>\n";
    return out;
}

namespace {

// The lower bound of the pan range of a DMX fixture, which older files subtracted from the stored tilt.
double fixture_range_offset(int32_t fixture_id)
{
    const std::shared_ptr<calibration_tools::fixture_data_source> source =
        calibration_tools::fixture_data_source::instance();
    if (!source) {
        VESK_LOG_ONCE(1, "sg",
                      "fixture_preset::read_xml : an older fixture preset stores its tilt relative to the DMX "
                      "fixture's range, but no DMX fixture data is available, so the tilt is read as it is. "
                      "Start the DMX manager before loading the project to convert it.");
        return 0.0;
    }
    double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
    source->get_fixture_pan_tilt_range(fixture_id, pan_min, pan_max, tilt_min, tilt_max);
    return pan_min;
}

} // namespace

std::istream& fixture_preset::read_xml(std::istream& in)
{
    if (!view_xml::open_element(in, "<fix_data>"))
        return in;
    items.clear();
    std::string token;
    bool closed = false;
    while (view_xml::next_token(in, token)) {
        if (token == "</fix_data>") {
            closed = true;
            break;
        }
        if (token == "<name>") {
            name = view_xml::read_name(in, __FILE__, __LINE__);
        } else if (token == "<id>") {
            in >> id;
            view_xml::expect_close(in, "</id>", __FILE__, __LINE__);
        } else if (token == "<pan>") {
            in >> pan;
            view_xml::expect_close(in, "</pan>", __FILE__, __LINE__);
        } else if (token == "<tilt_v2>") {
            in >> tilt;
            view_xml::expect_close(in, "</tilt_v2>", __FILE__, __LINE__);
        } else if (token == "<tilt>") {
            double value = 0.0;
            if (in >> value)
                tilt = value + fixture_range_offset(id);
            view_xml::expect_close(in, "</tilt>", __FILE__, __LINE__);
        } else if (token == "<pee>") {
            in >> pee;
            view_xml::expect_close(in, "</pee>", __FILE__, __LINE__);
        } else if (token == "<pe>") {
            math::matrix<4, 4, double> m = math::matrix<4, 4, double>::identity();
            for (int i = 0; i < 16; ++i)
                in >> m[i];
            if (in)
                for (int i = 0; i < 12; ++i)
                    pose[i] = m[i];
            view_xml::expect_close(in, "</pe>", __FILE__, __LINE__);
        } else if (token == "<bpd>") {
            bpd.read_xml(in);
            view_xml::expect_close(in, "</bpd>", __FILE__, __LINE__);
        } else if (token == "<vis_iter_v2>") {
            visibility_item item;
            item.read_xml(in);
            items.push_back(item);
            view_xml::expect_close(in, "</vis_iter_v2>", __FILE__, __LINE__);
        } else if (token == "<vis_iter>") {
            visibility_item item;
            in >> item.id;
            items.push_back(item);
            view_xml::expect_close(in, "</vis_iter>", __FILE__, __LINE__);
        }
        if (!in)
            break;
    }
    if (!closed)
        view_xml::check_close(std::string(), "</fix_data>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::sg
