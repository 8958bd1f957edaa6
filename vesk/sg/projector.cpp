#include "vesk/sg/projector.h"

#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/view_control_xml.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::sg {

projector::projector(const std::string& name) : virtual_camera(name)
{
    projection_color = vector4{{0.2, 1.0, 0.2, 1.0}};
    device_model = sg::device_model{4, "Empty", "projector.obj"};
    blocker_fade.start(1.0, 0.0, 0.0);
    tracker_fade.start(1.0, 0.0, 0.0);
    flip_fade.start(1.0, 0.0, 0.0);
    animation_key_list& keys = get_keys();
    if (keys.key_type != projector_key_kind) {
        keys.key_type = projector_key_kind;
        keys.clear();
        keys.add_key("");
    }
    reset_transformation();
}

projector::projector(const projector& other) = default;

projector::~projector() = default;

projector_animation_key* get_current_projector_key(primitive& p)
{
    primitive_animation_key* key = p.get_keys().get_current_key();
    if (key == nullptr || key->type() != projector_key_kind)
        return nullptr;
    return static_cast<projector_animation_key*>(key);
}

const projector_animation_key* get_current_projector_key(const primitive& p)
{
    return get_current_projector_key(const_cast<primitive&>(p));
}

view_control& projector::get_view_control()
{
    if (projector_animation_key* key = get_current_projector_key(*this))
        if (view_control* view = key->get_current_view_control())
            return *view;
    return own_view;
}

const view_control& projector::get_view_control() const
{
    return const_cast<projector*>(this)->get_view_control();
}

void projector::apply_view(const view_control& view)
{
    primitive::set_translation_abs(view.get_position(), true);
}

void projector::apply_current_view_position()
{
    apply_view(get_view_control());
}

bool projector::shows_primitive(const primitive* p, bool include_blockers) const
{
    if (p == nullptr)
        return false;
    const projector_animation_key* key = get_current_projector_key(*this);
    if (key == nullptr)
        return false;
    const std::vector<int32_t> ids = key->get_fixture_preset_items(include_blockers);
    return std::find(ids.begin(), ids.end(), p->id) != ids.end();
}

vector2 get_fixture_pan_tilt(const primitive& p)
{
    const projector_animation_key* key = get_current_projector_key(p);
    if (key == nullptr)
        return vector2{};
    const std::shared_ptr<calibration_tools::fixture_data_source> source =
        calibration_tools::fixture_data_source::instance();
    if (!source) {
        VESK_LOG_ONCE(1, "sg",
                      "get_fixture_pan_tilt : no DMX fixture data is available, so the pan and tilt of linked "
                      "fixtures read as 0. Start the DMX manager to follow the fixtures.");
        return vector2{};
    }
    double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
    source->get_fixture_pan_tilt_range(key->fix_id, pan_min, pan_max, tilt_min, tilt_max);
    const double pan = source->get_fixture_pan(key->fix_id);
    const double tilt = source->get_fixture_tilt(key->fix_id);
    // A range with equal ends carries no position: 0 rather than a division by zero.
    const auto normalised = [](double v, double lo, double hi) { return hi == lo ? 0.0 : (v - lo) / (hi - lo); };
    return vector2{{normalised(pan, pan_min, pan_max), normalised(tilt, tilt_min, tilt_max)}};
}

// --- XML -------------------------------------------------------------------------------------------------------

std::ostream& projector::save(std::ostream& out, bool with_children) const
{
    out << "<projector>\n";
    save_camera_items(out, with_children);
    view_xml::write_line_value(out, "type", display_type);
    view_xml::write_line_value(out, "calib_view", calib_view ? 1 : 0);
    view_xml::write_line_value(out, "view_flip", view_flip);
    view_xml::write_line_value(out, "view_rotation", view_rotation);
    view_xml::write_line_double(out, "brightness", brightness);
    view_xml::write_line_double(out, "contrast", contrast);
    view_xml::write_line_double(out, "mlvi", mlvi);
    view_xml::write_line_double(out, "mlf", mlf);
    view_xml::write_line_value(out, "mlgi", mlgi);
    view_xml::write_line_double(out, "mlgs", mlgs);
    view_xml::write_line_double(out, "ml_iris", ml_iris);
    out << "<bmn>\n" << string_utils::xml_escape_line(device_model.model_name) << "\n</bmn>\n";
    write_projector_array(out, pda);
    out << "<version>\n3</version>\n";
    out << "\n</projector>\n";
    return out;
}

std::istream& projector::load(std::istream& in)
{
    if (!view_xml::open_element(in, "<projector>"))
        return in;
    const auto value = [&in](auto& field, const char* close) {
        in >> field;
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };
    const auto flag = [&in](bool& field, const char* close) {
        int v = 0;
        in >> v;
        field = v != 0;
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };
    int32_t version = 1;
    std::string token;
    bool closed = false;
    while (view_xml::next_token(in, token)) {
        if (token == "</projector>") {
            closed = true;
            break;
        }
        if (load_camera_item(in, token)) {
        } else if (token == "<cam_mode>") {
            bool camera = false;
            flag(camera, "</cam_mode>");
            display_type = camera ? camera_type : projector_type;
        } else if (token == "<type>") {
            value(display_type, "</type>");
        } else if (token == "<calib_view>") {
            flag(calib_view, "</calib_view>");
        } else if (token == "<view_flip>") {
            value(view_flip, "</view_flip>");
        } else if (token == "<view_rotation>") {
            value(view_rotation, "</view_rotation>");
        } else if (token == "<brightness>") {
            value(brightness, "</brightness>");
        } else if (token == "<contrast>") {
            value(contrast, "</contrast>");
        } else if (token == "<mlf>") {
            value(mlf, "</mlf>");
        } else if (token == "<mlvi>") {
            value(mlvi, "</mlvi>");
        } else if (token == "<mlgi>") {
            value(mlgi, "</mlgi>");
        } else if (token == "<mlgs>") {
            value(mlgs, "</mlgs>");
        } else if (token == "<ml_iris>") {
            value(ml_iris, "</ml_iris>");
        } else if (token == "<bmn>") {
            std::string line;
            std::getline(in, line);
            while (line.find_first_not_of(" \t\r") == std::string::npos && std::getline(in, line)) {
            }
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line != "</bmn>") {
                const std::string name = string_utils::xml_unescape_line(line);
                device_model = device_model_database::instance()->find_device_model(-1, name);
                if (device_model.model_name != name) {
                    // The assets lack this model's .bmi record: the display draws the default projector model,
                    // but the project keeps the name it was saved with, so saving it again loses nothing.
                    VESK_LOG_ONCE(1, "sg",
                                  "projector::load : the display device model \"" + name +
                                      "\" is not among the .bmi records of the assets' models folder; the "
                                      "default projector model is drawn for it. Add its .bmi file to show it.");
                    device_model.model_name = name;
                }
                view_xml::expect_close(in, "</bmn>", __FILE__, __LINE__);
            }
        } else if (token == "<pda>") {
            read_projector_array(in, pda);
            view_xml::expect_close(in, "</pda>", __FILE__, __LINE__);
        } else if (token == "<version>") {
            value(version, "</version>");
        }
        if (!in)
            break;
    }
    if (!closed) {
        view_xml::check_close(std::string(), "</projector>", __FILE__, __LINE__);
        return in;
    }
    // Older elements: version 1 placed the views in world space, version 2 kept poses only in the calibration.
    if (version <= 1)
        ipt = true;
    if (version <= 2) {
        const matrix3x4 parent = parent_frame();
        for (const auto& key : get_keys().keys)
            if (key->type() == projector_key_kind)
                for (view_control& view : static_cast<projector_animation_key&>(*key).view_controls)
                    view.apply_calibration(parent);
        own_view.apply_calibration(parent);
    }
    return in;
}

} // namespace vesk::sg
