#include "vesk/show/container_state.h"

#include "vesk/color/color_correction_xml.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/show/state_xml.h"
#include "vesk/system/secret_store.h"

#include <istream>
#include <ostream>

namespace vesk::show {

namespace {

constexpr const char* cs_source = state_xml::clip_state_source;

// The text written in <pa>: the sealed form of the password, the one last read or written when the password
// has not changed since, so an unchanged show saves to the same text.
std::string container_state_sealed_password(const container_state& state)
{
    if (state.password.empty())
        return {};
    auto& note = state.sealed_password;
    if (!note.sealed.empty() && note.password == state.password)
        return note.sealed;
    std::string sealed = system::secret_store::instance().seal(state.password);
    if (sealed.empty()) {
        VESK_LOG_ONCE(log_level::error, "show",
                      "A clip's password cannot be sealed, so it is not saved with the show (the secret key "
                      "file's error says why). Mend the key file and save the show again.");
        return {};
    }
    note.password = state.password;
    note.sealed = sealed;
    return sealed;
}

// The password rule for a value read from <pa>.
void container_state_take_password(container_state& state, const std::string& value, const std::string& clip_name)
{
    state.sealed_password = {};
    if (!system::secret_store::looks_sealed(value)) {
        // A plain password from an older show: used, and sealed at the next save.
        state.password = value;
        return;
    }
    auto& store = system::secret_store::instance();
    if (auto opened = store.open(value)) {
        state.password = *opened;
        state.sealed_password = {*opened, value};
        return;
    }
    state.password.clear();
    const std::string name = !clip_name.empty() ? clip_name
                             : state.color_correction != nullptr
                                 ? "with id " + std::to_string(state.color_correction->id)
                                 : std::string("(unnamed)");
    log_warning << log_module("show") << "The password kept with clip " << name
                << " cannot be opened with this server's secret key " << store.key_path()
                << "; the clip's password is left empty. Copy the key file of the server that saved the show to "
                << store.key_path() << " (mode 0600) and load the show again, or enter the password anew." << log_end();
}

// The media rule of layouts whose media name may lack its extension: a Media clip named without any "."
// refers to a video clip info file.
void container_state_apply_media_rule(container_state& state)
{
    if (state.media_mode == container_state::media_mode_media && state.media_name.find('.') == std::string::npos)
        state.media_name += ".vci";
}

void container_state_read_line_member(std::istream& in, std::string& token, std::string& member,
                                      const std::string& close)
{
    if (state_xml::read_line_text(in, close, member))
        token = close;
    else
        state_xml::expect_close(in, token, close, cs_source);
}

void container_state_read_time(std::istream& in, std::string& token, timing::time& member, const std::string& close)
{
    timing::read_time(in, member);
    state_xml::expect_close(in, token, close, cs_source);
}

void container_state_read_fx_src_2(std::istream& in, std::string& token, container_state& state,
                                   const std::string& close)
{
    state.fx_src_2 = state_xml::read_int(in, state.fx_src_2);
    state_xml::expect_close(in, token, close, cs_source);
    if (state.fx_src_2 < 0)
        state.fx_src_2 = state.fx_src_1;
}

void container_state_read_cs2(std::istream& in, container_state& state, const std::string& clip_name)
{
    using namespace state_xml;
    enum class media_name_source { none, line, block };
    media_name_source name_source = media_name_source::none;
    bool has_cccs = false;
    color::color_curves older_curves;

    read_children(in, "</cs2>", cs_source, [&](std::string& token) {
        const auto member = [&](auto& value, const char* close) { read_member(in, token, value, close, cs_source); };
        const auto wrapper_close = [&](const char* close) { expect_close(in, token, close, cs_source); };
        if (token == "<mm>") {
            const int32_t type = read_int(in, 0);
            state.set_media_mode(type);
            expect_close(in, token, "</mm>", cs_source);
        } else if (token == "<pt>") {
            member(state.preload, "</pt>");
        } else if (token == "<cd>") {
            member(state.cmix, "</cd>");
        } else if (token == "<ad>") {
            member(state.auto_scroll, "</ad>");
        } else if (token == "<fi>") {
            member(state.fade_in, "</fi>");
        } else if (token == "<fo>") {
            member(state.fade_out, "</fo>");
        } else if (token == "<vra>") {
            member(state.virtual_projector_normal_shading, "</vra>");
        } else if (token == "<vrif>") {
            member(state.virtual_projector_inner_fade, "</vrif>");
        } else if (token == "<vrof>") {
            member(state.virtual_projector_outer_fade, "</vrof>");
        } else if (token == "<fs1>") {
            member(state.fx_src_1, "</fs1>");
        } else if (token == "<fs2>") {
            container_state_read_fx_src_2(in, token, state, "</fs2>");
        } else if (token == "<ci>") {
            member(state.cue_id, "</ci>");
        } else if (token == "<si>") {
            member(state.sequence_id, "</si>");
        } else if (token == "<ii>") {
            member(state.input_id, "</ii>");
        } else if (token == "<vri>") {
            member(state.virtual_projector_id, "</vri>");
        } else if (token == "<lfi>") {
            member(state.linked_fixture_id, "</lfi>");
        } else if (token == "<vrs>") {
            member(state.virtual_projector_shadows, "</vrs>");
        } else if (token == "<pd>") {
            member(state.proxy_draw_only_in_composer, "</pd>");
        } else if (token == "<mlp>") {
            member(state.media_layer_play, "</mlp>");
        } else if (token == "<lip>") {
            member(state.lock_in_point, "</lip>");
        } else if (token == "<lop>") {
            member(state.lock_out_point, "</lop>");
        } else if (token == "<os>") {
            container_state_read_time(in, token, state.offset_start, "</os>");
        } else if (token == "<oe>") {
            container_state_read_time(in, token, state.offset_end, "</oe>");
        } else if (token == "<mn>") {
            container_state_read_line_member(in, token, state.media_name, "</mn>");
            name_source = media_name_source::line;
        } else if (token == "<mn2>") {
            state.media_name = string_utils::read_text_until_tag(in, "</mn2>");
            name_source = media_name_source::block;
            token = "</mn2>";
        } else if (token == "<fe>") {
            container_state_read_line_member(in, token, state.file_extension, "</fe>");
        } else if (token == "<ho>") {
            container_state_read_line_member(in, token, state.hostname, "</ho>");
        } else if (token == "<pa>") {
            std::string value;
            container_state_read_line_member(in, token, value, "</pa>");
            container_state_take_password(state, value, clip_name);
        } else if (token == "<pname>") {
            state.playlist_name = string_utils::read_text_until_tag(in, "</pname>");
            token = "</pname>";
        } else if (token == "<cc_v2>") {
            for (size_t i = 0; i < 3; ++i)
                state.clip_color[i] = read_double(in, state.clip_color[i]);
            expect_close(in, token, "</cc_v2>", cs_source);
        } else if (token == "<fxs>") {
            read_fx_stack(in, state.fx_stack);
            wrapper_close("</fxs>");
        } else if (token == "<fxts>") {
            read_fx_graph_source(in, state.fx_graph_source);
            wrapper_close("</fxts>");
        } else if (token == "<pss>") {
            read_particle_system_settings(in, state.particle_system);
            wrapper_close("</pss>");
        } else if (token == "<cats>") {
            read_alpha_transfer_settings(in, state.alpha_transfer);
            wrapper_close("</cats>");
        } else if (token == "<cccs>") {
            read_color_correction_settings(in, *state.color_correction);
            has_cccs = true;
            wrapper_close("</cccs>");
        } else if (token == "<ccccs>") {
            read_color_curves(in, older_curves);
            wrapper_close("</ccccs>");
        } else if (token == "<comst>") {
            read_composition_settings(in, state.composition);
            wrapper_close("</comst>");
        } else if (token == "<apst>") {
            read_audio_playback_settings(in, state.audio_playback);
            wrapper_close("</apst>");
        } else if (token == "<sss>") {
            read_shadow_session_settings(in, state.shadow_session);
            wrapper_close("</sss>");
        }
    });

    if (!has_cccs) {
        // A state without the colour-correction element takes its curves from the older element, or the
        // identity: the clip's curves are always replaced.
        state.color_correction->curves = older_curves;
        state.color_correction->curves.update();
    }
    if (name_source != media_name_source::block)
        container_state_apply_media_rule(state);
}

void container_state_read_oldest(std::istream& in, container_state& state)
{
    using namespace state_xml;
    read_children(in, "</container_state>", cs_source, [&](std::string& token) {
        const auto member = [&](auto& value, const char* close) { read_member(in, token, value, close, cs_source); };
        if (token == "<media_mode>") {
            state.media_mode = read_int(in, state.media_mode);
            if (state.media_mode == container_state::media_mode_fx_stack)
                replace_stack_fx(state.fx_stack, false);
            else
                state.fx_stack.reset();
            expect_close(in, token, "</media_mode>", cs_source);
        } else if (token == "<preload>") {
            member(state.preload, "</preload>");
        } else if (token == "<cmix>") {
            member(state.cmix, "</cmix>");
        } else if (token == "<auto_scroll>") {
            member(state.auto_scroll, "</auto_scroll>");
        } else if (token == "<fade_in>") {
            member(state.fade_in, "</fade_in>");
        } else if (token == "<fade_out>") {
            member(state.fade_out, "</fade_out>");
        } else if (token == "<vra>") {
            member(state.virtual_projector_normal_shading, "</vra>");
        } else if (token == "<fx_src_1>") {
            member(state.fx_src_1, "</fx_src_1>");
        } else if (token == "<fx_src_2>") {
            container_state_read_fx_src_2(in, token, state, "</fx_src_2>");
        } else if (token == "<cue_id>") {
            member(state.cue_id, "</cue_id>");
        } else if (token == "<sequence_id>") {
            member(state.sequence_id, "</sequence_id>");
        } else if (token == "<input_id>") {
            member(state.input_id, "</input_id>");
        } else if (token == "<vri>") {
            member(state.virtual_projector_id, "</vri>");
        } else if (token == "<vrs>") {
            member(state.virtual_projector_shadows, "</vrs>");
        } else if (token == "<proxy_draw_only_in_composer>") {
            member(state.proxy_draw_only_in_composer, "</proxy_draw_only_in_composer>");
        } else if (token == "<offset_start>") {
            container_state_read_time(in, token, state.offset_start, "</offset_start>");
        } else if (token == "<offset_end>") {
            container_state_read_time(in, token, state.offset_end, "</offset_end>");
        } else if (token == "<media_name>") {
            container_state_read_line_member(in, token, state.media_name, "</media_name>");
        } else if (token == "<file_extension>") {
            container_state_read_line_member(in, token, state.file_extension, "</file_extension>");
        } else if (token == "<hostname>") {
            container_state_read_line_member(in, token, state.hostname, "</hostname>");
        } else if (token == "<password>") {
            // Always plain in this layout; sealed at the next save.
            container_state_read_line_member(in, token, state.password, "</password>");
            state.sealed_password = {};
        }
    });
    container_state_apply_media_rule(state);
}

} // namespace

container_state::container_state() : color_correction(color_correction_interface::instance().create_clip_data()) {}

container_state::~container_state()
{
    color_correction_interface::instance().release_clip_data(std::move(color_correction));
}

container_state::container_state(const container_state& other)
    : color_correction(color_correction_interface::instance().duplicate_clip_data(other.color_correction))
{
    copy_values_from(other);
}

container_state& container_state::operator=(const container_state& other)
{
    if (this == &other)
        return *this;
    copy_values_from(other);
    // The record keeps its own colour-correction record (the panel may share it) and takes the values.
    if (other.color_correction)
        *color_correction = *other.color_correction;
    return *this;
}

void container_state::copy_values_from(const container_state& other)
{
    media_mode = other.media_mode;
    cmix = other.cmix;
    auto_scroll = other.auto_scroll;
    fade_in = other.fade_in;
    fade_out = other.fade_out;
    fade_level = other.fade_level;
    preload = other.preload;
    media_name = other.media_name;
    file_extension = other.file_extension;
    fx_src_1 = other.fx_src_1;
    fx_src_2 = other.fx_src_2;
    proxy_draw_only_in_composer = other.proxy_draw_only_in_composer;
    media_layer_play = other.media_layer_play;
    cue_id = other.cue_id;
    sequence_id = other.sequence_id;
    input_id = other.input_id;
    virtual_projector_id = other.virtual_projector_id;
    offset_start = other.offset_start;
    offset_end = other.offset_end;
    hostname = other.hostname;
    password = other.password;
    playlist_name = other.playlist_name;
    clip_color = other.clip_color;
    fx_stack = other.fx_stack ? other.fx_stack->clone() : nullptr;
    fx_graph_source = other.fx_graph_source;
    particle_system = other.particle_system;
    alpha_transfer = other.alpha_transfer;
    composition = other.composition;
    audio_playback = other.audio_playback;
    shadow_session = other.shadow_session;
    virtual_projector_shadows = other.virtual_projector_shadows;
    virtual_projector_normal_shading = other.virtual_projector_normal_shading;
    virtual_projector_inner_fade = other.virtual_projector_inner_fade;
    virtual_projector_outer_fade = other.virtual_projector_outer_fade;
    lock_in_point = other.lock_in_point;
    lock_out_point = other.lock_out_point;
    linked_fixture_id = other.linked_fixture_id;
    sealed_password = other.sealed_password;
}

void container_state::set_media_mode(int32_t type)
{
    media_mode = type;
    if (type == media_mode_fx_stack)
        replace_stack_fx(fx_stack, false);
    else
        fx_stack.reset();
}

void replace_stack_fx(std::unique_ptr<stack_fx>& stack, bool is_volumetric)
{
    stack = std::make_unique<stack_fx>();
    // The clip editor's panel shows the stack's effects from this base on (before any effect joins).
    stack->set_base_item_id(ui_ids::show_base_item_id + ui_ids::stack_fx_items);
    stack->set_is_volumetric(is_volumetric);
}

std::istream& read_fx_stack(std::istream& in, std::unique_ptr<stack_fx>& stack)
{
    using namespace state_xml;
    if (!peek_open(in, "<fxs>"))
        return in;
    stack.reset();
    read_children(in, "</fxs>", cs_source, [&](std::string& token) {
        if (token != "<stack_fx>")
            return;
        replace_stack_fx(stack, false);
        stack->load_xml(in);
        expect_close(in, token, "</stack_fx>", cs_source);
    });
    return in;
}

std::istream& read_color_correction_settings(std::istream& in, color::color_correction_data& data)
{
    using namespace state_xml;
    read_element(in, "<ccs>", "</ccs>", cs_source, [&](std::string& token) {
        if (token != "<ccd>")
            return;
        color::read_color_correction_data(in, data);
        expect_close(in, token, "</ccd>", cs_source);
    });
    return in;
}

std::istream& read_color_curves(std::istream& in, color::color_curves& curves)
{
    using namespace state_xml;
    if (!peek_open(in, "<cccs>"))
        return in;
    curves.clear();
    read_children(in, "</cccs>", cs_source, [&](std::string& token) {
        if (token == "<ctrl_pts>") {
            color::read_control_points(in, curves, cs_source);
            token = "</ctrl_pts>";
        }
    });
    curves.update();
    return in;
}

std::istream& read_container_state(std::istream& in, container_state& state, const std::string& clip_name)
{
    if (state_xml::peek_open(in, "<cs2>")) {
        state.offset_end = timing::time();
        container_state_read_cs2(in, state, clip_name);
    } else if (state_xml::peek_open(in, "<container_state>")) {
        state.offset_end = timing::time();
        container_state_read_oldest(in, state);
    }
    return in;
}

std::ostream& write_container_state(std::ostream& out, const container_state& state)
{
    using state_xml::write_double;
    const auto blank_double = [&](const char* open, double value, const char* close) {
        out << open;
        write_double(out, value);
        out << close;
    };
    out << "<cs2>\n";
    out << "<mm> " << state.media_mode << " </mm> ";
    blank_double("<pt> ", state.preload, " </pt> ");
    blank_double("<cd> ", state.cmix, " </cd> ");
    blank_double("<ad> ", state.auto_scroll, " </ad> ");
    blank_double(" <fi> ", state.fade_in, " </fi> ");
    blank_double(" <fo> ", state.fade_out, " </fo> ");
    out << "\n<mn2>\n" << string_utils::xml_escape(state.media_name) << "\n</mn2>\n";
    state_xml::write_line_text(out, "fe", state.file_extension);
    out << "<fs1> " << state.fx_src_1 << " </fs1> "
        << " <fs2> " << state.fx_src_2 << " </fs2> "
        << " <ci> " << state.cue_id << " </ci> "
        << " <si> " << state.sequence_id << " </si> "
        << " <ii> " << state.input_id << " </ii> ";
    out << "\n<vri>\n"
        << state.virtual_projector_id << "\n</vri> "
        << "\n<vrs>\n"
        << (state.virtual_projector_shadows ? 1 : 0) << "\n</vrs> ";
    blank_double("\n<vra>\n", state.virtual_projector_normal_shading, "\n</vra> ");
    blank_double("\n<vrif>\n", state.virtual_projector_inner_fade, "\n</vrif> ");
    blank_double("\n<vrof>\n", state.virtual_projector_outer_fade, "\n</vrof> ");
    out << " <os> ";
    timing::write_time(out, state.offset_start);
    out << " </os> "
        << " <oe> ";
    timing::write_time(out, state.offset_end);
    out << " </oe> ";
    state_xml::write_line_text(out, "ho", state.hostname);
    state_xml::write_line_text(out, "pa", container_state_sealed_password(state));
    out << " <pd> " << (state.proxy_draw_only_in_composer ? 1 : 0) << " </pd> "
        << " <mlp> " << (state.media_layer_play ? 1 : 0) << " </mlp> ";
    out << "\n<pname>\n" << string_utils::xml_escape(state.playlist_name) << "\n</pname>\n";
    out << "\n<cc_v2>\n";
    write_double(out, state.clip_color[0]);
    out << " ";
    write_double(out, state.clip_color[1]);
    out << " ";
    write_double(out, state.clip_color[2]);
    out << "\n</cc_v2>\n";

    out << "\n<fxs>\n"
        << "<fxs>\n";
    if (state.fx_stack) {
        out << "<stack_fx>\n";
        state.fx_stack->save_xml(out);
        out << "\n</stack_fx>\n";
    }
    out << "\n</fxs>\n"
        << "\n</fxs>\n";
    out << "\n<fxts>\n";
    write_fx_graph_source(out, state.fx_graph_source);
    out << "\n</fxts>\n"
        << "\n<pss>\n";
    write_particle_system_settings(out, state.particle_system);
    out << "\n</pss>\n"
        << "\n<cats>\n";
    write_alpha_transfer_settings(out, state.alpha_transfer);
    out << "\n</cats>\n"
        << "\n<cccs>\n"
        << "<ccs>\n";
    if (state.color_correction) {
        out << "<ccd>\n";
        color::write_color_correction_data(out, *state.color_correction);
        out << "\n</ccd>\n";
    }
    out << "\n</ccs>\n"
        << "\n</cccs>\n"
        << "\n<comst>\n";
    write_composition_settings(out, state.composition);
    out << "\n</comst>\n"
        << "\n<apst>\n";
    write_audio_playback_settings(out, state.audio_playback);
    out << "\n</apst>\n"
        << "\n<sss>\n";
    write_shadow_session_settings(out, state.shadow_session);
    out << "\n</sss>\n";
    out << "\n<lip>\n"
        << (state.lock_in_point ? 1 : 0) << "\n</lip>\n"
        << "\n<lop>\n"
        << (state.lock_out_point ? 1 : 0) << "\n</lop>\n"
        << "\n<lfi>\n"
        << state.linked_fixture_id << "\n</lfi>\n";
    out << "\n</cs2>\n";
    return out;
}

} // namespace vesk::show
