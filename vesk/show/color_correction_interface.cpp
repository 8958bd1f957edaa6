#include "vesk/show/color_correction_interface.h"

#include "vesk/color/color_correction_xml.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

namespace vesk::show {

namespace {

constexpr const char* cci_source = "color_correction_interface_impl";
const std::vector<int> no_ids;
const std::string no_name;

void cci_check(const std::string& token, const char* close, int line)
{
    if (token == close)
        return;
    const std::string expression = std::string("token == ::std::string( \"") + close + "\" )";
    assert_check(false, expression.c_str(), cci_source, line, nullptr);
}

void warn(const char* text)
{
    log_warning << log_module("color.correction") << text << log_end();
}

// The lock rule: the other two channels move by the same step, none below 0; then the channel itself.
void move_locked(double& changed, double& other_1, double& other_2, double value)
{
    const double step = value - changed;
    other_1 = other_1 + step > 0.0 ? other_1 + step : 0.0;
    other_2 = other_2 + step > 0.0 ? other_2 + step : 0.0;
    changed = value;
}

} // namespace

color_correction_interface& color_correction_interface::instance()
{
    // Never destroyed: clip states held by other statics hand their records back after main returns.
    static color_correction_interface* const interface = new color_correction_interface();
    return *interface;
}

color_correction_interface::data_pointer color_correction_interface::create_cc(const data_pointer& source)
{
    if (!source) {
        warn("color_correction_interface::create_cc : Invalid CC.");
        return {};
    }
    auto data = std::make_shared<color::color_correction_data>(*source);
    data->curves.update();
    const std::lock_guard lock(live_mutex_);
    live_.insert(data);
    return data;
}

color_correction_interface::data_pointer color_correction_interface::create_cc(int target_kind)
{
    auto data = std::make_shared<color::color_correction_data>();
    data->target = target_kind;
    data->curves.set_curves({});
    const std::lock_guard lock(live_mutex_);
    live_.insert(data);
    return data;
}

void color_correction_interface::destroy_cc(const data_pointer& data)
{
    if (!data)
        return;
    std::unique_lock lock(live_mutex_);
    const bool found = live_.erase(data) != 0;
    lock.unlock();
    if (!found)
        warn("color_correction_interface::destroy_cc : CC not found.");
}

size_t color_correction_interface::live_count() const
{
    const std::lock_guard lock(live_mutex_);
    return live_.size();
}

std::vector<color_correction_interface::data_pointer> color_correction_interface::find_ccs(int target_kind,
                                                                                           int id) const
{
    std::vector<data_pointer> found;
    const std::lock_guard lock(live_mutex_);
    for (const auto& data : live_)
        if (data->target == target_kind && data->id == id)
            found.push_back(data);
    return found;
}

void color_correction_interface::set_selection(int target_kind, const data_pointer& data, const std::vector<int>& ids,
                                               const std::string& name)
{
    selection_[target_kind] = ids;
    if (target_kind >= 0 && target_kind < display_kinds)
        display_names_[target_kind] = name;
    if (target_kind != edited_kind_)
        return;
    // The panel's title and curves editor follow a new current record once the panel exists.
    current_ = data;
}

const std::vector<int>& color_correction_interface::selection(int target_kind) const
{
    const auto it = selection_.find(target_kind);
    return it == selection_.end() ? no_ids : it->second;
}

const std::string& color_correction_interface::display_name(int target_kind) const
{
    return target_kind >= 0 && target_kind < display_kinds ? display_names_[target_kind] : no_name;
}

bool color_correction_interface::set_clip_parameter(int id, int channel, const cc_parameter_event& event, bool notify,
                                                    bool fire_callbacks)
{
    // Refreshing the exposed parameters (with fire_callbacks passed on) comes with their values in the panel.
    (void)fire_callbacks;
    for (const auto& data : find_ccs(edited_kind_, id))
        apply_channel(*data, channel, event, notify);
    return channel == cc_channel::reset || channel == cc_channel::curves_reset ||
           (channel == cc_channel::curves_text && event.network_event);
}

void color_correction_interface::apply_channel(color::color_correction_data& data, int channel,
                                               const cc_parameter_event& event, bool notify)
{
    using color::color_correction_data;
    struct number_channel {
        int channel;
        double color_correction_data::*field;
    };
    static constexpr number_channel numbers[] = {
        {cc_channel::shadows_hue, &color_correction_data::shadows_hue},
        {cc_channel::shadows_gain, &color_correction_data::shadows_gain},
        {cc_channel::midtones_hue, &color_correction_data::midtones_hue},
        {cc_channel::midtones_gain, &color_correction_data::midtones_gain},
        {cc_channel::highlights_hue, &color_correction_data::highlights_hue},
        {cc_channel::highlights_gain, &color_correction_data::highlights_gain},
        {cc_channel::brightness, &color_correction_data::brightness},
        {cc_channel::contrast, &color_correction_data::contrast},
        {cc_channel::hue, &color_correction_data::hue},
        {cc_channel::saturation, &color_correction_data::saturation},
        {cc_channel::lightness, &color_correction_data::lightness},
        {cc_channel::input_black, &color_correction_data::input_black_level},
        {cc_channel::input_white, &color_correction_data::input_white_level},
        {cc_channel::output_black, &color_correction_data::output_black_level},
        {cc_channel::output_white, &color_correction_data::output_white_level},
    };
    for (const auto& n : numbers) {
        if (n.channel == channel) {
            data.*n.field = event.d_value;
            return;
        }
    }
    const auto locked = [&](bool lock, double& r, double& g, double& b, int first) {
        double* channels[] = {&r, &g, &b};
        const int k = channel - first;
        if (lock && notify)
            move_locked(*channels[k], *channels[(k + 1) % 3], *channels[(k + 2) % 3], event.d_value);
        else
            *channels[k] = event.d_value;
    };
    switch (channel) {
    case cc_channel::shadows_pair: data.shadows_hue = event.a_data, data.shadows_gain = event.b_data; break;
    case cc_channel::midtones_pair: data.midtones_hue = event.a_data, data.midtones_gain = event.b_data; break;
    case cc_channel::highlights_pair: data.highlights_hue = event.a_data, data.highlights_gain = event.b_data; break;
    case cc_channel::shadows_reset: data.shadows_hue = 0.0, data.shadows_gain = 0.0; break;
    case cc_channel::midtones_reset: data.midtones_hue = 0.0, data.midtones_gain = 0.0; break;
    case cc_channel::highlights_reset: data.highlights_hue = 0.0, data.highlights_gain = 0.0; break;
    case cc_channel::brightness_contrast_reset: data.brightness = 0.0, data.contrast = 0.0; break;
    case cc_channel::hsl_reset: data.hue = 0.0, data.saturation = 1.0, data.lightness = 0.0; break;
    case cc_channel::gamma_r:
    case cc_channel::gamma_g:
    case cc_channel::gamma_b: locked(gamma_lock_, data.gamma_r, data.gamma_g, data.gamma_b, cc_channel::gamma_r); break;
    case cc_channel::gamma_reset: data.gamma_r = data.gamma_g = data.gamma_b = 1.0; break;
    case cc_channel::gain_r:
    case cc_channel::gain_g:
    case cc_channel::gain_b: locked(gain_lock_, data.gain_r, data.gain_g, data.gain_b, cc_channel::gain_r); break;
    case cc_channel::gain_reset: data.gain_r = data.gain_g = data.gain_b = 1.0; break;
    case cc_channel::invert_r: data.invert_r = event.b_value; break;
    case cc_channel::invert_g: data.invert_g = event.b_value; break;
    case cc_channel::invert_b: data.invert_b = event.b_value; break;
    case cc_channel::reset: data.reset_values(); break;
    case cc_channel::auto_level:
        // Auto level reads the preview's histogram, which comes with the panel; a replayed event never runs it.
        break;
    case cc_channel::curves_reset: data.curves.set_curves({}); break;
    case cc_channel::curves_text: set_curves_from_text(event.s_value, data); break;
    default: break;
    }
}

void color_correction_interface::reset_curves(const data_pointer& data)
{
    if (data)
        data->curves.set_curves({});
}

void color_correction_interface::set_curves_from_text(const std::string& text, color::color_correction_data& data)
{
    std::istringstream in(text);
    for (auto& curve : data.curves.curves) {
        long long count = 0;
        if (!(in >> count))
            break;
        curve.clear();
        // Pairs are taken while the text has them, so a damaged count costs no more than the text.
        for (long long i = 0; i < count; ++i) {
            double x = 0.0;
            double y = 0.0;
            if (!(in >> x >> y))
                break;
            if (curve.size() < color::color_curves::max_points)
                curve.emplace_back(x, y);
        }
    }
    data.curves.update();
}

void color_correction_interface::expose_parameter(int id)
{
    if (std::find(exposed_ids_.begin(), exposed_ids_.end(), id) == exposed_ids_.end())
        exposed_ids_.push_back(id);
}

void color_correction_interface::select_looks(const std::vector<int>& ids)
{
    for (auto& [id, look] : looks_)
        look.selected = std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::istream& color_correction_interface::read_xml(std::istream& in)
{
    if (!in)
        return in;
    const std::istream::pos_type position = in.tellg();
    std::string token;
    in >> token;
    if (token != "<cci>") {
        in.clear();
        if (position != std::istream::pos_type(-1))
            in.seekg(position);
        return in;
    }
    for (const auto& [id, look] : looks_)
        destroy_cc(look.data);
    looks_.clear();
    int last_read = -1;
    while (in && token != "</cci>") {
        token.clear();
        if (!(in >> token))
            break;
        if (token == "<cci_next_id>") {
            in >> last_look_id_;
            token.clear();
            in >> token;
            cci_check(token, "</cci_next_id>", __LINE__);
        } else if (token == "<cc_iter>") {
            data_pointer data = create_cc(0);
            color::read_color_correction_data(in, *data);
            token.clear();
            in >> token;
            cci_check(token, "</cc_iter>", __LINE__);
            if (const auto old = looks_.find(data->id); old != looks_.end())
                destroy_cc(old->second.data);
            looks_[data->id] = look_entry{data, false};
            last_read = data->id;
        } else if (token == "<cc_ex_iter>") {
            bool have_id = false;
            int exposed = 0;
            while (in && token != "</cc_ex_iter>") {
                token.clear();
                if (!(in >> token))
                    break;
                if (token == "<cc_ex_id>") {
                    have_id = static_cast<bool>(in >> exposed);
                    token.clear();
                    in >> token;
                    cci_check(token, "</cc_ex_id>", __LINE__);
                }
            }
            // Exposing again makes the parameter from the current record once the panel exists.
            if (have_id)
                expose_parameter(exposed);
            cci_check(token, "</cc_ex_iter>", __LINE__);
            token.clear();
        }
    }
    cci_check(token, "</cci>", __LINE__);
    select_looks({last_read});
    if (!looks_.empty())
        last_look_id_ = std::max(last_look_id_, looks_.rbegin()->first);
    looks_list_dirty_ = true;
    return in;
}

std::ostream& color_correction_interface::write_xml(std::ostream& out) const
{
    out << "<cci>\n";
    for (const auto& [id, look] : looks_) {
        out << "<cc_iter>\n";
        color::write_color_correction_data(out, *look.data);
        out << "\n</cc_iter>\n";
    }
    out << "\n<cci_next_id>\n" << last_look_id_ << "\n</cci_next_id>";
    for (const int id : exposed_ids_)
        out << "\n<cc_ex_iter>\n\n<cc_ex_id>\n" << id << "\n</cc_ex_id>\n\n</cc_ex_iter>\n";
    out << "\n</cci>";
    return out;
}

void color_correction_interface::reset()
{
    for (const auto& [id, look] : looks_)
        destroy_cc(look.data);
    looks_.clear();
    preview_source_ = 0;
    preview_paused_ = false;
    // The histogram buffers and preview textures go with the panel's GPU state once it exists.
    exposed_ids_.clear();
}

} // namespace vesk::show
