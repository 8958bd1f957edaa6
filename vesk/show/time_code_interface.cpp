#include "vesk/show/time_code_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/show/state_xml.h"

namespace vesk::show {

namespace {

constexpr const char* time_code_source = "vesk/show/time_code_interface_impl";

template <class T>
void time_code_write_value(std::ostream& out, const char* tag, const T& value)
{
    out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void time_code_warn(const char* text)
{
    log_repeated(log_level::warning, "show.time_code", text);
}

// One <time_code_iter> of the current layout, its opening tag consumed.
void time_code_read_iter(std::istream& in, type::time_code_parameters& p)
{
    using state_xml::read_member;
    state_xml::read_children(in, "</time_code_iter>", time_code_source, [&](std::string& token) {
        if (token == "<name>") {
            if (!state_xml::read_line_text(in, "</name>", p.name))
                state_xml::expect_close(in, token, "</name>", time_code_source);
        } else if (token == "<id>") {
            read_member(in, token, p.id, "</id>", time_code_source);
        } else if (token == "<enable>") {
            read_member(in, token, p.enable, "</enable>", time_code_source);
        } else if (token == "<fps>") {
            read_member(in, token, p.fps, "</fps>", time_code_source);
        } else if (token == "<offset_op>") {
            read_member(in, token, p.offset_op, "</offset_op>", time_code_source);
        } else if (token == "<offset>") {
            int64_t value = 0;
            if (in >> value)
                p.offset = value;
            state_xml::expect_close(in, token, "</offset>", time_code_source);
        } else if (token == "<mode>") {
            read_member(in, token, p.mode, "</mode>", time_code_source);
        } else if (token == "<channel>") {
            read_member(in, token, p.channel, "</channel>", time_code_source);
        } else if (token == "<device>") {
            read_member(in, token, p.device, "</device>", time_code_source);
        } else if (token == "<samples>") {
            read_member(in, token, p.samples, "</samples>", time_code_source);
        } else if (token == "<midi>") {
            read_member(in, token, p.midi, "</midi>", time_code_source);
        }
    });
}

} // namespace

time_code_interface::time_code_interface()
{
    base_item_id = ui_ids::no_item_id;
}

void time_code_interface::set_show_data(show_data* data)
{
    show_controller_module::set_show_data(data);
}

type::time_code_data* time_code_interface::table() const
{
    return data_ ? data_->time_codes.get() : nullptr;
}

bool time_code_interface::create_decoder(const type::time_code_parameters& input)
{
    if (decoders_.count(input.id) != 0)
        return false;
    decoders_[input.id] = make_ltc_decoder(input);
    return true;
}

bool time_code_interface::has_decoder(int32_t input_id) const
{
    return decoders_.count(input_id) != 0;
}

void time_code_interface::clear_decoders()
{
    decoders_.clear();
}

type::time_code_parameters* time_code_interface::create_default_input()
{
    type::time_code_data* codes = table();
    if (!codes)
        return nullptr;
    type::time_code_parameters* input = codes->create_input();
    create_decoder(*input);
    selected_input_id = input->id;
    return input;
}

bool time_code_interface::read_xml(std::istream& in)
{
    using state_xml::read_member;
    const bool current = state_xml::peek_open(in, "<time_code_interface_v2>");
    if (!current && !state_xml::peek_open(in, "<time_code_interface>"))
        return false;
    type::time_code_data* codes = table();
    if (codes)
        codes->clear();
    clear_decoders();
    if (!current) {
        // The older layout describes one input.
        type::time_code_parameters* p = create_default_input();
        // clang-format off
        VESK_ASSERT(p != nullptr, "tc_params != 0");
        // clang-format on
        type::time_code_parameters ignored;
        type::time_code_parameters& target = p ? *p : ignored;
        state_xml::read_children(in, "</time_code_interface>", time_code_source, [&](std::string& token) {
            if (token == "<fps>")
                read_member(in, token, target.fps, "</fps>", time_code_source);
            else if (token == "<mode>")
                read_member(in, token, target.mode, "</mode>", time_code_source);
            else if (token == "<audio_slot>")
                read_member(in, token, target.device, "</audio_slot>", time_code_source);
            else if (token == "<audio_channel>")
                read_member(in, token, target.channel, "</audio_channel>", time_code_source);
            else if (token == "<audio_samples>")
                read_member(in, token, target.samples, "</audio_samples>", time_code_source);
            else if (token == "<midi_slot>")
                read_member(in, token, target.midi, "</midi_slot>", time_code_source);
        });
        update_vglui();
        return true;
    }
    bool added = false;
    state_xml::read_children(in, "</time_code_interface_v2>", time_code_source, [&](std::string& token) {
        if (token != "<time_code_list>")
            return;
        state_xml::read_children(in, "</time_code_list>", time_code_source, [&](std::string& inner) {
            if (inner != "<time_code_iter>")
                return;
            auto input = std::make_unique<type::time_code_parameters>();
            time_code_read_iter(in, *input);
            const type::time_code_parameters copy = *input;
            if (!codes || !codes->add(std::move(input))) {
                time_code_warn("Time Code Data Load : failed to load time code parameters");
                return;
            }
            added = true;
            if (!create_decoder(copy))
                time_code_warn("Time Code Data Load : failed to create time code decoder");
        });
    });
    if (!added)
        create_default_input();
    update_vglui();
    return true;
}

void time_code_interface::write_xml(std::ostream& out) const
{
    out << "<time_code_interface_v2>\n<time_code_list>\n";
    if (const type::time_code_data* codes = table()) {
        // A copy: the writer does not hold the table while it writes.
        std::map<int32_t, type::time_code_parameters> copy;
        for (const auto& [id, input] : codes->inputs)
            if (input)
                copy.emplace(id, *input);
        for (const auto& [id, p] : copy) {
            out << "<time_code_iter>\n<name>\n" << p.name << "\n</name>\n";
            time_code_write_value(out, "id", p.id);
            time_code_write_value(out, "enable", p.enable ? 1 : 0);
            time_code_write_value(out, "fps", p.fps);
            time_code_write_value(out, "offset_op", p.offset_op);
            time_code_write_value(out, "offset", p.offset);
            time_code_write_value(out, "mode", p.mode);
            time_code_write_value(out, "channel", p.channel);
            time_code_write_value(out, "device", p.device);
            time_code_write_value(out, "samples", p.samples);
            time_code_write_value(out, "midi", p.midi);
            out << "</time_code_iter>\n";
        }
    }
    out << "</time_code_list>\n</time_code_interface_v2>\n";
}

void time_code_interface::update_output(const timing::time& t, size_t index)
{
    if (index >= outputs.size())
        return;
    outputs[index].last_time = t;
    ++outputs[index].updates;
}

void time_code_interface::render_ltc()
{
    if (type::time_code_data* codes = table())
        for (auto& [id, decoder] : decoders_)
            if (type::time_code_parameters* input = codes->find(id))
                input->receiving = decoder->poll(*input);
}

void time_code_interface::update_vglui()
{
    thin_call("update_vglui");
}

bool time_code_interface::is_panel_visible() const
{
    return false;
}

void time_code_interface::set_panel_visible(bool)
{
    thin_call("set_panel_visible");
}

} // namespace vesk::show
