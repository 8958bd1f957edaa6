#include "vesk/show/sequence_xml.h"

#include "vesk/core/assert.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_xml.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/show_xml_sections.h"
#include "vesk/show/state_xml.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/time.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <set>
#include <string>

namespace vesk::show {

namespace {

constexpr const char* sequence_source = "vesk/show/sequence";
constexpr const char* sub_sequence_source = "vesk/show/sub_sequence";

// "<tag>\n" value "\n</tag>\n"
template <class T>
void line_tag(std::ostream& out, const char* tag, const T& value)
{
    out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// "<tag> " value " </tag>\n"
template <class T>
void blank_tag(std::ostream& out, const char* tag, const T& value)
{
    out << '<' << tag << "> " << value << " </" << tag << ">\n";
}

// Raises counter above every id met and gives a negative or repeated id a fresh one.
class id_repair {
public:
    id_repair(int32_t& counter, int32_t (*generate)()) : counter_(counter), generate_(generate) {}
    int32_t repaired(int32_t id)
    {
        if (id > largest_) {
            largest_ = id;
            if (largest_ < INT32_MAX && counter_ < largest_ + 1)
                counter_ = largest_ + 1;
        }
        if (id < 0 || taken_.contains(id))
            id = generate_();
        taken_.insert(id);
        return id;
    }

private:
    int32_t& counter_;
    int32_t (*generate_)();
    int32_t largest_ = -1;
    std::set<int32_t> taken_;
};

void read_name(std::istream& in, const std::string& close, std::string& name, const char* empty_name,
               const char* source)
{
    std::string value;
    if (state_xml::read_line_text(in, close, value)) {
        name = empty_name;
        return;
    }
    name = value;
    std::string token;
    state_xml::expect_close(in, token, close, source);
}

} // namespace

std::ostream& write_sub_sequence(std::ostream& out, const sub_sequence& source)
{
    out << "<sequence>\n";
    line_tag(out, "sequence_name", source.name);
    line_tag(out, "sequence_id", source.id);
    line_tag(out, "sequence_screen_id", source.screen_id);
    line_tag(out, "sequence_visible", source.visible ? 1 : 0);
    line_tag(out, "sequence_minimized", source.minimized ? 1 : 0);
    line_tag(out, "sequence_ppr", source.get_ppr() ? 1 : 0);
    line_tag(out, "current_layer_id", source.current_layer_id);
    line_tag(out, "next_generate_region_id", source.next_region_id);
    blank_tag(out, "sequence_layer_list_size", source.layers.size());
    blank_tag(out, "region_list_size", source.regions.size());
    blank_tag(out, "linked_id", source.linked_id);
    blank_tag(out, "ite", source.enabled ? 1 : 0);
    blank_tag(out, "itc_id", source.itc_id);
    blank_tag(out, "itc_enable", source.itc_enabled ? 1 : 0);
    blank_tag(out, "itc_aplay", source.itc_auto_play ? 1 : 0);
    blank_tag(out, "itc_apause", source.itc_auto_pause ? 1 : 0);
    blank_tag(out, "dmx_fix_id", source.dmx_fixture_id);
    out << "<region_list>\n";
    for (const time_region& region : source.regions) {
        out << "<region_list_iter>\n";
        write_time_region(out, region);
        out << "\n</region_list_iter>\n";
    }
    out << "</region_list>\n<sequence_layer_list_v2>\n";
    for (const layer* item : source.layers) {
        out << "<sequence_layer_list_iter>\n";
        write_layer(out, *item);
        out << "\n</sequence_layer_list_iter>\n";
    }
    out << "</sequence_layer_list_v2>\n</sequence>\n";
    return out;
}

namespace {

// <sequence_layer_list_v2> (first index 0) or the older <sequence_layer_list> (first index 1).
void read_layer_list(std::istream& in, sub_sequence& target, const std::string& close, size_t index)
{
    std::string token;
    while (in >> token && token != close) {
        if (token != "<sequence_layer_list_iter>")
            continue;
        layer* item = nullptr;
        if (index < target.layers.size()) {
            item = target.layers[index];
        } else {
            item = new layer(target.name, target.data);
            target.layers.push_back(item);
        }
        read_layer(in, *item);
        ++index;
        state_xml::expect_close(in, token, "</sequence_layer_list_iter>", sub_sequence_source);
        if (token == close)
            break;
    }
    // The base layer stays, so an empty list leaves one layer.
    index = std::max<size_t>(index, 1);
    while (target.layers.size() > index) {
        delete target.layers.back();
        target.layers.pop_back();
    }
    state_xml::check_close(token, close, sub_sequence_source);
}

} // namespace

std::istream& read_sub_sequence(std::istream& in, sub_sequence& target)
{
    int32_t current_layer = target.current_layer_id;
    int32_t region_counter = target.next_region_id;
    int32_t region_list_size = 0;
    std::string token;
    state_xml::read_element(in, "<sequence>", "</sequence>", sub_sequence_source, [&](std::string& tag) {
        const auto member = [&](auto& value) {
            const std::string close = "</" + tag.substr(1);
            state_xml::read_member(in, tag, value, close, sub_sequence_source);
        };
        if (tag == "<sequence_name>") {
            read_name(in, "</sequence_name>", target.name, "", sub_sequence_source);
        } else if (tag == "<sequence_id>") {
            member(target.id);
        } else if (tag == "<sequence_screen_id>") {
            member(target.screen_id);
        } else if (tag == "<sequence_visible>") {
            member(target.visible);
        } else if (tag == "<sequence_minimized>") {
            member(target.minimized);
        } else if (tag == "<sequence_ppr>") {
            bool ppr = false;
            member(ppr);
            target.set_ppr(ppr);
        } else if (tag == "<current_layer_id>") {
            member(current_layer);
        } else if (tag == "<next_generate_region_id>") {
            member(region_counter);
        } else if (tag == "<region_list_size>") {
            member(region_list_size);
        } else if (tag == "<sequence_layer_list_size>") {
            int32_t unused = 0;
            member(unused);
        } else if (tag == "<linked_id>") {
            member(target.linked_id);
            if (target.linked_id == -1)
                target.linked = nullptr;
        } else if (tag == "<ite>") {
            member(target.enabled);
        } else if (tag == "<itc_id>") {
            member(target.itc_id);
        } else if (tag == "<itc_enable>") {
            member(target.itc_enabled);
        } else if (tag == "<itc_aplay>") {
            member(target.itc_auto_play);
        } else if (tag == "<itc_apause>") {
            member(target.itc_auto_pause);
        } else if (tag == "<dmx_fix_id>") {
            member(target.dmx_fixture_id);
        } else if (tag == "<region_list>") {
            target.regions.clear();
            int64_t entries = 0;
            std::string inner;
            while (in >> inner && inner != "</region_list>") {
                if (inner != "<region_list_iter>")
                    continue;
                time_region region;
                read_time_region(in, region);
                target.regions.push_back(region);
                ++entries;
                state_xml::expect_close(in, inner, "</region_list_iter>", sub_sequence_source);
                if (inner == "</region_list>")
                    break;
            }
            assert_check(entries == region_list_size, "iter == regions_list_size", sub_sequence_source, __LINE__,
                         nullptr);
            state_xml::check_close(inner, "</region_list>", sub_sequence_source);
        } else if (tag == "<sequence_layer_list_v2>") {
            read_layer_list(in, target, "</sequence_layer_list_v2>", 0);
        } else if (tag == "<sequence_layer_list>") {
            read_layer_list(in, target, "</sequence_layer_list>", 1);
            if (!target.layers.empty())
                target.layers.front()->name = target.name;
        }
    });
    // Region ids: counter above every id seen, fresh ids for negative or repeated ones.
    target.next_region_id = region_counter;
    int32_t largest = -1;
    std::set<int32_t> taken;
    for (time_region& region : target.regions) {
        if (region.id > largest) {
            largest = region.id;
            if (largest < INT32_MAX && target.next_region_id < largest + 1)
                target.next_region_id = largest + 1;
        }
        if (region.id < 0 || taken.contains(region.id))
            region.id = target.generate_region_id();
        taken.insert(region.id);
    }
    target.current_layer_id = -1;
    for (const layer* item : target.layers)
        if (item->id == current_layer)
            target.current_layer_id = current_layer;
    return in;
}

std::ostream& write_sequence(std::ostream& out, const sequence& source)
{
    out << "<ssd>\n";
    blank_tag(out, "ssd_id", source.id);
    blank_tag(out, "current_screen_id", source.current_screen_id);
    line_tag(out, "ssd_name", source.name);
    line_tag(out, "ssd_size", source.sub_sequences.size());
    line_tag(out, "root_aspect_ratio_locked", source.root_aspect_ratio_locked ? 1 : 0);
    for (const sub_sequence* item : source.sub_sequences) {
        out << "<ssd_map_iter>\n" << item->screen_id << "\n";
        write_sub_sequence(out, *item);
        out << "\n</ssd_map_iter>\n";
    }
    if (const auto master = source.resolutions.find(-1); master != source.resolutions.end()) {
        out << "<res>\n";
        state_xml::write_double(out, master->second.first);
        out << ' ';
        state_xml::write_double(out, master->second.second);
        out << "\n</res>\n";
    }
    line_tag(out, "is_compo", source.is_composition ? 1 : 0);
    out << "<duration>\n";
    timing::write_time(out, source.duration);
    out << "\n</duration>\n";
    line_tag(out, "auto_loop", source.auto_loop ? 1 : 0);
    out << "</ssd>\n";
    return out;
}

std::istream& read_sequence(std::istream& in, sequence& target)
{
    int32_t size = 0;
    int32_t entries = 0;
    timing::time duration;
    const bool opened = state_xml::read_element(in, "<ssd>", "</ssd>", sequence_source, [&](std::string& tag) {
        const auto member = [&](auto& value) {
            const std::string close = "</" + tag.substr(1);
            state_xml::read_member(in, tag, value, close, sequence_source);
        };
        if (tag == "<ssd_id>") {
            member(target.id);
        } else if (tag == "<current_screen_id>") {
            member(target.current_screen_id);
        } else if (tag == "<ssd_name>") {
            read_name(in, "</ssd_name>", target.name, "no_name", sequence_source);
        } else if (tag == "<ssd_size>") {
            member(size);
        } else if (tag == "<root_aspect_ratio_locked>") {
            member(target.root_aspect_ratio_locked);
        } else if (tag == "<ssd_map_iter>") {
            const int32_t screen = state_xml::read_int(in, -1);
            const std::streampos entry = in.tellg();
            // Older files keep the master canvas inside the entry.
            int32_t width = 1920;
            int32_t height = 1080;
            std::string inner;
            while (in >> inner && inner != "</ssd_map_iter>") {
                if (inner == "<seq_width>")
                    state_xml::read_member(in, inner, width, "</seq_width>", sequence_source, true);
                else if (inner == "<seq_height>")
                    state_xml::read_member(in, inner, height, "</seq_height>", sequence_source, true);
                else if (inner == "<search_md>") {
                    std::string unused;
                    read_name(in, "</search_md>", unused, "", sequence_source);
                }
                if (inner == "</ssd_map_iter>")
                    break;
            }
            if (!in)
                return;
            in.seekg(entry);
            sub_sequence* item = nullptr;
            if (static_cast<size_t>(entries) < target.sub_sequences.size())
                item = target.sub_sequences[static_cast<size_t>(entries)];
            else
                item = target.create_sub_sequence(screen);
            read_sub_sequence(in, *item);
            ++entries;
            if (item->screen_id == -1)
                target.resolutions[-1] = {static_cast<double>(width), static_cast<double>(height)};
            state_xml::expect_close(in, tag, "</ssd_map_iter>", sequence_source);
        } else if (tag == "<res>") {
            auto& master = target.resolutions[-1];
            master.first = state_xml::read_double(in, master.first);
            master.second = state_xml::read_double(in, master.second);
            state_xml::expect_close(in, tag, "</res>", sequence_source);
        } else if (tag == "<is_compo>") {
            member(target.is_composition);
        } else if (tag == "<duration>") {
            timing::read_time(in, duration);
            state_xml::expect_close(in, tag, "</duration>", sequence_source);
        } else if (tag == "<auto_loop>") {
            member(target.auto_loop);
        }
    });
    if (!opened)
        return in;
    assert_check(size == entries, "size == iter", sequence_source, __LINE__, nullptr);
    while (target.sub_sequences.size() > static_cast<size_t>(entries)) {
        delete target.sub_sequences.back();
        target.sub_sequences.pop_back();
    }
    assert_check(size == static_cast<int32_t>(target.sub_sequences.size()), "size == (int)sub_sequences_.size()",
                 sequence_source, __LINE__, nullptr);

    id_repair layer_ids(id_counters().next_layer_id, &generate_layer_id);
    for (layer* item : target.get_layers())
        item->id = layer_ids.repaired(item->id);
    id_repair clip_ids(id_counters().next_container_id, &generate_container_id);
    for (layer* item : target.get_layers())
        for (const auto& clip : item->containers)
            clip->set_container_id(clip_ids.repaired(clip->id));

    if (duration.total_frames() == 0 && target.data)
        target.duration = target.data->max_show_time;
    else
        target.duration = duration;
    target.creation_stamp = timing::get_milliseconds64();
    return in;
}

} // namespace vesk::show
