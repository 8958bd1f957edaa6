#include "vesk/show/layer_interface.h"

#include "vesk/media/media_library.h"
#include "vesk/media/media_property_id.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/show/fixture_values.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_interface.h"

namespace vesk::show {

std::unique_ptr<undo_action> layer_interface::make_inverse_action(const undo_action&)
{
    thin_call("make_inverse_action");
    return nullptr;
}

void layer_interface::undo(const undo_action&)
{
    thin_call("undo");
}

void layer_interface::apply_play_speed(double)
{
    thin_call("apply_play_speed");
}

void layer_interface::apply_media_size_default()
{
    if (!data_)
        return;
    sequence* current = data_->sequences.get_current_sequence(true);
    if (!current)
        return;
    sub_sequence* screen = nullptr;
    for (sub_sequence* candidate : current->sub_sequences)
        if (candidate->screen_id == current->current_screen_id)
            screen = candidate;
    if (!screen)
        return;
    const auto selected = screen->get_selected_containers();
    if (selected.size() != 1 || selected.front()->get_clip_type() != clip_type_media)
        return;
    layer_container& clip = *selected.front();
    double size_x = 1.0;
    double size_y = 1.0;
    if (data_->keep_media_resolution) {
        size_x = 0.0;
        size_y = 0.0;
        media::media_system* system = get_media_system();
        const auto resolution = current->get_sub_sequence_resolution(screen->screen_id);
        if (system && resolution.first > 0 && resolution.second > 0) {
            const media::media record = system->get_library().get_media(clip.state.media_name);
            const int property = record.has_property(media::media_property_native_resolution)
                                     ? media::media_property_native_resolution
                                     : media::media_property_resolution;
            const auto size = record.get_vector_property(property);
            const int width = size[0];
            const int height = size[1];
            if (record.has_property(property) && width > 0 && height > 0) {
                size_x = static_cast<double>(width) / resolution.first;
                size_y = static_cast<double>(height) / resolution.second;
            }
        }
    }
    set_clip_default_value(clip, 2, size_x);
    set_clip_default_value(clip, 3, size_y);
}

void layer_interface::update_media_list_w()
{
    thin_call("update_media_list_w");
}

void layer_interface::update_clip_properties_w()
{
    thin_call("update_clip_properties_w");
}

void layer_interface::update_clip_header_w()
{
    thin_call("update_clip_header_w");
}

void layer_interface::update_audio_config_w()
{
    thin_call("update_audio_config_w");
}

void layer_interface::update()
{
    thin_call("update");
}

bool layer_interface::is_panel_visible() const
{
    return false;
}

} // namespace vesk::show
