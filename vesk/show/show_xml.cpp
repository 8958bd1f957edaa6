#include "vesk/show/show_xml.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sequence_xml.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/state_xml.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/timing/time.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace vesk::show {

namespace {

constexpr const char* show_source = "vesk/show/show_interface";
constexpr const char* sequences_source = "vesk/show/sequence_interface";

template <class T>
void line_tag(std::ostream& out, const char* tag, const T& value)
{
    out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}

template <class T>
void blank_tag(std::ostream& out, const char* tag, const T& value)
{
    out << '<' << tag << "> " << value << " </" << tag << ">\n";
}

void time_tag(std::ostream& out, const char* tag, const timing::time& value)
{
    out << '<' << tag << ">\n";
    timing::write_time(out, value);
    out << "\n</" << tag << ">\n";
}

// A counter held to 0..INT_MAX: a value outside (or no number) is refused, the counter kept and the show
// marked for renumbering. A text that is no number at all fails the stream like any other number.
void read_counter(std::istream& in, std::string& token, const std::string& close, int32_t& counter, bool& refused)
{
    long long value = 0;
    if (!(in >> value))
        return;
    if (value < 0 || value > INT_MAX) {
        log_error << log_module("show") << "The id counter " << close.substr(2, close.size() - 3)
                  << " of the show holds " << value << ", outside 0 to " << INT_MAX
                  << "; it is refused and the show's ids are renumbered." << log_end();
        refused = true;
    } else {
        counter = static_cast<int32_t>(value);
    }
    state_xml::expect_close(in, token, close, sequences_source, false);
}

void delete_sequence_at(sequence_interface& sequences, size_t index)
{
    delete sequences.sequences[index];
    sequences.sequences.erase(sequences.sequences.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace

void renumber_show_ids(sequence_interface& sequences)
{
    show_id_counters& counters = id_counters();
    counters = show_id_counters{};
    int32_t largest_sequence = 0;
    for (sequence* item : sequences.sequences) {
        if (item->id > largest_sequence)
            largest_sequence = item->id;
        std::map<int32_t, int32_t> sub_sequence_ids;
        for (sub_sequence* screen : item->sub_sequences) {
            const int32_t fresh = generate_sub_sequence_id();
            sub_sequence_ids[screen->id] = fresh;
            screen->id = fresh;
            const int32_t current_layer = screen->current_layer_id;
            screen->current_layer_id = -1;
            for (layer* row : screen->layers) {
                const int32_t fresh_layer = generate_layer_id();
                if (row->id == current_layer)
                    screen->current_layer_id = fresh_layer;
                row->id = fresh_layer;
                for (const auto& clip : row->containers)
                    clip->set_container_id(generate_container_id());
            }
        }
        for (sub_sequence* screen : item->sub_sequences)
            if (screen->linked_id != -1) {
                const auto found = sub_sequence_ids.find(screen->linked_id);
                screen->linked_id = found == sub_sequence_ids.end() ? -1 : found->second;
            }
    }
    if (sequences.next_sequence_id <= largest_sequence && largest_sequence < INT_MAX)
        sequences.next_sequence_id = largest_sequence + 1;
}

std::ostream& write_sequence_interface(std::ostream& out, const sequence_interface& sequences)
{
    const show_id_counters& counters = id_counters();
    out << "<sequence_interface>\n";
    blank_tag(out, "next_generate_sequence_id", sequences.next_sequence_id);
    blank_tag(out, "current_sequence_id", sequences.current_sequence_id);
    blank_tag(out, "next_generate_sub_sequence_id", counters.next_sub_sequence_id);
    line_tag(out, "next_generate_layer_id", counters.next_layer_id);
    line_tag(out, "next_generate_container_id", counters.next_container_id);
    out << "<cft>\n";
    state_xml::write_double(out, sequences.cross_fade_time);
    out << "\n</cft>\n";
    line_tag(out, "cfe", sequences.cross_fade_enabled ? 1 : 0);
    out << "<ssd_list>\n";
    for (const sequence* item : sequences.sequences) {
        out << "<ssd_list_iter>\n";
        write_sequence(out, *item);
        out << "\n</ssd_list_iter>\n";
    }
    out << "</ssd_list>\n</new_id_generation_v2>\n</sequence_interface>\n";
    return out;
}

std::istream& read_sequence_interface(std::istream& in, sequence_interface& sequences)
{
    show_id_counters counters = id_counters();
    int32_t next_sequence = sequences.next_sequence_id;
    int32_t current = sequences.current_sequence_id;
    bool new_id_scheme = false;
    bool refused = false;
    const bool opened = state_xml::read_element(
        in, "<sequence_interface>", "</sequence_interface>", sequences_source, [&](std::string& tag) {
            const std::string close = "</" + tag.substr(1);
            if (tag == "<next_generate_sequence_id>") {
                read_counter(in, tag, close, next_sequence, refused);
            } else if (tag == "<next_generate_sub_sequence_id>") {
                read_counter(in, tag, close, counters.next_sub_sequence_id, refused);
            } else if (tag == "<next_generate_layer_id>") {
                read_counter(in, tag, close, counters.next_layer_id, refused);
            } else if (tag == "<next_generate_container_id>") {
                read_counter(in, tag, close, counters.next_container_id, refused);
            } else if (tag == "<current_sequence_id>") {
                state_xml::read_member(in, tag, current, close, sequences_source);
            } else if (tag == "<cft>") {
                state_xml::read_member(in, tag, sequences.cross_fade_time, close, sequences_source);
            } else if (tag == "<cfe>") {
                state_xml::read_member(in, tag, sequences.cross_fade_enabled, close, sequences_source);
            } else if (tag == "</new_id_generation_v2>") {
                new_id_scheme = true;
            } else if (tag == "<ssd_list>") {
                size_t index = 0;
                std::string inner;
                while (in >> inner && inner != "</ssd_list>") {
                    if (inner != "<ssd_list_iter>")
                        continue;
                    sequence* item =
                        index < sequences.sequences.size() ? sequences.sequences[index] : sequences.add_sequence();
                    if (item) {
                        read_sequence(in, *item);
                        ++index;
                    }
                    state_xml::expect_close(in, inner, "</ssd_list_iter>", sequences_source);
                    if (inner == "</ssd_list>")
                        break;
                }
                while (sequences.sequences.size() > index)
                    delete_sequence_at(sequences, index);
                assert_check(index == sequences.sequences.size(), "iter == get_sequences_size()", sequences_source,
                             __LINE__, nullptr);
                state_xml::check_close(inner, "</ssd_list>", sequences_source);
            } else if (tag == "<sequence_list>") {
                while (!sequences.sequences.empty())
                    delete_sequence_at(sequences, 0);
                std::string inner;
                while (in >> inner && inner != "</sequence_list>") {
                    if (inner != "<sequence_list_iter>")
                        continue;
                    sequence* item = sequences.add_sequence();
                    if (item && !item->sub_sequences.empty()) {
                        sub_sequence* master = item->sub_sequences.front();
                        read_sub_sequence(in, *master);
                        master->screen_id = -1;
                        item->name = master->name;
                    }
                    state_xml::expect_close(in, inner, "</sequence_list_iter>", sequences_source);
                    if (inner == "</sequence_list>")
                        break;
                }
                state_xml::check_close(inner, "</sequence_list>", sequences_source);
            }
        });
    if (!opened)
        return in;
    // Sequences made while reading do not move the counters: the document's values stand.
    id_counters() = counters;
    sequences.next_sequence_id = next_sequence;
    if (!new_id_scheme || refused)
        renumber_show_ids(sequences);
    if (sequences.sequences.empty())
        sequences.add_sequence();
    sequences.current_sequence_id = -1;
    if (sequences.find_sequence(current))
        sequences.set_current_sequence_id(current);
    else
        sequences.current_sequence_id = sequences.sequences.front()->id;
    return in;
}

std::ostream& write_show_interface(std::ostream& out, show_interface& show)
{
    const auto start = std::chrono::steady_clock::now();
    show_data& data = show.data();
    out << "<show_interface>\n";
    line_tag(out, "framerate", data.show_clock.get_frame_rate());
    out << "<network_sync_max_frame_offset>\n";
    state_xml::write_double(out, data.show_clock.get_network_sync_max_frame_offset());
    out << "\n</network_sync_max_frame_offset>\n<network_sync_max_avg_frame_offset>\n";
    state_xml::write_double(out, data.show_clock.get_network_sync_max_avg_frame_offset());
    out << "\n</network_sync_max_avg_frame_offset>\n";
    line_tag(out, "network_sync_max_system_time_frame_offset",
             static_cast<uint32_t>(data.show_clock.get_network_sync_max_system_time_frame_offset()));
    show.write_module_sections(out);
    out << "<show_sequence_interface>\n";
    write_sequence_interface(out, data.sequences);
    out << "</show_sequence_interface>\n";
    out << "<si_super_widget_size>\n"
        << show.super_widget_width << ' ' << show.super_widget_height << "</si_super_widget_size>\n";
    out << "<si_layer_height>\n" << data.layer_height << "</si_layer_height>\n";
    out << "<si_master_layer_height>\n" << data.master_layer_height << "</si_master_layer_height>\n";
    out << "<default_clips_color>\n" << clip_type_count << "\n";
    for (const clip_color& color : data.default_clip_colors) {
        for (size_t channel = 0; channel < 3; ++channel) {
            state_xml::write_double(out, color[channel]);
            out << ' ';
        }
    }
    out << "\n</default_clips_color>\n";
    time_tag(out, "sequence_show_time", data.sequence_show_time);
    time_tag(out, "composition_show_time", data.composition_show_time);
    time_tag(out, "region_show_time", data.region_show_time);
    time_tag(out, "clip_show_time", data.clip_show_time);
    line_tag(out, "global_free_run", data.global_free_run ? 1 : 0);
    const auto double_tag = [&](const char* tag, double value) {
        out << '<' << tag << ">\n";
        state_xml::write_double(out, value);
        out << "\n</" << tag << ">\n";
    };
    double_tag("time_code_sync_max_frame_offset", data.time_code_sync_max_frame_offset);
    double_tag("audio_sync_max_frame_offset", data.audio_sync_max_frame_offset);
    double_tag("freerun_sync_max_frame_offset", data.freerun_sync_max_frame_offset);
    line_tag(out, "default_media_play_mode", data.default_media_play_mode);
    double_tag("default_media_volume", data.default_media_volume);
    line_tag(out, "keep_media_resolution", data.keep_media_resolution ? 1 : 0);
    line_tag(out, "is_current_sequence_selection_locked", data.is_current_sequence_selection_locked ? 1 : 0);
    line_tag(out, "are_clip_loop_cuts_enabled", data.are_clip_loop_cuts_enabled ? 1 : 0);
    line_tag(out, "are_clip_icons_enabled", data.are_clip_icons_enabled ? 1 : 0);
    out << "</show_interface>\n";
    // Saving a large show takes a while; the line tells how long.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("::vesk::show_interface::operator<< duration : %g sec\n", elapsed.count());
    return out;
}

namespace {

// The document body after "<show_interface>": true when it read up to "</show_interface>" with the stream
// sound. modules reads one module section (or answers false).
bool read_show_body(std::istream& in, show_data& data, int32_t& widget_width, int32_t& widget_height,
                    const std::function<bool(std::istream&)>& modules)
{
    std::string token;
    while (in) {
        if (modules(in))
            continue;
        token.clear();
        if (!(in >> token) || token == "</show_interface>")
            break;
        const std::string close = "</" + token.substr(1);
        const auto member = [&](auto& value) { state_xml::read_member(in, token, value, close, show_source); };
        if (token == "<show_sequence_interface>") {
            read_sequence_interface(in, data.sequences);
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<si_super_widget_size>") {
            widget_width = state_xml::read_int(in, widget_width);
            member(widget_height);
        } else if (token == "<si_layer_height>") {
            member(data.layer_height);
        } else if (token == "<si_master_layer_height>") {
            member(data.master_layer_height);
        } else if (token == "<default_clips_color>") {
            const int32_t count = state_xml::read_int(in, 0);
            for (int32_t index = 0; index < count && in; ++index) {
                double rgb[3] = {0.0, 0.0, 0.0};
                for (double& channel : rgb)
                    channel = state_xml::read_double(in, 0.0);
                if (in && index < clip_type_count)
                    data.default_clip_colors[static_cast<size_t>(index)] = {rgb[0], rgb[1], rgb[2], 1.0};
            }
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<framerate>") {
            int32_t rate = state_xml::read_int(in, time_engine::default_frame_rate);
            if (in && rate > 0) {
                data.show_clock.set_frame_rate(rate);
                timing::set_frame_rate(rate);
                for (sequence* item : data.sequences.sequences)
                    for (sub_sequence* screen : item->sub_sequences)
                        screen->clock.set_frame_rate(rate);
            }
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<network_sync_max_frame_offset>") {
            data.show_clock.set_network_sync_max_frame_offset(state_xml::read_double(in, 0.5));
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<network_sync_max_avg_frame_offset>") {
            data.show_clock.set_network_sync_max_avg_frame_offset(state_xml::read_double(in, 0.1));
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<network_sync_max_system_time_frame_offset>") {
            data.show_clock.set_network_sync_max_system_time_frame_offset(state_xml::read_int(in, 0));
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<sequence_show_time>" || token == "<composition_show_time>" ||
                   token == "<region_show_time>" || token == "<clip_show_time>") {
            timing::time& target = token == "<sequence_show_time>"      ? data.sequence_show_time
                                   : token == "<composition_show_time>" ? data.composition_show_time
                                   : token == "<region_show_time>"      ? data.region_show_time
                                                                        : data.clip_show_time;
            timing::read_time(in, target);
            state_xml::expect_close(in, token, close, show_source);
        } else if (token == "<global_free_run>") {
            member(data.global_free_run);
        } else if (token == "<keep_media_resolution>") {
            member(data.keep_media_resolution);
        } else if (token == "<is_current_sequence_selection_locked>") {
            member(data.is_current_sequence_selection_locked);
        } else if (token == "<are_clip_loop_cuts_enabled>") {
            member(data.are_clip_loop_cuts_enabled);
        } else if (token == "<are_clip_icons_enabled>") {
            member(data.are_clip_icons_enabled);
        } else if (token == "<time_code_sync_max_frame_offset>") {
            member(data.time_code_sync_max_frame_offset);
        } else if (token == "<audio_sync_max_frame_offset>") {
            member(data.audio_sync_max_frame_offset);
        } else if (token == "<freerun_sync_max_frame_offset>") {
            member(data.freerun_sync_max_frame_offset);
        } else if (token == "<default_media_volume>") {
            member(data.default_media_volume);
        } else if (token == "<default_media_play_mode>") {
            member(data.default_media_play_mode);
        }
        if (token == "</show_interface>")
            break;
    }
    const bool complete = !in.fail() && token == "</show_interface>";
    state_xml::check_close(token, "</show_interface>", show_source);
    return complete;
}

// The scratch reading skips the module sections whole: their wrappers close on their own tag (the preview
// windows also on the older </canvas>).
bool skip_module_section(std::istream& in)
{
    static const std::map<std::string, std::string> wrappers = {
        {"<time_code_interface>", "</time_code_interface>"},
        {"<show_pwm>", "</show_pwm>"},
        {"<canvas>", "</canvas>"},
        {"<media_file_interface>", "</media_file_interface>"},
        {"<show_rendering_interface>", "</show_rendering_interface>"},
    };
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token)) {
        in.clear(in.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
        in.seekg(start);
        return false;
    }
    const auto wrapper = wrappers.find(token);
    if (wrapper == wrappers.end()) {
        in.seekg(start);
        return false;
    }
    while (in >> token)
        if (token == wrapper->second || (token == "</show_pwm>" && wrapper->first == "<canvas>") ||
            (token == "</canvas>" && wrapper->first == "<show_pwm>"))
            return true;
    return true;
}

} // namespace

bool read_show_interface(std::istream& in, show_interface& show)
{
    const std::streampos element_start = in.tellg();
    if (!state_xml::peek_open(in, "<show_interface>"))
        return false;
    const std::streampos body_start = in.tellg();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    // The scratch reading: the process-wide id counters are the real show's and come back afterwards.
    const show_id_counters counters = id_counters();
    const int64_t frame_rate = timing::get_frame_rate();
    bool complete = false;
    {
        show_data scratch;
        int32_t width = 0;
        int32_t height = 0;
        std::istringstream scratch_in(text);
        complete = read_show_body(scratch_in, scratch, width, height, skip_module_section);
    }
    id_counters() = counters;
    timing::set_frame_rate(frame_rate);
    if (!complete) {
        log_error << log_module("show")
                  << "The show document is damaged (it does not read up to </show_interface>); it is not "
                     "loaded and the show stays as it was. Restore the project file from a backup."
                  << log_end();
        in.clear();
        in.seekg(element_start);
        in.setstate(std::ios::failbit);
        return false;
    }

    std::istringstream body(text);
    read_show_body(body, show.data(), show.super_widget_width, show.super_widget_height,
                   [&show](std::istream& stream) { return show.read_module_section(stream); });
    const std::streamoff consumed = body.tellg();
    in.clear();
    in.seekg(body_start + (consumed < 0 ? static_cast<std::streamoff>(text.size()) : consumed));
    show.request_full_update();
    return true;
}

} // namespace vesk::show
