// The calibration preset clipboard: copy a display's projector key, paste it onto another display.

#include "vesk/sg/calibration_clipboard.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/xml_stream.h"
#include "vesk/gl/clipboard.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include <sstream>

namespace vesk::sg {

namespace {

void apply_again(primitive& target, view_control* view)
{
    if (view != nullptr)
        view->apply_calibration(target.get_parent_world_matrix());
    if (auto* camera = dynamic_cast<virtual_camera*>(&target))
        camera->apply_current_view_position();
}

// Appends the active points of `from` (with their pixels) to `to`; `to` takes the reference when it has none.
void merge_points(view_control& to, const view_control& from)
{
    if (to.get_prim_ref_id() == -1)
        to.set_prim_ref_id(from.get_prim_ref_id());
    const auto& calibration = from.get_calibration();
    const std::vector<vector3> points = calibration.get_points_3d(false);
    const std::vector<vector3>& pixels = calibration.get_pixels();
    const std::vector<bool>& active = calibration.get_is_active();
    std::vector<vector3> kept_points;
    std::vector<vector3> kept_pixels;
    for (size_t i = 0; i < points.size() && i < pixels.size() && i < active.size(); ++i) {
        if (!active[i])
            continue;
        kept_points.push_back(points[i]);
        kept_pixels.push_back(pixels[i]);
    }
    if (kept_points.empty())
        return;
    to.get_calibration().set_correspondences(kept_points, kept_pixels, std::vector<bool>(kept_points.size(), true),
                                             false, false, true);
}

} // namespace

gl::clipboard_data make_calibration_preset_content(const primitive& target)
{
    const projector_animation_key* key = is_display(target) ? get_current_projector_key(target) : nullptr;
    if (key == nullptr)
        return gl::clipboard_data();
    std::ostringstream pak;
    key->write_xml(pak);
    auto root = xml_stream::create("root");
    auto entry = xml_stream::create("pak_stream");
    entry->add_sub_stream(xml_stream::create("p_id", static_cast<int>(target.id)));
    entry->add_sub_stream(xml_stream::create("pak_id", static_cast<int>(key->id)));
    entry->add_sub_stream(xml_stream::create("pak_type", static_cast<int>(key->type())));
    entry->add_sub_stream(xml_stream::create("data", pak.str()));
    root->add_sub_stream(entry);
    gl::clipboard_data content(calibration_preset_type);
    content.set_stream(root);
    return content;
}

bool copy_calibration_preset(const primitive& target)
{
    gl::clipboard_data content = make_calibration_preset_content(target);
    if (content.type_name() != calibration_preset_type)
        return false;
    gl::clipboard::instance()->set_content(content);
    return true;
}

std::string calibration_preset_text(const gl::clipboard_data& content)
{
    if (content.type_name() != calibration_preset_type || !content.get_stream())
        return {};
    std::string text = content.get_stream()->to_string();
    if (text.size() > max_calibration_preset_bytes) {
        log_warning << "3D Scene : The calibration preset on the clipboard is larger than "
                    << max_calibration_preset_bytes << " bytes and is not pasted. Copy the calibration again."
                    << log_end();
        return {};
    }
    return text;
}

std::string read_calibration_preset_clipboard()
{
    return calibration_preset_text(gl::clipboard::instance()->get_content());
}

bool paste_calibration_preset(primitive& target, calibration_paste_mode mode, const std::string& text)
{
    if (text.empty())
        return false;
    if (text.size() > max_calibration_preset_bytes) {
        log_warning << "3D Scene : A calibration preset of " << text.size() << " bytes is more than "
                    << max_calibration_preset_bytes << " and is not pasted. Copy the calibration again." << log_end();
        return false;
    }
    std::istringstream in(text);
    const xml_stream::ptr root = xml_stream::create(in, false);
    if (!root || !root->is_valid() || root->tag() != "root") {
        log_warning << "3D Scene : The pasted text is not a calibration preset; nothing was changed." << log_end();
        return false;
    }
    const xml_stream::ptr entry = root->get_sub_stream("pak_stream");
    const xml_stream::ptr data = entry ? entry->get_sub_stream("data") : nullptr;
    int pak_type = -1;
    if (!data || !entry->get_value<int>("pak_type", pak_type))
        return false;
    std::string pak_text = data->value();
    if (!data->sub_streams().empty())
        pak_text = data->sub_streams().front()->to_string();

    projector_animation_key* key = is_display(target) ? get_current_projector_key(target) : nullptr;
    if (key == nullptr || key->type() != pak_type)
        return false;
    view_control* view = key->get_current_view_control();
    if (mode == calibration_paste_mode::merge) {
        projector_animation_key copied("State Key", -1);
        std::istringstream pak(pak_text);
        copied.read_xml(pak);
        const view_control* from = copied.get_current_view_control();
        if (view != nullptr && from != nullptr)
            merge_points(*view, *from);
    } else if (mode == calibration_paste_mode::replace) {
        const int32_t kept_id = key->id;
        std::istringstream pak(pak_text);
        key->read_xml(pak);
        key->id = kept_id;
        view = key->get_current_view_control();
    }
    apply_again(target, view);
    return true;
}

} // namespace vesk::sg
