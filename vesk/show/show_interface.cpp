#include "vesk/show/show_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/undo_manager.h"
#include "vesk/media/media_library.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/media/media_task.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/control_type_factory.h"
#include "vesk/show/dmx_manager.h"
#include "vesk/show/fixture_values.h"
#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/show_outside_services.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/show/state_xml.h"
#include "vesk/show/time_code_data.h"
#include "vesk/threading/action_queue.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace vesk::show {

std::function<void()> time_code_play_callback;
std::function<void()> time_code_pause_callback;

namespace {

constexpr int32_t show_menu_timeline_jump_fix = 73;
constexpr int64_t show_sync_guard_ms = 5000;
constexpr const char* show_interface_source = "vesk/show/show_interface";

std::atomic<media::media_system*> show_media_system{nullptr};

// A named stopwatch that ends as soon as it starts: its line says the object is going.
void show_stopwatch_line(const char* name)
{
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s duration : %g sec\n", name, elapsed.count());
}

std::string show_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

template <class F>
void show_for_each_clip(const sequence& target, F&& visit)
{
    for (sub_sequence* sub : target.sub_sequences)
        for (layer* row : sub->layers)
            for (const auto& clip : row->containers)
                if (clip)
                    visit(*sub, *row, *clip);
}

bool show_is_audio_media(media::media_system* system, const std::string& name)
{
    if (!system || !system->get_library().contains(name))
        return false;
    return system->get_library().get_media(name).get_media_type() == media::media_category_audio;
}

} // namespace

const std::vector<int32_t>& get_creatable_clip_types()
{
    static const std::vector<int32_t> types = {0, 1, 3, 19, 15, 9, 5, 12, 13, 20, 21};
    return types;
}

bool is_creatable_clip_type(int32_t type)
{
    static const std::array<bool, clip_type_count> creatable = [] {
        std::array<bool, clip_type_count> set{};
        for (int32_t t : get_creatable_clip_types())
            set[static_cast<size_t>(t)] = true;
        return set;
    }();
    return type >= 0 && type < clip_type_count && creatable[static_cast<size_t>(type)];
}

media::media_system* get_media_system()
{
    return show_media_system.load();
}

bool contains_all_words(const std::string& name, const std::string& text)
{
    const std::string lower_name = show_lower(name);
    std::istringstream words(show_lower(text));
    std::string word;
    while (words >> word)
        if (lower_name.find(word) == std::string::npos)
            return false;
    return true;
}

void set_container_media_name(sub_sequence& target, int32_t container_id, const std::string& name, bool reset_duration)
{
    const auto clip = target.find_container(container_id);
    if (!clip || clip->get_clip_type() == clip_type_base)
        return;
    container_state& state = clip->state;
    const int32_t type = clip->get_clip_type();
    if (type == clip_type_media) {
        state.media_name = name;
        if (!state.lock_in_point)
            state.offset_start = timing::time();
        if (media::media_system* system = get_media_system()) {
            const media::media record = system->get_library().get_media(name);
            const std::string extension = record.get_extension();
            if (extension != ".vci")
                state.file_extension = extension;
            if (!state.lock_out_point)
                state.offset_end = record.get_duration();
        }
        if (reset_duration) {
            if (state.offset_end.total_frames() <= 1 && target.data)
                clip->duration = target.data->clip_show_time;
            else
                clip->duration.set_frames(state.offset_end.total_frames());
        }
        return;
    }
    if (type == clip_type_cue || type == clip_type_input_device || type == clip_type_proxy ||
        type == clip_type_fx_graph || type == clip_type_shadow_session) {
        state.media_name = name;
        return;
    }
    assert_check(false, "false", "vesk/show/sub_sequence_impl", __LINE__,
                 "sub_sequence::set_container_media_name :trying to change media name of a none media file clip");
}

show_interface::show_interface() : single_thread_observer("MEDIA_TASK_MANAGER")
{
    data_.time_codes = std::make_shared<type::time_code_data>();
    data_.sequences.time_codes = data_.time_codes;

    const show_controller_module::update_callback callback = [this](type::show_update_event& event) {
        on_update(event);
    };
    for (show_controller_module* module : controller_.wiring_order())
        module->update_callback_func_ = callback;
    for (show_controller_module* module : controller_.wiring_order())
        module->set_show_data(&data_);
    controller_.layer_interface.preview_windows = &controller_.preview_window_manager;
    controller_.time_line.keyframes = &controller_.keyframe_editor;

    time_code_play_callback = [this] {
        if (ui_event_sender_)
            ui_event_sender_(base_item_id + ui_ids::time_line_play, 3, "Play");
    };
    time_code_pause_callback = [this] {
        if (ui_event_sender_)
            ui_event_sender_(base_item_id + ui_ids::time_line_pause, 3, "Pause");
    };
    // The colour correction's panel reports through the show like a module.
    color_correction_interface::instance().set_show_callback([this](const type::show_update_event& event) {
        type::show_update_event copy = event;
        on_update(copy);
    });
    register_dmx_control_types();
}

show_interface::~show_interface()
{
    show_stopwatch_line("~show_interface()");
    media_signal_token_.reset();
    time_code_play_callback = nullptr;
    time_code_pause_callback = nullptr;
    color_correction_interface::instance().set_show_callback(nullptr);
}

// --- Module events and refreshes --------------------------------------------------------------------------

void show_interface::request_module_update(unsigned bit)
{
    // clang-format off
    if (!assert_check(bit < (int)sizeof( uint32_t ) * 8, "bit < (int)sizeof( type ) * 8", "vesk/bit_field",
                      __LINE__, "bit_field::set_bit_value : invalid bit index"))
        return;
    // clang-format on
    pending_update_mask.set_bit_value(static_cast<uint8_t>(bit), true);
}

void show_interface::request_full_update()
{
    pending_update_mask.word = 0xFFFFFFFFu;
}

void show_interface::update_vglui_interface()
{
    show_controller& c = controller_;
    // The media views learn here whether the "File Manager" is visible; they come with the media manager.
    const type::update_mask mask = pending_update_mask;
    if (mask.get_bit_value(module_rendering_interface))
        c.rendering_interface.refresh_panel();
    if (mask.get_bit_value(module_time_line))
        c.time_line.update_toolbar_w(true);
    if (mask.get_bit_value(module_time_code_interface))
        c.time_code_interface.update_vglui();
    if (mask.get_bit_value(module_keyframe_editor))
        c.keyframe_editor.update_vglui_interface();
    if (mask.get_bit_value(module_layer_interface)) {
        if (c.layer_interface.has_clip_panel) {
            c.layer_interface.update_clip_properties_w();
            c.layer_interface.update_clip_header_w();
        }
        c.layer_interface.update_audio_config_w();
    }
    if (mask.get_bit_value(module_preview_window_manager))
        c.preview_window_manager.update_vglui_interface();
    if (mask.get_bit_value(module_fx_graph_interface))
        c.fx_graph_interface.refresh_panels();
    pending_update_mask.word = 0;
}

void show_interface::render_update_interfaces()
{
    show_controller& c = controller_;
    c.time_line.update();
    c.rendering_interface.update();
    c.time_code_interface.render_ltc();
    c.preview_window_manager.update_vglui_interface();
    c.time_code_interface.update_vglui();
    c.keyframe_editor.update_vglui_interface();
    if (c.layer_interface.is_panel_visible())
        c.layer_interface.update();
    c.fx_graph_interface.update();
}

void show_interface::on_update(type::show_update_event& event)
{
    show_controller& c = controller_;
    void* d = event.data;
    switch (event.kind) {
    case type::update_modules: pending_update_mask.word |= event.mask.word; break;
    case type::seek: {
        if (!d)
            break;
        const auto& request = *static_cast<type::seek_request*>(d);
        if (!request.composition)
            set_current_time(request.time, request.reference, request.force);
        else
            seek_composition(request);
        break;
    }
    case type::set_speed: {
        if (!d)
            break;
        const double speed = *static_cast<double*>(d);
        data_.show_clock.set_speed(speed);
        c.time_line.set_play_speed(speed);
        c.layer_interface.apply_play_speed(speed);
        break;
    }
    case type::refresh_media_list: c.layer_interface.update_media_list_w(); break;
    case type::refresh_clips:
        if (!d) {
            c.time_line.update_layers_w();
            type::update_mask mask;
            mask.set_bit_value(module_layer_interface, true);
            c.time_line.refresh_clip_properties(mask);
        } else {
            const auto& request = *static_cast<type::refresh_clips_request*>(d);
            c.time_line.refresh_layer_clips(request.layer_id);
            if (c.time_line.get_show_data())
                for (int32_t id : request.container_ids)
                    c.time_line.refresh_clip_item(id, data_.sequences.follow_composition);
        }
        break;
    case type::relayout_panel:
        if (event.mask.get_bit_value(module_time_line))
            c.time_line.relayout_toolbar();
        else if (event.mask.get_bit_value(module_preview_window_manager))
            c.preview_window_manager.relayout();
        break;
    case type::apply_media_clip_defaults:
        if (d)
            apply_media_clip_defaults(*static_cast<int32_t*>(d));
        break;
    case type::send_text_to_module:
        if (!d)
            break;
        if (event.mask.get_bit_value(module_time_line)) {
            const auto& text = *static_cast<type::module_text*>(d);
            c.time_line.containers_callback(13, c.time_line.base_item_id + ui_ids::time_line_widget, text.name);
            c.time_line.refresh_panel();
        } else if (event.mask.get_bit_value(module_preview_window_manager)) {
            const auto& text = *static_cast<type::module_text*>(d);
            if (text.id >= 0)
                c.preview_window_manager.set_source_index(text.id);
        }
        break;
    case type::get_used_fx_graphs:
        if (d)
            get_used_object_ids(*static_cast<std::set<int32_t>*>(d), clip_type_fx_graph);
        break;
    case type::find_in_timeline:
        if (d) {
            const auto& request = *static_cast<type::timeline_find_request*>(d);
            find_in_timeline(request.name, request.kind, request.id);
        }
        break;
    case type::set_preview_option:
        if (d && event.mask.get_bit_value(module_preview_window_manager))
            c.preview_window_manager.preview_option = *static_cast<bool*>(d);
        break;
    case type::search_objects:
        if (d)
            search_objects(*static_cast<type::object_search_request*>(d));
        break;
    case type::set_view_range:
        if (d)
            set_view_range(*static_cast<type::view_range*>(d));
        break;
    case type::find_in_editor:
        if (d)
            find_in_editor(event);
        break;
    case type::refresh_clip_menu: c.time_line.rebuild_clip_menu(); break;
    case type::refresh_clip_icons:
        if (d && data_.are_clip_icons_enabled)
            c.time_line.refresh_clip_icons(*static_cast<std::vector<int32_t>*>(d));
        break;
    case type::identify_drag_source:
        if (d)
            identify_drag_source(*static_cast<type::drag_source_request*>(d));
        break;
    case type::apply_audio_volume_default:
        if (d)
            apply_audio_volume_default(*static_cast<int32_t*>(d));
        break;
    case type::select_scene_object:
        VESK_LOG_ONCE(log_level::warning, "show.services",
                      "Scene editor not available: a scene object cannot be selected from the show until the "
                      "scene editor is installed.");
        break;
    case type::refresh_layers: {
        type::update_mask files;
        files.set_bit_value(module_media_file_interface, true);
        c.time_line.call_update_callback_with_mask(type::update_modules, files);
        type::update_mask clips;
        clips.set_bit_value(module_layer_interface, true);
        c.time_line.call_update_callback_with_mask(type::update_modules, clips);
        c.time_line.refresh_panel();
        c.time_line.update_toolbar_w(false);
        c.time_line.update_layers_w();
        break;
    }
    case type::set_timeline_option:
        if (d)
            c.time_line.set_timeline_option(*static_cast<bool*>(d));
        break;
    case type::show_clip_range_length: show_clip_value(true); break;
    case type::show_clip_speed: show_clip_value(false); break;
    default: break; // 0, 5, negative and past 24: nothing
    }
}

int64_t composition_seek_ms(const layer_container& clip, const sequence& composition, const timing::time& t)
{
    const double s = clip.speed;
    const int64_t time_ms = t.milliseconds();
    const int64_t in_ms = clip.state.offset_start.milliseconds();
    const int64_t out_ms = clip.state.offset_end.milliseconds();
    int64_t d = 0;
    if (s < 0.0)
        d = (out_ms != in_ms ? out_ms : composition.duration.milliseconds()) - time_ms;
    else
        d = time_ms - in_ms;
    if (d < 0)
        d = in_ms;
    if (s != 0.0)
        d = static_cast<int64_t>(static_cast<double>(d) / std::fabs(s));
    return d;
}

void show_interface::seek_composition(const type::seek_request& request)
{
    sequence* current = data_.sequences.get_current_sequence();
    if (!current)
        return;
    const auto clip = current->get_single_selected_container();
    if (!clip || clip->get_clip_type() != clip_type_composition)
        return;
    const sequence* composition = data_.sequences.find_sequence(clip->state.composition.id);
    if (!composition)
        return;
    const int64_t d = composition_seek_ms(*clip, *composition, request.time);
    for (sub_sequence* sub : current->sub_sequences)
        if (layer* row = sub->find_layer_of_container(clip->id)) {
            // The layer's free-run position is now - offset (free_run_clock): it reads d from here on.
            row->free_run_offset_ms = static_cast<double>(static_cast<int64_t>(timing::get_milliseconds64()) - d);
            return;
        }
}

void show_interface::search_objects(type::object_search_request& request)
{
    if (!request.result)
        return;
    auto& result = *request.result;
    const auto visit = [&](int32_t kind, auto&& find) {
        if (request.kind != kind && request.kind != -1)
            return;
        if (result.count(kind) != 0)
            return;
        result[kind] = find();
    };
    visit(clip_type_fx_graph, [&] { return find_fx_graph_ids(request.text); });
    visit(clip_type_cue, [&] { return find_cues(request.text); });
    visit(clip_type_input_device, [&] { return find_input_devices(request.text); });
    visit(clip_type_shadow_session, [&] { return find_shadow_sessions(request.text); });
    visit(clip_type_virtual_projector, [&] { return find_scene_objects(request.text); });
    visit(clip_type_composition, [&] {
        std::vector<int32_t> ids;
        for (sequence* each : data_.sequences.sequences)
            if (each && each->is_composition && contains_all_words(each->name, request.text))
                ids.push_back(each->id);
        return ids;
    });
    visit(clip_type_proxy, [&] {
        std::vector<int32_t> ids;
        for (sequence* each : data_.sequences.sequences)
            if (each)
                for (layer* row : each->get_layers())
                    if (contains_all_words(row->name, request.text))
                        ids.push_back(row->id);
        return ids;
    });
}

void show_interface::set_view_range(const type::view_range& range)
{
    controller_.time_line.set_view_range(range.time_min, range.time_max);
    controller_.keyframe_editor.set_view_range(range.time_min, range.time_max, range.second_min, range.second_max,
                                               range.lock);
}

void show_interface::find_in_editor(const type::show_update_event& event)
{
    const auto& request = *static_cast<type::object_find_request*>(event.data);
    const type::update_mask& mask = event.mask;
    if (mask.get_bit_value(clip_type_media)) {
        if (get_media_system() && request.flag && controller_.media_file_interface.has_panel)
            controller_.media_file_interface.set_panel_visible(true);
    } else if (mask.get_bit_value(clip_type_fx_graph)) {
        controller_.fx_graph_interface.show_graph(request.id, request.flag);
    } else if (mask.get_bit_value(clip_type_cue) || mask.get_bit_value(clip_type_input_device) ||
               mask.get_bit_value(clip_type_virtual_projector) || mask.get_bit_value(clip_type_base)) {
        VESK_LOG_ONCE(log_level::warning, "show.services",
                      "Editor not available: the cue editor, the input devices and the scene editor cannot show "
                      "an object until they are installed.");
    }
}

void show_interface::identify_drag_source(type::drag_source_request& request)
{
    if (!request.result)
        return;
    if (request.item_id == controller_.fx_graph_interface.base_item_id + ui_ids::fx_graph_list)
        *request.result = clip_type_fx_graph;
}

void show_interface::show_clip_value(bool range_length)
{
    sequence* current = data_.sequences.get_current_sequence();
    if (!current)
        return;
    const auto clip = current->get_single_selected_container();
    if (!clip)
        return;
    std::string text;
    if (range_length) {
        text = std::to_string((clip->state.offset_end - clip->state.offset_start).total_frames());
    } else {
        double speed = 1.0;
        get_clip_default_value(*clip, 15, speed);
        std::ostringstream out;
        out << speed;
        text = out.str();
    }
    controller_.time_line.show_clip_value(clip->id, text);
}

// --- Show operations ------------------------------------------------------------------------------------

void show_interface::set_media_system(media::media_system* system)
{
    show_media_system.store(system);
    media_signal_token_.reset();
    if (!system)
        return;
    media_signal_token_ = system->get_library().media_changed_signal().connect(
        [this](const std::string&) { action_queue::instance()->invoke_sync([this] { reload_changed_media(); }); });
    system->get_library().set_name_callback(media::media_library::name_callback_media, [this](const std::string& name) {
        find_in_timeline(name, is_creatable_clip_type(1) ? 1 : -1, -1);
    });
}

void show_interface::reload_changed_media()
{
    media::media_system* system = get_media_system();
    sequence* current = data_.sequences.get_current_sequence();
    if (!system || !current)
        return;
    const auto close_listed = [&](sequence& target) {
        for (layer* row : target.get_layers())
            for (size_t i = 0; i < 2; ++i) {
                player* p = row->players[i].get();
                if (!p || !p->is_open())
                    continue;
                const std::string file = p->get_file_name();
                const std::string name =
                    file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
                if (system->get_library().contains(name))
                    p->close();
            }
    };
    close_listed(*current);
    for (const auto& clip : current->get_containers())
        if (clip->get_clip_type() == clip_type_composition)
            if (sequence* composition = data_.sequences.find_sequence(clip->state.composition.id))
                close_listed(*composition);
}

void show_interface::apply_media_clip_defaults(int32_t container_id)
{
    sequence* current = data_.sequences.get_current_sequence();
    if (!current)
        return;
    const auto clip = current->find_container(container_id);
    if (!clip || clip->get_clip_type() != clip_type_media)
        return;
    set_clip_default_value(*clip, 18, data_.default_media_play_mode);
    controller_.layer_interface.apply_media_size_default();
    if (show_is_audio_media(get_media_system(), clip->state.media_name))
        set_clip_default_value(*clip, 14, data_.default_media_volume);
}

void show_interface::apply_audio_volume_default(int32_t container_id)
{
    sequence* current = data_.sequences.get_current_sequence();
    if (!current)
        return;
    const auto clip = current->find_container(container_id);
    if (!clip || clip->get_clip_type() != clip_type_media)
        return;
    if (show_is_audio_media(get_media_system(), clip->state.media_name))
        set_clip_default_value(*clip, 14, data_.default_media_volume);
}

void show_interface::get_used_object_ids(std::set<int32_t>& ids, int32_t clip_type) const
{
    const std::vector<sequence*> copy = data_.sequences.sequences;
    for (const sequence* each : copy) {
        if (!each)
            continue;
        show_for_each_clip(*each, [&](const sub_sequence&, const layer&, const layer_container& clip) {
            if (clip.get_clip_type() != clip_type)
                return;
            if (clip_type == clip_type_cue)
                ids.insert(clip.state.cue_id);
            else if (clip_type == clip_type_fx_graph)
                ids.insert(clip.state.fx_graph_source.graph_id);
        });
    }
    if (clip_type == clip_type_cue)
        for (int32_t id : get_graph_cue_ids())
            ids.insert(id);
}

void show_interface::update_used_media_names()
{
    std::set<std::string> names;
    for (const sequence* each : data_.sequences.sequences) {
        if (!each)
            continue;
        show_for_each_clip(*each, [&](const sub_sequence&, const layer&, const layer_container& clip) {
            if (clip.get_clip_type() == clip_type_media && !clip.state.media_name.empty())
                names.insert(clip.state.media_name);
        });
    }
    for (const std::string& name : get_graph_media_names())
        names.insert(name);
    std::lock_guard lock(mutex_);
    used_media_names_.swap(names);
}

bool show_interface::is_media_used(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return used_media_names_.count(name) != 0;
}

std::set<std::string> show_interface::get_used_media_names() const
{
    std::lock_guard lock(mutex_);
    return used_media_names_;
}

void show_interface::find_in_timeline(const std::string& name, int32_t kind, int32_t id)
{
    time_line& line = controller_.time_line;
    line.open_advanced_search();
    line.handle_search_event(line.base_item_id + ui_ids::advanced_search_clip_type, kind, std::string(), {});
    line.handle_search_event(line.base_item_id + ui_ids::advanced_search_field, 0, name, {id});
}

void show_interface::register_dmx_control_types()
{
    control_type_factory& factory = dmx_manager::instance().get_control_type_factory();
    const keyframe_parameter_table& table = keyframe_parameter_table::instance();
    media_category_key_ = factory.register_category("Media");
    static const std::vector<std::pair<const char*, std::vector<int32_t>>> groups = {
        {"Selection", {147, 148}},
        {"Properties", {4, 5, 9, 149, 150, 11, 14, 15, 18}},
        {"Edit", {151, 152, 153, 154, 155, 156, 157, 158}},
        {"Geometry", {0, 1, 2, 3, 123, 142, 143}},
        {"Color Correction", {126, 127, 128, 129, 130, 131, 132, 133}},
        {"Cropping", {134, 135, 136, 137, 138, 139, 140, 141}},
    };
    static const std::set<int32_t> one_byte = {4, 9, 10, 11, 18, 141, 146, 147, 148, 150};
    const auto existing = factory.get_control_types(media_category_key_);
    const auto present = [&](int32_t id) {
        return std::any_of(existing.begin(), existing.end(), [&](const control_type& t) { return t.id == id; });
    };
    for (const auto& [group, ids] : groups)
        for (int32_t id : ids) {
            const keyframe_parameter_descriptor* info = table.find(id);
            if (!info || present(id))
                continue;
            control_type t;
            t.name = info->name;
            t.value.depth = one_byte.count(id) != 0 ? 1 : 2;
            t.value.value = info->default_value;
            t.value.min_value = info->min;
            t.value.max_value = info->max;
            t.key = media_category_key_;
            t.id = id;
            t.cn = group;
            factory.add_control_type(t);
        }
    for (int32_t n = 1; n <= 16; ++n) {
        if (present(158 + n))
            continue;
        control_type t;
        t.name = "FX Parameter " + std::to_string(n);
        t.value.depth = 2;
        t.value.max_value = 1.0;
        t.key = media_category_key_;
        t.id = 158 + n;
        t.cn = "FX";
        factory.add_control_type(t);
    }
    timeline_category_key_ = factory.register_category("Timeline");
    const auto& timeline_types = factory.get_control_types(timeline_category_key_);
    if (timeline_types.empty()) {
        control_type strobe;
        strobe.name = "time strobe";
        strobe.value.depth = 2;
        strobe.value.min_value = -5.0;
        strobe.value.max_value = 5.0;
        strobe.key = timeline_category_key_;
        strobe.id = 0;
        strobe.cn = "Time Control";
        factory.add_control_type(strobe);
        control_type region;
        region.name = "region index";
        region.value.depth = 1;
        region.value.max_value = 255.0;
        region.key = timeline_category_key_;
        region.id = 2;
        region.cn = "Time Control";
        factory.add_control_type(region);
    }
}

// --- Show time --------------------------------------------------------------------------------------------

void show_interface::set_last_sync_receive_source(std::function<int64_t()> source)
{
    last_sync_receive_ms_ = std::move(source);
}

void show_interface::set_current_time(const timing::time& t, int64_t timestamp_ms, bool check_sync)
{
    time_engine& clock = data_.show_clock;
    if (check_sync || config_singleton::get_menu_setting(show_menu_timeline_jump_fix)) {
        // A follower's show time is set by the master only, while the master is heard.
        const int64_t heard = last_sync_receive_ms_ ? last_sync_receive_ms_() : 0;
        if (!clock.is_sync_master() && heard > 0 && timing::get_time_ms() - heard <= show_sync_guard_ms)
            return;
    }
    const timing::time one_ms(1000.0);
    if (last_processed_time.milliseconds() > t.milliseconds())
        last_processed_time = t - one_ms;
    clock.set_current_time_at(t.microseconds(), timestamp_ms);
    const timing::time c(clock.get_current_time());
    controller_.time_line.set_current_time(c);
    time_code_interface& codes = controller_.time_code_interface;
    for (size_t i = 0; i < codes.outputs.size(); ++i)
        if (codes.outputs[i].enabled)
            codes.update_output(c, i);
    module_time = c;
    if (last_processed_time.milliseconds() > c.milliseconds())
        last_processed_time = c - one_ms;
}

void show_interface::update_current_time()
{
    const timing::time c(data_.show_clock.get_current_time());
    controller_.time_line.set_current_time(c);
    time_code_interface& codes = controller_.time_code_interface;
    for (size_t i = 0; i < codes.outputs.size(); ++i)
        if (codes.outputs[i].enabled)
            codes.update_output(c, i);
    module_time = c;
    if (codes.current_time.milliseconds() > c.milliseconds())
        codes.current_time = c - timing::time(1000.0);
}

void show_interface::pre_check_pause_cue()
{
    const timing::time c(data_.show_clock.get_current_time());
    timing::time pause_time;
    bool pause = false;
    sequence* current = data_.sequences.get_current_sequence();
    if (current) {
        std::lock_guard lock(mutex_);
        for (sub_sequence* sub : current->sub_sequences) {
            const timing::time t = sub->own_clock ? timing::time(sub->clock.get_current_time()) : c;
            for (layer* row : sub->layers) {
                if (!row->visible || row->is_base_layer())
                    continue;
                const auto clip = row->get_container_at(t);
                if (!clip || clip->get_clip_type() != clip_type_cue)
                    continue;
                int64_t delay = 0;
                if (!sub->own_clock && last_processed_time < clip->start) {
                    if (find_cue_action(clip->state.cue_id, base_item_id + ui_ids::time_line_pause_control, delay) &&
                        delay == 0) {
                        pause = true;
                        pause_time = clip->start;
                    }
                } else {
                    const auto it = cue_clip_times_.find(sub->screen_id);
                    const timing::time recorded = it == cue_clip_times_.end() ? timing::time() : it->second;
                    if (recorded < clip->start &&
                        find_cue_action(clip->state.cue_id, base_item_id + ui_ids::time_line_pause, delay) &&
                        delay == 0) {
                        sub->clock.pause();
                        sub->clock.set_current_time_at(clip->start.microseconds(), 0);
                    }
                }
            }
            if (sub->own_clock)
                cue_clip_times_[sub->screen_id] = timing::time(sub->clock.get_current_time());
        }
    }
    if (pause) {
        data_.show_clock.pause();
        controller_.time_line.set_play_speed(0.0);
        controller_.layer_interface.apply_play_speed(0.0);
        set_current_time(pause_time, 0, false);
    }
    last_processed_time = c;
}

// --- Media tasks ------------------------------------------------------------------------------------------

void show_interface::handle_notification(observable*, std::shared_ptr<base_notification> notification)
{
    if (!notification || notification->get_type() != media::media_task_notification::type_name)
        return;
    const auto held = notification;
    const auto& task_note = static_cast<const media::media_task_notification&>(*held);
    if (task_note.kind != media::media_task_notification::kind_finished || !task_note.task)
        return;
    media::media_task& task = *task_note.task;
    const int32_t type_id = task.get_type_id();
    if (type_id == media::media_task_type_refresh_library || type_id == media::media_task_type_select_playlist) {
        media::media_system* system = get_media_system();
        if (type_id == media::media_task_type_select_playlist) {
            std::string name;
            {
                std::lock_guard lock(task.get_mutex());
                name = static_cast<media::media_task_select_playlist&>(task).playlist_name_;
            }
            if (name != "Used" && name != "Unused")
                return;
        } else {
            if (!system)
                return;
            const std::string selected = system->get_library().get_current_playlist();
            if (selected != "Used" && selected != "Unused")
                return;
        }
        update_used_media_names();
        if (system) {
            system->get_library().set_current_filter(system->get_library().get_current_playlist());
            system->update_modules();
        }
        return;
    }
    if (type_id != media::media_task_type_select_medias)
        return;
    auto& select = static_cast<media::media_task_select_medias&>(task);
    std::set<std::string> names;
    {
        std::lock_guard lock(select.get_mutex());
        if (!select.double_click_selection_)
            return;
        names = select.media_names_;
    }
    if (names.size() != 1)
        return;
    apply_changed_media(*names.begin());
}

void show_interface::apply_changed_media(const std::string& media_name)
{
    sequence* current = data_.sequences.get_current_sequence(true);
    if (!current)
        return;
    const auto selected = current->get_selected_containers();
    // Validation first: a media of another category changes no clip, so it records no undo step either.
    const int category = media::media::get_category_of_file_type(media_name);
    if (category != media::media_category_image && category != media::media_category_video &&
        category != media::media_category_audio)
        return;
    const bool any_changes = std::any_of(selected.begin(), selected.end(), [](const auto& clip) {
        return clip && clip->get_clip_type() != clip_type_base;
    });
    if (!any_changes)
        return;
    // The step is taken before the clips change, so that undoing it brings back what they were.
    if (auto action = controller_.time_line.build_changed_media_action(
            current->id, current->get_selected_container_ids(), "Changed Media"))
        undo_manager::instance()->push_action(std::move(action));
    for (const auto& clip : selected) {
        if (!clip || clip->get_clip_type() == clip_type_base)
            continue;
        if (clip->get_clip_type() != clip_type_media) {
            const clip_color& color = data_.default_clip_colors[clip_type_media];
            clip->state.clip_color = color;
        }
        const bool had_media = !clip->state.media_name.empty();
        current->set_container_type(clip->id, clip_type_media);
        for (sub_sequence* sub : current->sub_sequences)
            set_container_media_name(*sub, clip->id, media_name, false);
        if (had_media)
            apply_audio_volume_default(clip->id);
        else
            apply_media_clip_defaults(clip->id);
    }
    request_module_update(module_time_line);
    request_module_update(module_layer_interface);
    request_module_update(module_media_file_interface);
}

// --- Show XML -------------------------------------------------------------------------------------------

void show_interface::write_module_sections(std::ostream& out) const
{
    out << "<time_code_interface>\n";
    controller_.time_code_interface.write_xml(out);
    out << "</time_code_interface>\n<show_pwm>\n";
    controller_.preview_window_manager.write_xml(out);
    out << "</show_pwm>\n<media_file_interface>\n";
    controller_.media_file_interface.write_xml(out);
    out << "</media_file_interface>\n<show_rendering_interface>\n";
    controller_.rendering_interface.write_xml(out);
    out << "</show_rendering_interface>\n";
}

bool show_interface::read_module_section(std::istream& in)
{
    std::string token;
    if (state_xml::peek_open(in, "<time_code_interface>")) {
        // The wrapper shares its name with the oldest layout of its content.
        if (!controller_.time_code_interface.read_xml(in)) {
            // no content: nothing
        }
        state_xml::expect_close(in, token, "</time_code_interface>", show_interface_source);
        return true;
    }
    if (state_xml::peek_open(in, "<show_pwm>") || state_xml::peek_open(in, "<canvas>")) {
        controller_.preview_window_manager.read_xml(in);
        token.clear();
        in >> token;
        // clang-format off
        if (token != "</show_pwm>" && token != "</canvas>")
            assert_check(false, "token == ::std::string( \"</show_pwm>\" ) || token == ::std::string( \"</canvas>\" )",
                         show_interface_source, __LINE__, nullptr);
        // clang-format on
        return true;
    }
    if (state_xml::peek_open(in, "<media_file_interface>")) {
        controller_.media_file_interface.read_xml(in);
        state_xml::expect_close(in, token, "</media_file_interface>", show_interface_source);
        return true;
    }
    if (state_xml::peek_open(in, "<show_rendering_interface>")) {
        controller_.rendering_interface.read_xml(in);
        state_xml::expect_close(in, token, "</show_rendering_interface>", show_interface_source);
        return true;
    }
    return false;
}

void show_interface::set_ui_event_sender(ui_event_sender sender)
{
    ui_event_sender_ = std::move(sender);
}

} // namespace vesk::show
