// One frame of the whole show, in a fixed order, each step inside its named profiler scope: notifications,
// free-run re-synchronisation, pause cues, the current sequence, render to file, a requested layer snapshot,
// the modules' per-frame updates, the colour-correction selection and the free-run positions for the cluster.

#include "vesk/show/show_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/picture/picture.h"
#include "vesk/picture/png_io.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/free_run_clock.h"
#include "vesk/show/sequence.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/clock/date_time.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/video/mp4_media_file_encoder.h"
#include "vesk/video/uncompressed_vci_encoder.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

namespace vesk::show {

namespace {

// A layer's name as one file-name component: separators and characters no file system takes become "_",
// and names made only of dots cannot step out of the folder.
std::string file_name_component(const std::string& name)
{
    std::string component;
    component.reserve(name.size());
    for (const char c : name) {
        const bool bad = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                         c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20;
        component += bad ? '_' : c;
    }
    if (component.find_first_not_of('.') == std::string::npos)
        component = std::string(component.size(), '_');
    return component;
}

std::string two_digits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string snapshot_stamp(const timing::date_time& now)
{
    char year[8];
    std::snprintf(year, sizeof year, "%04d", int(now.year));
    return std::string(year) + two_digits(now.month) + two_digits(now.day) + "_" + two_digits(now.hour) +
           two_digits(now.minute) + two_digits(now.second);
}

// The clips of a sequence in the order the colour-correction selection lists them.
std::string selection_name(const std::vector<std::shared_ptr<layer_container>>& clips)
{
    if (clips.size() >= 2)
        return "Multiple Clips Selected";
    if (clips.empty())
        return {};
    const layer_container& first = *clips.front();
    if (!first.name.empty())
        return first.name;
    if (!first.state.media_name.empty())
        return first.state.media_name;
    return get_default_clip_name(first.get_clip_type());
}

// The layers whose free-run positions the cluster shares, in the order that numbers them: screen by screen,
// a screen's own layers, or for a screen with its own clock the layers of its render copies.
std::vector<layer*> flattened_layers(const sequence& current)
{
    std::vector<layer*> layers;
    for (sub_sequence* sub : current.sub_sequences) {
        if (!sub->own_clock) {
            layers.insert(layers.end(), sub->layers.begin(), sub->layers.end());
            continue;
        }
        const auto proxies = current.screen_proxies.find(sub->screen_id);
        if (proxies == current.screen_proxies.end())
            continue;
        for (sub_sequence* copied : proxies->second->first.sub_sequences)
            layers.insert(layers.end(), copied->layers.begin(), copied->layers.end());
    }
    return layers;
}

bool plays_free(const layer_container& clip, const show_data& data)
{
    return clip.free_run || data.global_free_run;
}

// A preview window's widget: the preview manager's base id + this + the window's index, of the widget type.
constexpr int32_t preview_window_widget_offset = 37;
constexpr int32_t ui_widget_type = 9;

} // namespace

void show_interface::render(bool low_res)
{
    process_media_task_notifications();
    // ("update_ltc": the time line follows incoming LTC once time-code inputs decode it.)
    {
        monitoring::profile_scope scope("receive_free_run_sync");
        receive_free_run_positions();
    }
    {
        monitoring::profile_scope scope("pre_check_pause_cue");
        pre_check_pause_cue();
    }
    sequence_interface& sequences = data_.sequences;
    const timing::time t = controller_.time_line.current_time;
    const bool effective_low_res = low_res && !snapshot_requested;
    bool preview_shown = false;
    if (effective_low_res && ui_item_shown) {
        const auto& previews = controller_.preview_window_manager;
        for (size_t i = 0; i < previews.windows.size(); ++i)
            if (previews.windows[i].preview_mode == 1 &&
                ui_item_shown(previews.base_item_id + preview_window_widget_offset + int32_t(i), ui_widget_type)) {
                preview_shown = true;
                break;
            }
    }
    {
        monitoring::profile_scope scope("sequence_interface().render");
        sequences.render(t, effective_low_res, preview_shown);
    }
    if (sequences.last_update_changed)
        pending_update_mask.set_bit_value(module_time_line, true);

    rendering_interface& rendering = controller_.rendering_interface;
    if (rendering.rendering) {
        const timing::time now(data_.show_clock.get_current_time());
        const int result = rendering.capture_frame(now);
        if (result == 1) {
            type::seek_request request;
            request.time.set_frames(now.total_frames() + 1);
            rendering.call_update_callback_with_data(type::seek, request);
        } else {
            rendering.stop();
            rendering.set_status(result == 0 ? 4 : 0);
        }
        rendering.call_update_callback(type::update_modules);
    }
    if (snapshot_requested) {
        save_current_layer_picture();
        snapshot_requested = false;
    }
    {
        monitoring::profile_scope scope("render_update_interfaces");
        render_update_interfaces();
    }
    {
        monitoring::profile_scope scope("update_color_correction_selected_clips");
        color_correction_interface& cc = color_correction_interface::instance();
        if (cc.get_preview_source() == 0) {
            if (sequence* current = sequences.get_current_sequence(true)) {
                const auto clips = current->get_selected_containers();
                std::vector<int> ids;
                for (const auto& clip : clips)
                    ids.push_back(clip->state.color_correction ? clip->state.color_correction->id : -1);
                cc.set_selection(1, clips.empty() ? nullptr : clips.front()->state.color_correction, ids,
                                 selection_name(clips));
            }
        }
    }
    {
        monitoring::profile_scope scope("send_free_run_sync");
        send_free_run_sync();
    }
}

std::string show_interface::save_current_layer_picture()
{
    sequence_interface& sequences = data_.sequences;
    sequence* current = sequences.find_sequence(sequences.current_sequence_id);
    if (current == nullptr) {
        log_warning << log_module("timeline") << "show_interface::save_current_layer_picture() : invalid sequence"
                    << log_end();
        return {};
    }
    layer* shown = current->get_current_layer();
    if (shown == nullptr)
        return {};
    gl::texture_rectangle* source = &shown->layer_texture();
    const auto clip = shown->current_container();
    if (clip && clip->get_clip_type() == clip_type_base) {
        if (sub_sequence* screen = current->find_sub_sequence_by_screen(current->current_screen_id))
            source = &screen->main_texture;
    }
    if (!source->is_valid())
        return {};

    picture::picture_rgba pixels(source->width(), source->height());
    {
        gl::framebuffer reader(0, true);
        reader.bind();
        reader.attach(*source, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, source->width(), source->height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        reader.unbind();
    }
    // GL gives the bottom row first; the PNG writer puts the picture's last row on top, so the file is
    // upright.
    const std::string folder = directory_manager::instance()->get_directory(uint32_t(render_parameter));
    const std::string file_name =
        "snapshot_" + file_name_component(shown->name) + "_" + snapshot_stamp(timing::date_time::now());
    const std::string path = make_path(folder, file_name, ".png");
    if (!picture::save_png(path, pixels)) {
        log_warning << log_module("timeline") << "The layer snapshot could not be written to " << path
                    << ": check that the project's content folder exists and is writable." << log_end();
        return {};
    }
    // (The media manager view is told of the new file once it has its panel.)
    return path;
}

void show_interface::receive_free_run_positions()
{
    time_engine& clock = data_.show_clock;
    sequence* current = data_.sequences.find_sequence(data_.sequences.current_sequence_id);
    if (current == nullptr)
        return;
    const std::vector<layer*> layers = flattened_layers(*current);
    const int32_t rate = int32_t(timing::get_frame_rate_or_default());
    const double tolerance = data_.freerun_sync_max_frame_offset;
    receive_free_run_sync(clock, int32_t(layers.size()), [&](int32_t index, int64_t value) {
        layer& item = *layers[size_t(index)];
        if (item.is_base_layer()) {
            sub_sequence* holder = current->find_sub_sequence_by_layer(item.id);
            if (holder == nullptr || !holder->own_clock)
                return;
            const int64_t frames = timing::time(holder->clock.get_current_time()).total_frames();
            if (own_clock_needs_resync(frames, value, tolerance)) {
                timing::time target;
                target.set_frames(value);
                time_engine_lock lock(holder->clock.mutex());
                holder->clock.set_current_time(target.microseconds());
            }
            return;
        }
        const auto clip = item.current_container();
        if (!clip || !plays_free(*clip, data_))
            return;
        if (clip->get_clip_type() == clip_type_composition) {
            const int64_t now = int64_t(timing::get_milliseconds64());
            if (composition_needs_resync(now - int64_t(item.free_run_offset_ms), value, tolerance, rate)) {
                log_free_run_resync(resync_kind::free_run_composition);
                item.free_run_offset_ms = double(now - value);
            }
            return;
        }
        player* shown = item.current_player();
        const int64_t frame = shown != nullptr && shown->is_open() ? shown->get_frame(true) : -1;
        if (media_needs_resync(frame, value, tolerance)) {
            log_free_run_resync(resync_kind::free_run_media);
            if (shown != nullptr)
                shown->set_frame(value, true);
        }
    });
}

void show_interface::send_free_run_sync()
{
    time_engine& clock = data_.show_clock;
    if (!clock.is_sync_master())
        return;
    sequence* current = data_.sequences.find_sequence(data_.sequences.current_sequence_id);
    if (current == nullptr)
        return;
    int32_t index = 0;
    {
        for (layer* item : flattened_layers(*current)) {
            const int32_t j = index++;
            bool has_value = false;
            int64_t value = 0;
            if (item->is_base_layer()) {
                sub_sequence* holder = current->find_sub_sequence_by_layer(item->id);
                if (holder != nullptr && holder->own_clock) {
                    value = timing::time(holder->clock.get_current_time()).total_frames();
                    has_value = true;
                }
            } else if (const auto clip = item->current_container(); clip && plays_free(*clip, data_)) {
                if (clip->get_clip_type() != clip_type_composition) {
                    const player* shown = item->current_player();
                    value = shown != nullptr && shown->is_open() ? shown->get_frame(true) : -1;
                } else {
                    value = int64_t(timing::get_milliseconds64()) - int64_t(item->free_run_offset_ms);
                }
                has_value = true;
            }
            if (!has_value)
                continue;
            time_engine_lock lock(clock.mutex());
            if (clock.is_sync_master())
                clock.set_free_run_sync_entry(j, value);
        }
    }
}

// --- Render to file -----------------------------------------------------------------------------------------

const char* rendering_interface::status_text(int32_t index)
{
    static const char* const texts[] = {"Ready ", "Recording ", "Saving ", "Cancelled ", "An error occurred "};
    return index >= 0 && index < 5 ? texts[index] : "";
}

void rendering_interface::set_status(int32_t index)
{
    status_index = index;
}

int rendering_interface::capture_frame(const timing::time& t)
{
    if (sequences == nullptr) {
        stop_writer();
        return 0;
    }
    const int64_t first = render.time_in.total_frames();
    const int64_t last = render.time_out.total_frames();
    const int64_t now = t.total_frames();
    progress = last != first ? double(now - first) / double(last - first) * 100.0 : 0.0;
    sequence* source = sequences->find_sequence(render.sequence_id);
    if (source == nullptr) {
        stop_writer();
        return 0;
    }
    sub_sequence* screen = source->find_sub_sequence(render.sub_sequence_id);
    const bool draw_screen = render.rendering_mode == 0;
    if (draw_screen && (screen == nullptr || !screen->main_texture.is_valid())) {
        stop_writer();
        return 0;
    }
    if (last < now) {
        stop_writer();
        return 2;
    }
    const auto width = static_cast<int32_t>(render.output_width);
    const auto height = static_cast<int32_t>(render.output_height);
    if ((render.output_video_format == 1 && !vci_) || (render.output_video_format == 2 && !mp4_) ||
        (render.output_video_format != 1 && render.output_video_format != 2) || width <= 0 || height <= 0) {
        stop_writer();
        return 0;
    }

    const int32_t internal_format = render.alpha ? GL_RGBA8 : GL_RGB8;
    if (!target_buffer_ || target_buffer_->samples() != render.msaa || target_texture_.width() != width ||
        target_texture_.height() != height || !target_texture_.is_valid() ||
        target_texture_.get_internal_format() != internal_format) {
        target_buffer_ = std::make_unique<gl::framebuffer>(render.msaa, true);
        target_texture_.put_data(width, height, nullptr, render.alpha ? GL_RGBA : GL_RGB, internal_format,
                                 GL_UNSIGNED_BYTE);
    }
    gl::framebuffer& target = *target_buffer_;
    target.bind();
    target.attach(target_texture_, 0);
    target.push_viewport(0, 0, width, height);
    // White where the picture does not reach; cleared inside the job's target, never the main view's.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!draw_screen || screen == nullptr) {
        const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
        glEnable(GL_DEPTH_TEST);
        target.attach_depth_buffer();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The scene editor's view render is not part of this build: the frame stays the cleared white.
        VESK_LOG_ONCE(log_level::warning, "show",
                      "Render to file: the 3D scene view cannot be rendered in this build; frames of rendering "
                      "modes other than 0 stay white. Use rendering mode 0 to record a screen.");
        target.detach_depth_buffer();
        if (!depth_was_on)
            glDisable(GL_DEPTH_TEST);
    } else {
        const GLboolean blend_was_on = glIsEnabled(GL_BLEND);
        if (render.alpha) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        } else {
            glDisable(GL_BLEND);
        }
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl::engine::instance()->push_ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        screen->main_texture.draw(0.0f, 0.0f, float(screen->main_texture.width()), float(screen->main_texture.height()),
                                  false);
        gl::engine::instance()->pop_ortho();
        if (blend_was_on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    target.resolve();
    const size_t row = size_t(width) * 3;
    read_back_.resize(row * size_t(height)); // glReadPixels fills every byte
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, read_back_.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    target.pop_viewport();
    target.unbind();

    // GL rows run bottom up; both writers take the top row first.
    if (render.output_video_format == 1) {
        upright_.resize(read_back_.size());
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(read_back_.data() + size_t(height - 1 - y) * row, row, upright_.data() + size_t(y) * row);
        if (!vci_ || !vci_->is_open()) {
            stop_writer();
            return 0;
        }
        if (!vci_->write_frame(width, height, upright_.data(), 0, false)) {
            log_error << log_module("show") << "Render to file: frame " << frame_count << " could not be written to \""
                      << render.file_name << "\"; the job stops. Check that its folder exists and has room."
                      << log_end();
            stop_writer();
            return 0;
        }
    } else {
        // The MP4 encoder takes four bytes a pixel (B, G, R, unused).
        upright_.assign(size_t(width) * size_t(height) * 4, 255);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* from = read_back_.data() + size_t(height - 1 - y) * row;
            uint8_t* to = upright_.data() + size_t(y) * size_t(width) * 4;
            for (int32_t x = 0; x < width; ++x)
                std::copy_n(from + size_t(x) * 3, 3, to + size_t(x) * 4);
        }
        if (!mp4_->encode_frame(upright_.data(), uint32_t(width), uint32_t(height))) {
            // The encoder has logged why; the file keeps the frames before this one.
            stop_writer();
            return 0;
        }
    }
    ++frame_count;
    return 1;
}

} // namespace vesk::show
