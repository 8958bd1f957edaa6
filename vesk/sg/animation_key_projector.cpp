// projector_animation_key: construction, copies, the <pak> form, and the operations on its view controls,
// fixture presets and visibility lists.

#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/animation_key_text.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/view_control.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::sg {

using namespace key_text;

projector_animation_key::projector_animation_key(const std::string& key_name, int32_t key_id)
    : primitive_animation_key(key_name, key_id)
{
    add_view_control();
    twister.set_grid_size(6, 6, -1, -1, true);
}

projector_animation_key::~projector_animation_key() = default;

void projector_animation_key::assign_from(const primitive_animation_key& other_key)
{
    if (other_key.type() != type() || &other_key == this)
        return;
    const auto& other = static_cast<const projector_animation_key&>(other_key);
    primitive_animation_key::operator=(other);
    cur_vc = other.cur_vc;
    cur_fd = other.cur_fd;
    fix_id = other.fix_id;
    fix_vc = other.fix_vc;
    fix_rt_calib = other.fix_rt_calib;
    fix_track_mode = other.fix_track_mode;
    fix_screen_id = other.fix_screen_id;
    fix_tel_id = other.fix_tel_id;
    fix_st_enable = other.fix_st_enable;
    fix_target_diameter = other.fix_target_diameter;
    fix_target_vertical_dampening = other.fix_target_vertical_dampening;
    fix_target_min_distance_tracking = other.fix_target_min_distance_tracking;
    fix_flip_fade_angle = other.fix_flip_fade_angle;
    fix_flip_quick_tilt = other.fix_flip_quick_tilt;
    fix_fade_input_dimmer = other.fix_fade_input_dimmer;
    fix_flip_fade_time = other.fix_flip_fade_time;
    fix_flip_ease_in = other.fix_flip_ease_in;
    fix_flip_ease_out = other.fix_flip_ease_out;
    fix_block_in = other.fix_block_in;
    fix_block_out = other.fix_block_out;
    blob_dist = other.blob_dist;
    blob_time = other.blob_time;
    blob_diam = other.blob_diam;
    track_fade = other.track_fade;
    tracker_lost_fade_in = other.tracker_lost_fade_in;
    tracker_lost_fade_out = other.tracker_lost_fade_out;
    fix_center = other.fix_center;
    fix_direction = other.fix_direction;
    fix_up_vector = other.fix_up_vector;
    fix_pt = other.fix_pt;
    fix_to = other.fix_to;
    fixture_presets = other.fixture_presets;
    view_controls = other.view_controls;
    // The warp copies its grid and settings; the copy builds its own mesh on its first draw.
    twister = other.twister;
}

std::unique_ptr<primitive_animation_key> projector_animation_key::clone() const
{
    auto copy = std::make_unique<projector_animation_key>(std::string(), -1);
    copy->assign_from(*this);
    return copy;
}

// --- View controls -----------------------------------------------------------------------------------------

view_control* projector_animation_key::add_view_control()
{
    view_controls.emplace_back();
    view_controls.back().prim_ref_id = -1;
    cur_vc = static_cast<int32_t>(view_controls.size()) - 1;
    return &view_controls.back();
}

view_control* projector_animation_key::append_view_control(const view_control& view)
{
    view_controls.push_back(view);
    cur_vc = static_cast<int32_t>(view_controls.size()) - 1;
    return &view_controls.back();
}

void projector_animation_key::remove_view_control(int index)
{
    view_control fresh;
    fresh.prim_ref_id = -1;
    const int count = get_view_control_count();
    if (index >= 0 && index < count) {
        if (count == 1) {
            // Removing the last view resets it but keeps the fixture position, lens opening and blending.
            const view_control& last = view_controls[0];
            fresh.fix_data = last.fix_data;
            fresh.view_fovy = last.view_fovy;
            fresh.view_aspect_ratio = last.view_aspect_ratio;
            fresh.max_plength = last.max_plength;
            auto& calibration = fresh.calib_interface;
            if ((calibration.has_enough_points() && calibration.has_projection_calibration()) ||
                calibration.is_fixture_calibration())
                calibration.set_field_of_view(fresh.view_fovy);
        }
        view_controls.erase(view_controls.begin() + index);
        if (cur_vc >= get_view_control_count())
            cur_vc = get_view_control_count() - 1;
    }
    if (view_controls.empty()) {
        view_controls.push_back(std::move(fresh));
        cur_vc = 0;
    }
}

void projector_animation_key::remove_view_controls_of(int prim_ref_id)
{
    for (size_t i = 0; i < view_controls.size();) {
        if (view_controls[i].prim_ref_id != prim_ref_id) {
            ++i;
            continue;
        }
        view_controls.erase(view_controls.begin() + static_cast<std::ptrdiff_t>(i));
        if (cur_vc >= get_view_control_count())
            cur_vc = get_view_control_count() - 1;
    }
    if (view_controls.empty())
        add_view_control();
}

view_control* projector_animation_key::get_view_control(int index)
{
    return index >= 0 && index < get_view_control_count() ? &view_controls[index] : nullptr;
}

const view_control* projector_animation_key::get_view_control(int index) const
{
    return index >= 0 && index < get_view_control_count() ? &view_controls[index] : nullptr;
}

view_control* projector_animation_key::get_current_view_control()
{
    return get_view_control(cur_vc);
}

const view_control* projector_animation_key::get_current_view_control() const
{
    return get_view_control(cur_vc);
}

view_control* projector_animation_key::find_view_control(int prim_ref_id)
{
    for (auto& view : view_controls)
        if (view.prim_ref_id == prim_ref_id)
            return &view;
    return nullptr;
}

bool projector_animation_key::move_view_control(int index, bool up)
{
    const int count = get_view_control_count();
    if (index < 0 || index >= count || (up ? index == 0 : index == count - 1))
        return false;
    std::swap(view_controls[index], view_controls[up ? index - 1 : index + 1]);
    cur_vc += up ? -1 : 1;
    return true;
}

// --- Fixture presets ---------------------------------------------------------------------------------------

fixture_preset* projector_animation_key::add_fixture_preset()
{
    std::vector<int32_t> ids;
    for (const auto& preset : fixture_presets)
        ids.push_back(preset.id);
    std::sort(ids.begin(), ids.end());
    int32_t candidate = 1;
    for (const int32_t taken : ids) {
        if (taken == candidate)
            ++candidate;
        else if (taken > candidate)
            break;
    }
    fixture_preset preset;
    if (const fixture_preset* current = get_current_fixture_preset())
        preset = *current;
    preset.name = "Preset " + std::to_string(candidate);
    preset.id = candidate;
    fixture_presets.push_back(std::move(preset));
    cur_fd = static_cast<int32_t>(fixture_presets.size()) - 1;
    return get_current_fixture_preset();
}

void projector_animation_key::remove_fixture_preset(int index)
{
    if (index >= 0 && index < get_fixture_preset_count())
        fixture_presets.erase(fixture_presets.begin() + index);
    --cur_fd;
}

fixture_preset* projector_animation_key::get_fixture_preset(int index)
{
    return index >= 0 && index < get_fixture_preset_count() ? &fixture_presets[index] : nullptr;
}

const fixture_preset* projector_animation_key::get_fixture_preset(int index) const
{
    return index >= 0 && index < get_fixture_preset_count() ? &fixture_presets[index] : nullptr;
}

fixture_preset* projector_animation_key::get_current_fixture_preset()
{
    if (fixture_preset* preset = get_fixture_preset(cur_fd))
        return preset;
    view_control* view = get_current_view_control();
    return view ? &view->fix_data : nullptr;
}

const fixture_preset* projector_animation_key::get_current_fixture_preset() const
{
    if (const fixture_preset* preset = get_fixture_preset(cur_fd))
        return preset;
    const view_control* view = get_current_view_control();
    return view ? &view->fix_data : nullptr;
}

bool projector_animation_key::move_fixture_preset(int index, bool up)
{
    const int count = get_fixture_preset_count();
    if (index < 0 || index >= count || (up ? index == 0 : index == count - 1))
        return false;
    std::swap(fixture_presets[index], fixture_presets[up ? index - 1 : index + 1]);
    cur_fd += up ? -1 : 1;
    return true;
}

// --- Visibility --------------------------------------------------------------------------------------------

void projector_animation_key::add_visibility_id(int item_id)
{
    fixture_preset* preset = get_current_fixture_preset();
    if (preset == nullptr || preset->find_item(item_id) != nullptr)
        return;
    preset->items.push_back(visibility_item{item_id, false});
}

void projector_animation_key::remove_visibility_id(int item_id)
{
    fixture_preset* preset = get_current_fixture_preset();
    if (preset == nullptr)
        return;
    auto& items = preset->items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const visibility_item& i) { return i.id == item_id; });
    if (it != items.end())
        items.erase(it);
}

std::vector<int32_t> projector_animation_key::get_fixture_preset_items(bool include_blockers) const
{
    std::vector<int32_t> ids;
    if (const fixture_preset* preset = get_current_fixture_preset()) {
        for (const auto& item : preset->items)
            if (include_blockers || !item.blocker)
                ids.push_back(item.id);
        return ids;
    }
    for (const auto& view : view_controls) {
        const auto view_ids = view.get_visibility_ids(include_blockers);
        ids.insert(ids.end(), view_ids.begin(), view_ids.end());
    }
    return ids;
}

void projector_animation_key::reorder_fixture_preset_items(const std::vector<int32_t>& ids)
{
    fixture_preset* preset = get_current_fixture_preset();
    if (preset == nullptr)
        return;
    std::vector<visibility_item> ordered;
    ordered.reserve(ids.size());
    for (const int32_t wanted : ids)
        if (const visibility_item* item = preset->find_item(wanted))
            ordered.push_back(*item);
    preset->items = std::move(ordered);
}

// --- Fixture -----------------------------------------------------------------------------------------------

void projector_animation_key::set_fixture_id(int32_t id_value)
{
    fix_id = id_value;
    for (auto& view : view_controls)
        view.calib_interface.set_linked_fixture_id(id_value);
}

void projector_animation_key::reset_fixture_pose()
{
    fixture_preset* preset = get_current_fixture_preset();
    view_control* view = get_current_view_control();
    if (preset == nullptr || view == nullptr)
        return;
    preset->pose = matrix3x4::identity();
    view->calib_interface.set_pose(preset->pose);
    view->calib_interface.set_p_err(0.0);
    preset->pee = 0.0;
}

void projector_animation_key::store_fixture_pose(fixture_preset* preset)
{
    if (preset == nullptr)
        preset = get_current_fixture_preset();
    const view_control* view = get_current_view_control();
    if (preset == nullptr || view == nullptr)
        return;
    preset->pose = view->calib_interface.get_pose_transform();
    preset->pee = view->calib_interface.get_p_err();
}

void projector_animation_key::capture_fixture_reference(const view_control& view)
{
    fix_center = view.get_position();
    const auto orientation = view.get_orientation();
    fix_direction = vector3{{-orientation(0, 2), -orientation(1, 2), -orientation(2, 2)}};
    fix_up_vector = vector3{{0.0, 1.0, 0.0}};
    const auto fixtures = calibration_tools::fixture_data_source::instance();
    if (!fixtures) {
        VESK_LOG_ONCE(log_level::warning, "sg.keys",
                      "No DMX fixture service: the fixture reference keeps pan and tilt 0. Start the DMX output "
                      "to capture the fixture's present pan and tilt.");
        fix_pt = vector2{{0.0, 0.0}};
        return;
    }
    fix_pt = vector2{{fixtures->get_fixture_pan(fix_id), fixtures->get_fixture_tilt(fix_id)}};
}

// --- <pak> -------------------------------------------------------------------------------------------------

std::ostream& projector_animation_key::write_xml(std::ostream& out) const
{
    const auto write_blank = [&](const char* tag, auto value) {
        out << '<' << tag << "> ";
        if constexpr (std::is_same_v<decltype(value), double>)
            write_double(out, value);
        else if constexpr (std::is_same_v<decltype(value), bool>)
            out << (value ? 1 : 0);
        else
            out << value;
        out << " </" << tag << ">\n";
    };
    const auto write_vector_blank = [&](const char* tag, const auto& value) {
        out << '<' << tag << "> ";
        write_vector(out, value);
        out << " </" << tag << ">\n";
    };
    out << "<pak>\n";
    write_key_name(out, name);
    write_blank("id", id);
    write_blank("fix_track_mode", fix_track_mode);
    write_blank("fix_screen_id", fix_screen_id);
    write_blank("fix_tel_id", fix_tel_id);
    write_blank("fix_st_enable", fix_st_enable);
    write_blank("fix_target_diameter", fix_target_diameter);
    write_blank("fix_target_vertical_dampening", fix_target_vertical_dampening);
    write_blank("fix_target_min_distance_tracking", fix_target_min_distance_tracking);
    write_blank("fix_fade_input_dimmer", fix_fade_input_dimmer);
    write_blank("fix_flip_fade_angle", fix_flip_fade_angle);
    write_blank("fix_flip_quick_tilt", fix_flip_quick_tilt);
    write_blank("fix_flip_fade_time", fix_flip_fade_time);
    write_blank("fix_flip_ease_in", fix_flip_ease_in);
    write_blank("fix_flip_ease_out", fix_flip_ease_out);
    write_blank("fix_block_in", fix_block_in);
    write_blank("fix_block_out", fix_block_out);
    write_blank("blob_dist", blob_dist);
    write_blank("blob_time", blob_time);
    write_blank("blob_diam", blob_diam);
    write_blank("track_fade", track_fade);
    write_blank("tracker_lost_fade_in", tracker_lost_fade_in);
    write_blank("tracker_lost_fade_out", tracker_lost_fade_out);
    write_blank("fix_id", fix_id);
    write_vector_blank("fix_center", fix_center);
    write_vector_blank("fix_direction", fix_direction);
    write_vector_blank("fix_up_vector", fix_up_vector);
    write_vector_blank("fix_pt", fix_pt);
    write_vector_blank("fix_to", fix_to);
    write_blank("fix_vc", fix_vc);
    write_blank("fix_rt_calib", fix_rt_calib);
    for (const auto& view : view_controls) {
        out << "<vc_iter>\n";
        view.write_xml(out);
        out << "</vc_iter>\n";
    }
    for (const auto& preset : fixture_presets) {
        out << "<fd_iter>\n";
        preset.write_xml(out);
        out << "</fd_iter>\n";
    }
    write_blank("cur_vc", cur_vc);
    write_blank("cur_fd", cur_fd);
    out << " <twister> ";
    twister.write_xml(out);
    out << " </twister>\n";
    out << "</pak>\n";
    return out;
}

std::istream& projector_animation_key::read_xml(std::istream& in)
{
    if (!open_element(in, "<pak>"))
        return in;
    view_controls.clear();
    fixture_presets.clear();

    struct int_field {
        const char* tag;
        const char* closing;
        int32_t projector_animation_key::*field;
    };
    struct double_field {
        const char* tag;
        const char* closing;
        double projector_animation_key::*field;
    };
    struct bool_field {
        const char* tag;
        const char* closing;
        bool projector_animation_key::*field;
    };
    static const int_field ints[] = {
        {"<fix_track_mode>", "</fix_track_mode>", &projector_animation_key::fix_track_mode},
        {"<fix_screen_id>", "</fix_screen_id>", &projector_animation_key::fix_screen_id},
        {"<fix_tel_id>", "</fix_tel_id>", &projector_animation_key::fix_tel_id},
        {"<fix_vc>", "</fix_vc>", &projector_animation_key::fix_vc},
        {"<cur_vc>", "</cur_vc>", &projector_animation_key::cur_vc},
        {"<cur_fd>", "</cur_fd>", &projector_animation_key::cur_fd},
    };
    static const double_field doubles[] = {
        {"<fix_target_diameter>", "</fix_target_diameter>", &projector_animation_key::fix_target_diameter},
        {"<fix_target_vertical_dampening>", "</fix_target_vertical_dampening>",
         &projector_animation_key::fix_target_vertical_dampening},
        {"<fix_target_min_distance_tracking>", "</fix_target_min_distance_tracking>",
         &projector_animation_key::fix_target_min_distance_tracking},
        {"<fix_flip_fade_angle>", "</fix_flip_fade_angle>", &projector_animation_key::fix_flip_fade_angle},
        {"<fix_flip_fade_time>", "</fix_flip_fade_time>", &projector_animation_key::fix_flip_fade_time},
        {"<fix_flip_ease_in>", "</fix_flip_ease_in>", &projector_animation_key::fix_flip_ease_in},
        {"<fix_flip_ease_out>", "</fix_flip_ease_out>", &projector_animation_key::fix_flip_ease_out},
        {"<fix_block_in>", "</fix_block_in>", &projector_animation_key::fix_block_in},
        {"<fix_block_out>", "</fix_block_out>", &projector_animation_key::fix_block_out},
        {"<blob_dist>", "</blob_dist>", &projector_animation_key::blob_dist},
        {"<blob_time>", "</blob_time>", &projector_animation_key::blob_time},
        {"<blob_diam>", "</blob_diam>", &projector_animation_key::blob_diam},
        {"<track_fade>", "</track_fade>", &projector_animation_key::track_fade},
        {"<tracker_lost_fade_in>", "</tracker_lost_fade_in>", &projector_animation_key::tracker_lost_fade_in},
        {"<tracker_lost_fade_out>", "</tracker_lost_fade_out>", &projector_animation_key::tracker_lost_fade_out},
    };
    static const bool_field bools[] = {
        {"<fix_st_enable>", "</fix_st_enable>", &projector_animation_key::fix_st_enable},
        {"<fix_fade_input_dimmer>", "</fix_fade_input_dimmer>", &projector_animation_key::fix_fade_input_dimmer},
        {"<fix_flip_quick_tilt>", "</fix_flip_quick_tilt>", &projector_animation_key::fix_flip_quick_tilt},
        {"<fix_rt_calib>", "</fix_rt_calib>", &projector_animation_key::fix_rt_calib},
    };

    std::string token;
    while (in >> token && token != "</pak>") {
        if (token == "<name>") {
            read_key_name(in, name);
            continue;
        }
        if (token == "<id>") {
            read_int(in, id, "</id>");
            continue;
        }
        bool taken = false;
        for (const auto& f : ints)
            if (token == f.tag) {
                read_int(in, this->*f.field, f.closing);
                taken = true;
                break;
            }
        for (const auto& f : doubles)
            if (!taken && token == f.tag) {
                read_double(in, this->*f.field, f.closing);
                taken = true;
                break;
            }
        for (const auto& f : bools)
            if (!taken && token == f.tag) {
                read_bool(in, this->*f.field, f.closing);
                taken = true;
                break;
            }
        if (taken)
            continue;
        if (token == "<tracker_lost_fade>") {
            // Older files had one fade for both directions.
            double fade = 0.0;
            read_double(in, fade, "</tracker_lost_fade>");
            if (in)
                tracker_lost_fade_in = tracker_lost_fade_out = fade;
        } else if (token == "<fix_id>") {
            int32_t value = fix_id;
            read_int(in, value, "</fix_id>");
            if (in)
                set_fixture_id(value);
        } else if (token == "<fix_center>") {
            read_vector(in, fix_center, "</fix_center>");
        } else if (token == "<fix_direction>") {
            read_vector(in, fix_direction, "</fix_direction>");
        } else if (token == "<fix_up_vector>") {
            read_vector(in, fix_up_vector, "</fix_up_vector>");
        } else if (token == "<fix_pt>") {
            read_vector(in, fix_pt, "</fix_pt>");
        } else if (token == "<fix_to>") {
            read_vector(in, fix_to, "</fix_to>");
        } else if (token == "<vc_iter>") {
            view_control view;
            view.read_xml(in);
            append_view_control(view);
            check_close_tag(in, "</vc_iter>");
        } else if (token == "<fd_iter>" || token == "<fd_iter_v2>") {
            const bool v2 = token == "<fd_iter_v2>";
            add_fixture_preset()->read_xml(in);
            check_close_tag(in, v2 ? "</fd_iter_v2>" : "</fd_iter>");
        } else if (token == "<twister>") {
            twister.read_xml(in);
            check_close_tag(in, "</twister>");
        }
    }
    VESK_ASSERT(token == "</pak>", "closing tag </pak> expected");
    return in;
}

} // namespace vesk::sg
