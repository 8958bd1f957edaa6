// The clip state <cs2>: exact written text, write -> read -> write, the older layouts, the reader's rules,
// sealed passwords, and damaged text.

#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"
#include "tests/vesk/show/state_test_support.h"
#include "vesk/color/color_correction_xml.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/show/container_state.h"
#include "vesk/system/secret_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace vesk::show {
namespace {

// A stack member with one slider, written in the base's short form.
class state_probe_fx : public media::fx::light_fx {
public:
    state_probe_fx() : light_fx("state probe", "state_probe_fx", 1) { add_parameter(0, "level", 2, 0.5, 0, 1); }
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override {}
};

// Every test of this program seals under one key in a folder of its own, never the user's.
void use_test_secret_key()
{
    static vesk::test::temp_dir folder;
    static const bool set = [] {
        ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        return true;
    }();
    (void)set;
    ASSERT_EQ(system::secret_store::instance().key_path(), folder.file("vesk/secret.key"));
}

std::string state_text(const container_state& state)
{
    std::ostringstream out;
    write_container_state(out, state);
    return out.str();
}

container_state read_state(const std::string& text, const std::string& clip_name = {})
{
    container_state state;
    std::istringstream in(text);
    read_container_state(in, state, clip_name);
    return state;
}

template <class T>
std::string with(std::ostream& (*write)(std::ostream&, const T&), const T& value)
{
    std::ostringstream out;
    write(out, value);
    return out.str();
}

container_state sample_state()
{
    container_state state;
    state.set_media_mode(1);
    state.preload = 2;
    state.cmix = 0.5;
    state.fade_in = 1;
    state.fade_out = 1.5;
    state.media_name = "clip one.mov";
    state.fx_src_1 = 4;
    state.fx_src_2 = 5;
    state.input_id = 2;
    state.virtual_projector_id = 3;
    state.virtual_projector_shadows = true;
    state.virtual_projector_normal_shading = 0.25;
    state.offset_start = timing::time(1000000.0);
    state.hostname = "host a";
    state.proxy_draw_only_in_composer = true;
    state.lock_in_point = true;
    state.linked_fixture_id = 9;
    state.color_correction->id = 12;
    return state;
}

TEST(StateContainer, WriterProducesTheExactLayout)
{
    const container_state state = sample_state();
    std::ostringstream ccd;
    color::write_color_correction_data(ccd, *state.color_correction);
    const std::string expected =
        std::string("<cs2>\n") +
        "<mm> 1 </mm> <pt> 2 </pt> <cd> 0.5 </cd> <ad> 0 </ad>  <fi> 1 </fi>  <fo> 1.5 </fo> " +
        "\n<mn2>\nclip one.mov\n</mn2>\n" + "\n<fe>\n.mov\n</fe>\n" +
        "<fs1> 4 </fs1>  <fs2> 5 </fs2>  <ci> -1 </ci>  <si> -1 </si>  <ii> 2 </ii> " +
        "\n<vri>\n3\n</vri> \n<vrs>\n1\n</vrs> \n<vra>\n0.25\n</vra> \n<vrif>\n0\n</vrif> \n<vrof>\n0\n</vrof> " +
        " <os> <time>\n<usec> 1000000 </usec>\n</time>\n </os>  <oe> <time>\n<usec> 0 </usec>\n</time>\n </oe> " +
        "\n<ho>\nhost a\n</ho>\n" + "\n<pa>\n\n</pa>\n" + " <pd> 1 </pd>  <mlp> 0 </mlp> " +
        "\n<pname>\nAll Playback Media\n</pname>\n" + "\n<cc_v2>\n0.3 0.3 0.3\n</cc_v2>\n" +
        "\n<fxs>\n<fxs>\n\n</fxs>\n\n</fxs>\n" + "\n<fxts>\n" + with(write_fx_graph_source, state.fx_graph_source) +
        "\n</fxts>\n" + "\n<pss>\n" + with(write_particle_system_settings, state.particle_system) + "\n</pss>\n" +
        "\n<cats>\n" + with(write_alpha_transfer_settings, state.alpha_transfer) + "\n</cats>\n" +
        "\n<cccs>\n<ccs>\n<ccd>\n" + ccd.str() + "\n</ccd>\n\n</ccs>\n\n</cccs>\n" + "\n<comst>\n" +
        with(write_composition_settings, state.composition) + "\n</comst>\n" + "\n<apst>\n" +
        with(write_audio_playback_settings, state.audio_playback) + "\n</apst>\n" + "\n<sss>\n" +
        with(write_shadow_session_settings, state.shadow_session) + "\n</sss>\n" +
        "\n<lip>\n1\n</lip>\n\n<lop>\n0\n</lop>\n\n<lfi>\n9\n</lfi>\n" + "\n</cs2>\n";
    EXPECT_EQ(state_text(state), expected);

    // An FX Stack clip writes its (new, empty) stack inside two <fxs> and two <stack_fx> tags.
    container_state stack_clip;
    stack_clip.set_media_mode(3);
    EXPECT_NE(state_text(stack_clip)
                  .find("\n<fxs>\n<fxs>\n<stack_fx>\n<stack_fx>\n<selected_index>\n-1\n"
                        "</selected_index>\n<next_fx_base_id>\n520\n</next_fx_base_id>\n"
                        "<is_volumetric>\n0\n</is_volumetric>\n\n</stack_fx>\n\n</stack_fx>\n\n"
                        "</fxs>\n\n</fxs>\n"),
              std::string::npos);
}

// A python tokenizer that knows nothing of our reader finds the element balanced and its children in order.
TEST(StateContainer, TokenizerSeesTheChildrenInOrder)
{
    vesk::test::temp_dir folder;
    container_state state = sample_state();
    state.set_media_mode(3);
    vesk::test::write_file(folder.file("cs2.txt"), state_text(state));
    const char* source = std::getenv("VESK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string children = vesk::test::command_output(
        std::string("python3 ") + source + "/tests/vesk/show/state_tokenize.py " + folder.file("cs2.txt"));
    EXPECT_EQ(children, "mm\npt\ncd\nad\nfi\nfo\nmn2\nfe\nfs1\nfs2\nci\nsi\nii\nvri\nvrs\nvra\nvrif\nvrof\nos\noe\n"
                        "ho\npa\npd\nmlp\npname\ncc_v2\nfxs\nfxts\npss\ncats\ncccs\ncomst\napst\nsss\nlip\nlop\nlfi\n");
}

TEST(StateContainer, WriteReadWriteIsIdentical)
{
    use_test_secret_key();
    container_state state = sample_state();
    state.media_name = "first line\nsecond & <line>";
    state.playlist_name = "";
    state.password = "Tr0ub4dor&3";
    state.clip_color = {0.1, 0.2, 0.75, 0.5};
    state.fx_graph_source.sources = {{1, 2}};
    state.audio_playback.channel_map = {{0, 0}};
    state.shadow_session.engine.set_dmx_address_filter("[1.1-1.4]");
    state.color_correction->saturation = 0.5;
    state.color_correction->curves.curves[0] = {{0, 0.1}, {1, 0.9}};
    state.color_correction->curves.update();
    const std::string first = state_text(state);

    const container_state back = read_state(first);
    EXPECT_EQ(back.media_name, state.media_name);
    EXPECT_EQ(back.playlist_name, "");
    EXPECT_EQ(back.password, state.password);
    EXPECT_EQ(back.hostname, "host a");
    EXPECT_EQ(back.offset_start, state.offset_start);
    EXPECT_EQ(back.fx_src_2, 5);
    EXPECT_EQ(back.clip_color[2], 0.75);
    EXPECT_EQ(back.clip_color[3], 1.0); // alpha is not stored
    EXPECT_EQ(back.fx_graph_source, state.fx_graph_source);
    EXPECT_EQ(back.audio_playback, state.audio_playback);
    EXPECT_EQ(back.shadow_session, state.shadow_session);
    EXPECT_EQ(back.color_correction->saturation, 0.5);
    EXPECT_EQ(back.color_correction->curves, state.color_correction->curves);
    EXPECT_TRUE(back.lock_in_point);
    EXPECT_EQ(back.linked_fixture_id, 9);
    EXPECT_EQ(state_text(back), first);
}

// The stack inside a clip's <fxs> is the effect stack itself: a member the factory does not know is dropped
// (logged) and the others load, with their ids repaired; what is written then reads back the same.
TEST(StateContainer, EffectStackReadsItsMembers)
{
    vesk::media::fx::light_fx_factory::instance().register_fx(
        "state probe", [] { return std::make_unique<state_probe_fx>(); }, 11);
    const std::string stack =
        "<stack_fx>\n\n<stack_fx_iter_v2>\n<fx_name>\nblur  fx\n</fx_name>\n<fx_base_id>\n500\n"
        "</fx_base_id>\n<fx_active>\n1\n</fx_active>\n<blur>   <radius> 3 </radius>\t</blur>\n\n"
        "</stack_fx_iter_v2>\n\n<stack_fx_iter_v2>\n<fx_name>\nstate  probe\n</fx_name>\n<fx_base_id>\n500\n"
        "</fx_base_id>\n<fx_active>\n0\n</fx_active>\n<state_probe_fx>\nlevel 0.25\n</state_probe_fx>\n\n"
        "</stack_fx_iter_v2>\n<selected_index>\n0\n</selected_index>\n<next_fx_base_id>\n"
        "600\n</next_fx_base_id>\n<is_volumetric>\n0\n</is_volumetric>\n\n</stack_fx>";
    const std::string text =
        "<cs2>\n<mm> 3 </mm>\n<fxs>\n<fxs>\n<stack_fx>\n" + stack + "\n\n</stack_fx>\n\n</fxs>\n\n</fxs>\n</cs2>\n";
    const vesk::test::log_mark mark;
    const container_state state = read_state(text);
    EXPECT_EQ(mark.count_containing("Cannot create fx with name : blur fx. It is not a valid fx name."), 1u);
    ASSERT_NE(state.fx_stack, nullptr);
    ASSERT_EQ(state.fx_stack->size(), 1u);
    EXPECT_EQ(state.fx_stack->fx_base_id_at(0), 600);
    EXPECT_FALSE(state.fx_stack->fx_active_at(0));
    EXPECT_EQ(state.fx_stack->get_parameter(600).value, 0.25);
    EXPECT_EQ(state.fx_stack->get_base_item_id(), 20531000);
    EXPECT_EQ(state.fx_stack->fx_at(0)->get_base_item_id(), 20531000);
    const std::string first = state_text(state);
    EXPECT_NE(first.find("\n<fxs>\n<fxs>\n<stack_fx>\n<stack_fx>\n\n<stack_fx_iter_v2>\n<fx_name>\nstate probe\n"
                         "</fx_name>\n<fx_base_id>\n600\n</fx_base_id>\n<fx_active>\n0\n</fx_active>\n"
                         "<state_probe_fx>\nlevel 0.25\n</state_probe_fx>\n\n</stack_fx_iter_v2>\n"
                         "<selected_index>\n0\n</selected_index>\n<next_fx_base_id>\n700\n</next_fx_base_id>\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(state_text(read_state(first)), first);

    // A copied clip holds its own stack with the same members.
    const container_state copy = state;
    ASSERT_NE(copy.fx_stack, nullptr);
    EXPECT_NE(copy.fx_stack.get(), state.fx_stack.get());
    EXPECT_EQ(state_text(copy), first);
    EXPECT_NE(copy.color_correction.get(), state.color_correction.get());
}

// Text in, members out: the reader's rules and the older layouts.
TEST(StateContainer, ReaderRules)
{
    {
        // A clip of type 1 named without a dot in <mn> gets ".vci"; the same name in <mn2> is kept.
        EXPECT_EQ(read_state("<cs2> <mm> 1 </mm> <mn>\nmy clip\n</mn> </cs2>").media_name, "my clip.vci");
        EXPECT_EQ(read_state("<cs2> <mm> 1 </mm> <mn2>\nmy clip\n</mn2>\n</cs2>").media_name, "my clip");
        EXPECT_EQ(read_state("<cs2> <mm> 2 </mm> <mn>\nmy clip\n</mn> </cs2>").media_name, "my clip");
    }
    {
        // <fs2> -1 takes the <fs1> of that moment.
        EXPECT_EQ(read_state("<cs2> <fs1> 7 </fs1> <fs2> -1 </fs2> </cs2>").fx_src_2, 7);
        EXPECT_EQ(read_state("<cs2> <fs2> -1 </fs2> <fs1> 7 </fs1> </cs2>").fx_src_2, -1);
    }
    {
        // <mm> 3 then an <fxs> without a stack: no stack.
        EXPECT_EQ(read_state("<cs2> <mm> 3 </mm> <fxs> <fxs> </fxs> </fxs> </cs2>").fx_stack, nullptr);
        EXPECT_NE(read_state("<cs2> <mm> 3 </mm> </cs2>").fx_stack, nullptr);
    }
    {
        // Without <cccs> the curves are reset to the identity, or taken from the older <ccccs>.
        container_state state;
        state.color_correction->curves.curves[1] = {{0, 1}, {1, 0}};
        state.color_correction->curves.update();
        std::istringstream in("<cs2> </cs2>");
        read_container_state(in, state);
        EXPECT_TRUE(state.color_correction->curves.is_identity);

        const container_state older = read_state(
            "<cs2> <ccccs> <cccs> <ctrl_pts> 3 0 0 0.5 0.6 1 1 0 1 0.5 0.5 </ctrl_pts> </cccs> </ccccs> </cs2>");
        const auto& curves = older.color_correction->curves.curves;
        EXPECT_EQ(curves[0].size(), 3u);
        for (size_t k = 1; k < 4; ++k)
            EXPECT_EQ(curves[k], (std::vector<color::color_curves::point>{{0, 0}, {1, 1}})) << k;
        EXPECT_FALSE(older.color_correction->curves.is_identity);
    }
    {
        // An empty media name and file extension read back empty; <ap_st> inside <apst> drops the default.
        const container_state state =
            read_state("<cs2>\n<mn2>\n\n</mn2>\n\n<fe>\n\n</fe>\n<apst>\n<ap_st>\n</ap_st>\n</apst>\n</cs2>\n");
        EXPECT_EQ(state.media_name, "");
        EXPECT_EQ(state.file_extension, "");
        EXPECT_TRUE(state.audio_playback.channel_map.empty());
    }
    {
        // A wrapper without its inner element: the record keeps its values and the wrapper closes normally.
        test::log_mark mark;
        const container_state state = read_state("<cs2> <cats> </cats> <lfi> 4 </lfi> </cs2>");
        EXPECT_EQ(state.alpha_transfer, alpha_transfer_settings{});
        EXPECT_EQ(state.linked_fixture_id, 4);
        EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));
    }
    {
        // The oldest layout: plain password, the media rule, <fx_src_2> -1.
        const container_state state =
            read_state("<container_state>\n<media_mode> 1 </media_mode>\n<fade_in> 2 </fade_in>\n<media_name>\n"
                       "my clip\n</media_name>\n<fx_src_1> 3 </fx_src_1> <fx_src_2> -1 </fx_src_2>\n<password>\n"
                       "old secret\n</password>\n<offset_start> <time>\n<usec> 5 </usec>\n</time>\n"
                       "</offset_start>\n<unknown> 1 </unknown>\n</container_state>\n");
        EXPECT_EQ(state.media_name, "my clip.vci");
        EXPECT_EQ(state.fade_in, 2);
        EXPECT_EQ(state.fx_src_2, 3);
        EXPECT_EQ(state.password, "old secret");
        EXPECT_EQ(state.offset_start, timing::time(5.0));
    }
    {
        // A missing closing tag is reported with the expression and the source, and reading goes on.
        test::log_mark mark;
        const container_state state = read_state("<cs2> <mm> 1 <pt> 4 </pt> </cs2>");
        EXPECT_EQ(state.media_mode, 1);
        EXPECT_TRUE(mark.any_containing("token == ::std::string( \"</mm>\" )"));
        EXPECT_TRUE(mark.any_containing("vesk/show/layer_container_impl"));
    }
}

TEST(StateContainer, AForeignTokenIsLeftUnreadAndTheStateUnchanged)
{
    for (const std::string& text : std::vector<std::string>{"<cs> <cs2> </cs2> </cs>", "<mm> 1 </mm>", "", "   "}) {
        container_state state;
        state.offset_end = timing::time(42.0);
        state.fade_in = 3;
        std::istringstream in(text);
        read_container_state(in, state);
        EXPECT_EQ(state.offset_end, timing::time(42.0)) << text;
        EXPECT_EQ(state.fade_in, 3) << text;
        EXPECT_EQ(test::rest_of(in), text);
    }
    // Each nested reader of the clip state too.
    for (const std::string& text :
         std::vector<std::string>{" <stack_fx> </stack_fx>", " <ccd> </ccd>", " <ctrl_pts> </ctrl_pts>"}) {
        std::unique_ptr<stack_fx> stack = std::make_unique<stack_fx>();
        color::color_correction_data data;
        data.hue = 3;
        color::color_curves curves;
        curves.curves[0] = {{0, 1}};
        std::istringstream a(text), b(text), c(text);
        read_fx_stack(a, stack);
        read_color_correction_settings(b, data);
        read_color_curves(c, curves);
        EXPECT_NE(stack, nullptr);
        EXPECT_EQ(data.hue, 3);
        EXPECT_EQ(curves.curves[0].size(), 1u);
        EXPECT_EQ(test::rest_of(a), text);
        EXPECT_EQ(test::rest_of(b), text);
        EXPECT_EQ(test::rest_of(c), text);
    }
}

TEST(StateContainer, PasswordIsSealedAndOpensOnlyUnderTheClusterKey)
{
    use_test_secret_key();
    const std::string secret = "Tr0ub4dor&3";
    test::log_mark mark;

    // A plain value from an older show is used, and sealed at the next save.
    container_state plain = read_state("<cs2>\n<pa>\n" + secret + "\n</pa>\n</cs2>\n");
    EXPECT_EQ(plain.password, secret);
    const std::string saved = state_text(plain);
    EXPECT_EQ(saved.find(secret), std::string::npos);
    const size_t at = saved.find("\n<pa>\nsv1:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(read_state(saved).password, secret);
    EXPECT_EQ(state_text(read_state(saved)), saved); // an unchanged password saves to the same text

    // A changed password is sealed anew.
    plain.password = "other";
    const std::string changed = state_text(plain);
    EXPECT_NE(changed, saved);
    EXPECT_EQ(read_state(changed).password, "other");

    // Sealed under another key (a server that does not share the key file): empty, one warning naming the
    // clip; damaged or future-version values the same. Never taken as the password itself.
    vesk::test::temp_dir other_folder;
    system::secret_store other_store(other_folder.file("other.key"));
    const std::string foreign = other_store.seal(secret);
    ASSERT_EQ(foreign.rfind("sv1:", 0), 0u);
    for (const std::string& value : {foreign, std::string("sv1:AAAA"), std::string("sv1:not base64!"),
                                     std::string("sv2:") + foreign.substr(4), std::string("sv1:")}) {
        test::log_mark one;
        const container_state state = read_state("<cs2>\n<pa>\n" + value + "\n</pa>\n</cs2>\n", "\"Intro 3\"");
        EXPECT_EQ(state.password, "") << value;
        EXPECT_EQ(one.count_containing("The password kept with clip \"Intro 3\" cannot be opened"), 1u) << value;
        EXPECT_EQ(state_text(state).find(value), std::string::npos) << value;
    }
    // No log line ever holds the password.
    for (const auto& line : mark.lines())
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// Cut and mangled texts are read without a crash or an unbounded allocation; counts are bounded.
TEST(StateContainer, DamagedTextNeverCrashes)
{
    use_test_secret_key();
    container_state state = sample_state();
    state.set_media_mode(3);
    state.password = "pw";
    state.fx_graph_source.unlinked_sources = {1, 2};
    const std::string good = state_text(state) + "<ccccs> <cccs> <ctrl_pts> 2 0 0 1 1 </ctrl_pts> </cccs> </ccccs>";
    for (size_t cut = 0; cut < good.size(); cut += 5) {
        container_state target;
        std::istringstream in(good.substr(0, cut));
        read_container_state(in, target);
        EXPECT_NE(target.color_correction, nullptr);
    }
    for (size_t at = 0; at < good.size(); at += 11) {
        for (const char replacement : {'<', '>', '9', ' ', '-'}) {
            std::string mangled = good;
            mangled[at] = replacement;
            container_state target;
            std::istringstream in(mangled);
            read_container_state(in, target);
        }
    }

    // An older curve count far beyond the text, and one beyond the limit with its points present.
    const container_state huge =
        read_state("<cs2> <ccccs> <cccs> <ctrl_pts> 2147483647 0 0 1 1 </ctrl_pts> </cccs> </ccccs> </cs2>");
    EXPECT_LE(huge.color_correction->curves.curves[0].size(), 2u);
    std::string many = "<cs2> <ccccs> <cccs> <ctrl_pts> 5000";
    for (int i = 0; i < 5000; ++i)
        many += " 0.5 0.5";
    many += " </ctrl_pts> </cccs> </ccccs> </cs2> tail";
    test::log_mark mark;
    std::istringstream in(many);
    container_state bounded;
    read_container_state(in, bounded);
    EXPECT_EQ(bounded.color_correction->curves.curves[0].size(), color::color_curves::max_points);
    EXPECT_TRUE(mark.any_containing("declares 5000 points"));
    EXPECT_EQ(test::rest_of(in), " tail");
}

} // namespace
} // namespace vesk::show
