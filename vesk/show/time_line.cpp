#include "vesk/show/time_line.h"

#include "vesk/show/layer_container_xml.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ui_ids.h"

#include <cmath>
#include <sstream>

namespace vesk::show {

void update_current_region(sub_sequence& target, const timing::time& t)
{
    const int64_t f = t.total_frames();
    const auto& regions = target.regions;
    for (size_t i = 0; i < regions.size(); ++i) {
        const int64_t start = regions[i].start.total_frames();
        if (start > f)
            continue;
        const int64_t end = (regions[i].start + regions[i].duration).total_frames();
        if (f < end) {
            target.current_region_id = regions[i].id;
            return;
        }
        if (f == end) {
            if (i + 1 < regions.size() && regions[i + 1].start.total_frames() == end)
                target.current_region_id = regions[i + 1].id;
            else
                target.current_region_id = regions[i].id;
            return;
        }
    }
}

std::unique_ptr<undo_action> time_line::make_inverse_action(const undo_action&)
{
    thin_call("make_inverse_action");
    return nullptr;
}

void time_line::undo(const undo_action&)
{
    thin_call("undo");
}

void time_line::set_current_time(const timing::time& t)
{
    const bool changed = std::llround(t.microseconds()) != std::llround(current_time.microseconds());
    current_time = t;
    if (!data_)
        return;
    sequence* current = data_->sequences.get_current_sequence();
    if (!current)
        return;
    if (changed)
        if (sub_sequence* master = current->find_sub_sequence_by_screen(-1))
            update_current_region(*master, t);
    if (is_panel_visible())
        thin_call("refresh_time_display");
    if (t >= current->duration && send_event)
        send_event(base_item_id +
                   (current->auto_loop ? ui_ids::time_line_current_time : ui_ids::time_line_pause_control));
}

std::unique_ptr<undo_action> time_line::build_changed_media_action(int32_t sequence_id, const std::vector<int32_t>& ids,
                                                                   const std::string& name)
{
    if (!is_undo_enabled())
        return nullptr;
    auto action = std::make_unique<undo_action>(this, name);
    // What the clips were before the change: the time line's undo puts these texts back.
    auto undo_data = xml_stream::create("modify_containers_action");
    undo_data->add_sub_stream(xml_stream::create("sequence_id", static_cast<int>(sequence_id)));
    sequence* target = data_ ? data_->sequences.find_sequence(sequence_id) : nullptr;
    for (int32_t id : ids) {
        auto entry = xml_stream::create("container_iter");
        entry->add_sub_stream(xml_stream::create("container_id", static_cast<int>(id)));
        if (const auto clip = target ? target->find_container(id) : nullptr) {
            std::ostringstream text;
            write_layer_container(text, *clip);
            entry->add_sub_stream(xml_stream::create("container", text.str()));
        }
        undo_data->add_sub_stream(entry);
    }
    action->set_undo_data(undo_data);
    return action;
}

void time_line::set_play_speed(double speed)
{
    play_speed = speed;
    thin_call("set_play_speed");
}

void time_line::update_layers_w()
{
    thin_call("update_layers_w");
}

void time_line::refresh_clip_properties(type::update_mask)
{
    thin_call("refresh_clip_properties");
}

void time_line::refresh_layer_clips(int32_t)
{
    thin_call("refresh_layer_clips");
}

void time_line::refresh_clip_item(int32_t, bool)
{
    thin_call("refresh_clip_item");
}

void time_line::relayout_toolbar()
{
    thin_call("relayout_toolbar");
}

void time_line::update_toolbar_w(bool)
{
    thin_call("update_toolbar_w");
}

void time_line::refresh_panel()
{
    thin_call("refresh_panel");
}

void time_line::rebuild_clip_menu()
{
    thin_call("rebuild_clip_menu");
}

void time_line::refresh_clip_icons(const std::vector<int32_t>&)
{
    thin_call("refresh_clip_icons");
}

void time_line::set_view_range(double, double)
{
    thin_call("set_view_range");
}

void time_line::open_advanced_search()
{
    thin_call("open_advanced_search");
}

void time_line::handle_search_event(int32_t, int32_t, const std::string&, const std::vector<int32_t>&)
{
    thin_call("handle_search_event");
}

void time_line::containers_callback(int32_t, int32_t, const std::string&)
{
    thin_call("containers_callback");
}

void time_line::set_timeline_option(bool value)
{
    timeline_option = value;
}

void time_line::show_clip_value(int32_t, const std::string&)
{
    thin_call("show_clip_value");
}

void time_line::update()
{
    thin_call("update");
}

bool time_line::is_panel_visible() const
{
    return false;
}

} // namespace vesk::show
