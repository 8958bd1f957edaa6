#include "vesk/show/layer_container_xml.h"

#include "vesk/core/assert.h"
#include "vesk/show/composer.h"
#include "vesk/show/container_state.h"
#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/state_xml.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::show {

namespace {

constexpr const char* clip_xml_source = state_xml::clip_state_source; // "vesk/show/layer_container_impl"

enum class clip_layout { oldest, lc2, v3, v4 };

void clip_xml_report(const char* expression, const char* message = nullptr)
{
    assert_check(false, expression, clip_xml_source, __LINE__, message);
}

// Notes the position and reads one token; puts the stream back (state as before) unless it is one of the
// clip's opening tags.
bool clip_xml_peek(std::istream& in, clip_layout& layout)
{
    if (!in)
        return false;
    const std::istream::pos_type position = in.tellg();
    const std::ios_base::iostate state = in.rdstate();
    std::string token;
    in >> token;
    if (token == "<layer_container>" || token == "<layer_keyframe>")
        layout = clip_layout::oldest;
    else if (token == "<lc2>")
        layout = clip_layout::lc2;
    else if (token == "<lc_v3>")
        layout = clip_layout::v3;
    else if (token == "<lc_v4>")
        layout = clip_layout::v4;
    else {
        in.clear();
        if (position != std::istream::pos_type(-1))
            in.seekg(position);
        in.clear(state);
        return false;
    }
    return true;
}

bool clip_xml_is_close(const std::string& token, clip_layout layout)
{
    switch (layout) {
    case clip_layout::oldest: return token == "</layer_container>" || token == "</layer_keyframe>";
    case clip_layout::lc2: return token == "</lc2>";
    case clip_layout::v3: return token == "</lc_v3>";
    case clip_layout::v4: return token == "</lc_v4>";
    }
    return false;
}

void clip_xml_check_close(const std::string& token, clip_layout layout)
{
    if (clip_xml_is_close(token, layout))
        return;
    switch (layout) {
    case clip_layout::oldest:
        clip_xml_report(
            "token == ::std::string( \"</layer_container>\" ) || token == ::std::string( \"</layer_keyframe>\" )");
        break;
    case clip_layout::lc2: state_xml::check_close(token, "</lc2>", clip_xml_source); break;
    case clip_layout::v3: state_xml::check_close(token, "</lc_v3>", clip_xml_source); break;
    case clip_layout::v4: state_xml::check_close(token, "</lc_v4>", clip_xml_source); break;
    }
}

bool clip_xml_read_frames(std::istream& in, timing::time& time)
{
    int64_t frames = 0;
    if (!(in >> frames))
        return false;
    time.set_frames(frames);
    return true;
}

// Tokens up to close (consumed) or the end; at most a handful are kept, the rest skipped.
std::vector<std::string> clip_xml_values(std::istream& in, const std::string& close, size_t keep)
{
    std::vector<std::string> values;
    std::string token;
    while (in >> token && token != close)
        if (values.size() < keep)
            values.push_back(token);
    return values;
}

template <class T>
T clip_xml_number(const std::vector<std::string>& values, size_t index, T fallback)
{
    if (index >= values.size())
        return fallback;
    T value{};
    const std::string& text = values[index];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : fallback;
}

class clip_reader {
public:
    clip_reader(std::istream& in, layer_container& clip, clip_layout layout) : in_(in), clip_(clip), layout_(layout) {}

    void read()
    {
        std::string token;
        while (in_) {
            const std::istream::pos_type before = in_.tellg();
            token.clear();
            if (!(in_ >> token) || clip_xml_is_close(token, layout_))
                break;
            on_token(token, before);
            if (clip_xml_is_close(token, layout_))
                break;
        }
        clip_xml_check_close(token, layout_);
        after_reading();
    }

private:
    bool modern() const { return layout_ == clip_layout::v3 || layout_ == clip_layout::v4; }
    bool oldest() const { return layout_ == clip_layout::oldest; }

    void on_token(std::string& token, std::istream::pos_type before)
    {
        const bool old = oldest();
        if (token == (old ? "<time>" : "<ti>") || token == (old ? "<duration>" : "<du>")) {
            const bool is_start = token == "<time>" || token == "<ti>";
            const std::string close = is_start ? (old ? "</time>" : "</ti>") : (old ? "</duration>" : "</du>");
            clip_xml_read_frames(in_, is_start ? clip_.start : clip_.duration);
            state_xml::expect_close(in_, token, close, clip_xml_source);
        } else if (!old && token == "<cs>") {
            read_container_state(in_, clip_.state, clip_.name);
            clip_.update_keyframe_parameters();
            state_xml::expect_close(in_, token, "</cs>", clip_xml_source);
        } else if (old && token == "<container_state>") {
            read_oldest_state(token, before);
        } else if (token == (old ? "<name>" : "<na>")) {
            const std::string close = old ? "</name>" : "</na>";
            clip_.name.clear();
            if (state_xml::read_line_text(in_, close, clip_.name))
                token = close;
            else
                state_xml::expect_close(in_, token, close, clip_xml_source);
        } else if (token == "<id>") {
            int32_t id = 0;
            if (in_ >> id)
                clip_.set_container_id(id);
            state_xml::expect_close(in_, token, "</id>", clip_xml_source);
        } else if (modern() && token == "<se>") {
            state_xml::read_member(in_, token, clip_.selected, "</se>", clip_xml_source);
        } else if (token == (old ? "<container_keyframes_list>" : "<kl>")) {
            read_keyframe_list(old ? "</container_keyframes_list>" : "</kl>");
            token.clear();
        } else if (token == (old ? "<container_composer>" : "<co>")) {
            const std::string close = old ? "</container_composer>" : "</co>";
            read_composer(in_, clip_.composer);
            state_xml::expect_close(in_, token, close, clip_xml_source);
        } else if (modern() && token == "<adi>") {
            const auto values = clip_xml_values(in_, "</adi>", 3);
            clip_.set_animation_setting(clip_xml_number<int64_t>(values, 0, -1),
                                        clip_xml_number<int32_t>(values, 1, -1),
                                        clip_xml_number<int32_t>(values, 2, 0) != 0);
            token.clear();
        }
    }

    // The oldest layout holds the state's own <container_state> element in place of <cs>; a wrapped form
    // (<container_state> around a state element) is taken as well.
    void read_oldest_state(std::string& token, std::istream::pos_type before)
    {
        const std::istream::pos_type inside = in_.tellg();
        std::string next;
        in_ >> next;
        const bool wrapped = next == "<container_state>" || next == "<cs2>";
        in_.clear();
        if (wrapped) {
            in_.seekg(inside);
            read_container_state(in_, clip_.state, clip_.name);
            state_xml::expect_close(in_, token, "</container_state>", clip_xml_source);
        } else {
            if (before != std::istream::pos_type(-1))
                in_.seekg(before);
            read_container_state(in_, clip_.state, clip_.name);
            token.clear();
        }
        clip_.update_keyframe_parameters();
    }

    void read_keyframe_list(const std::string& close)
    {
        clip_.clear_keyframes(all_parameters);
        container_keyframe scratch; // reset here, not between keys: a key may leave fields to the one before
        const bool old = oldest();
        const std::string default_open = old ? "<default_container_keyframes_list_iter>" : "<dk>";
        const std::string default_close = old ? "</default_container_keyframes_list_iter>" : "</dk>";
        const std::string key_open = old ? "<container_keyframes_list_iter>" : "<ki>";
        const std::string key_close = old ? "</container_keyframes_list_iter>" : "</ki>";
        std::string token;
        while (in_) {
            token.clear();
            if (!(in_ >> token) || token == close)
                break;
            if (token == default_open || token == key_open) {
                const bool is_default = token == default_open;
                read_container_keyframe(in_, scratch);
                store_key(scratch, is_default);
                state_xml::expect_close(in_, token, is_default ? default_close : key_close, clip_xml_source);
            } else if (modern() && token == "<epn>") {
                read_enabled_parameters();
            }
            if (token == close)
                break;
        }
        state_xml::check_close(token, close, clip_xml_source);
    }

    void read_enabled_parameters()
    {
        clip_.set_keyframe_parameter_enabled(all_parameters, false);
        std::string token;
        while (in_ >> token && token != "</epn>") {
            if (token != "<pn>")
                continue;
            int64_t id = 0;
            if (in_ >> id)
                clip_.set_keyframe_parameter_enabled(id, true);
            state_xml::expect_close(in_, token, "</pn>", clip_xml_source);
        }
    }

    void store_key(const container_keyframe& read_key, bool is_default_item)
    {
        container_keyframe key = read_key;
        int64_t id = key.get_parameter_id();
        if (is_effect_parameter_id(id) && id <= 119) {
            if (layout_ == clip_layout::lc2)
                key.set_parameter_id(id += 500);
            else if (modern())
                clip_xml_report("0");
        }
        const bool older_item = !is_default_item && (oldest() || layout_ == clip_layout::lc2);
        const container_keyframe* dkf = nullptr;
        if (older_item) {
            const auto* parameter = clip_.find_keyframe_parameter(id);
            dkf = parameter != nullptr ? &parameter->default_key : nullptr;
            if (!assert_check(dkf != nullptr, "dkf != 0", clip_xml_source, __LINE__, nullptr))
                return;
        }
        container_keyframe* stored = clip_.add_keyframe(clip_.start + key.get_time(), id);
        if (stored != nullptr) {
            const bool was_default = stored->is_default;
            *stored = key;
            stored->is_default = was_default;
            if (older_item) {
                clip_.set_keyframe_parameter_enabled(id, true);
                stored->set_interpolation(dkf->get_interpolation());
            }
        }
        if (is_default_item && id == 6 && !key.get_string_value().empty())
            take_legacy_effect(key, stored != nullptr);
    }

    // A default key of "fx parameters" with text carries an effect's XML from the days of one effect per clip.
    void take_legacy_effect(const container_keyframe& key, bool created)
    {
        if (created)
            clip_xml_report("new_ck == 0",
                            "layer_container operator << : Should not be able to add a fx_parameters keyframe.");
        auto& state = clip_.state;
        if (state.media_name == "stack fx" && state.fx_stack != nullptr) {
            std::istringstream text(key.get_string_value());
            state.fx_stack->load_xml(text);
            clip_.add_stack_keyframe_parameters();
            return;
        }
        if (modern()) {
            clip_xml_report("0");
            return;
        }
        // The old media name named the effect: the clip becomes an effect stack holding that effect, which
        // reads its own XML from the key.
        const std::string effect_name = state.media_name;
        state.media_name = "stack fx";
        if (state.fx_stack == nullptr)
            return;
        if (media::fx::light_fx* effect = state.fx_stack->add_fx(effect_name)) {
            std::istringstream text(key.get_string_value());
            effect->load_xml(text);
            clip_.add_stack_keyframe_parameters();
        }
    }

    void after_reading()
    {
        auto& data = clip_.state.color_correction;
        if (data == nullptr)
            return;
        if (layout_ != clip_layout::v4) {
            // Older layouts kept the colour adjustments as the defaults of keyframe parameters.
            data->brightness = clip_.get_default_keyframe_value(126);
            data->contrast = clip_.get_default_keyframe_value(127) - 1.0;
            data->gamma_r = data->gamma_g = data->gamma_b = clip_.get_default_keyframe_value(128);
            data->hue = clip_.get_default_keyframe_value(129);
            data->gain_r = clip_.get_default_keyframe_value(131);
            data->gain_g = clip_.get_default_keyframe_value(132);
            data->gain_b = clip_.get_default_keyframe_value(133);
        }
        data->id = clip_.id;
    }

    std::istream& in_;
    layer_container& clip_;
    clip_layout layout_;
};

void clip_xml_frames(std::ostream& out, const char* tag, const timing::time& time)
{
    out << '<' << tag << "> " << time.total_frames() << " </" << tag << "> ";
}

} // namespace

std::istream& read_layer_container(std::istream& in, layer_container& clip)
{
    clip_layout layout = clip_layout::v4;
    if (!clip_xml_peek(in, layout))
        return in;
    clip_reader(in, clip, layout).read();
    return in;
}

std::ostream& write_layer_container(std::ostream& out, const layer_container& clip)
{
    out << "<lc_v4>\n";
    clip_xml_frames(out, "ti", clip.start);
    clip_xml_frames(out, "du", clip.duration);
    out << "\n<cs>\n";
    write_container_state(out, clip.state);
    out << "\n</cs>\n";
    out << "\n<na>\n" << clip.name << "\n</na>\n";
    out << "\n<id>\n" << clip.id << "\n</id>\n";
    out << "\n<se>\n" << (clip.selected ? 1 : 0) << "\n</se>\n";
    out << "<kl>\n";
    for (const auto& [id, parameter] : clip.parameters) {
        out << "<dk>\n";
        write_container_keyframe(out, parameter.default_key);
        out << "\n</dk>\n";
    }
    for (const auto& [id, list] : clip.keyframes)
        for (const auto& key : list) {
            out << "<ki>\n";
            write_container_keyframe(out, *key);
            out << "\n</ki>\n";
        }
    out << "<epn>\n";
    for (const auto& [id, parameter] : clip.parameters)
        if (parameter.enabled)
            out << "<pn> " << id << " </pn>\n";
    out << "\n</epn>\n</kl>\n";
    out << "<co>\n";
    write_composer(out, clip.composer);
    out << "</co>\n";
    for (const auto& [id, setting] : clip.animation_settings)
        out << "<adi>\n" << id << ' ' << setting.first << ' ' << (setting.second ? 1 : 0) << "\n</adi>\n";
    out << "</lc_v4>\n";
    return out;
}

} // namespace vesk::show
