// An FX Stack clip's keyframe parameters: one per parameter of each effect of its stack, keyed by the
// effect's base id plus the parameter's id, and applied to the effect by the parameter's kind.

#include "tests/support/log_mark.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace vesk::show {
namespace {

class keys_probe_fx : public media::fx::light_fx {
public:
    keys_probe_fx() : light_fx("keys probe", "keys_probe_fx", 1)
    {
        add_parameter(0, "zero", media::fx::fx_parameter_slider, 0.5, 0, 1);
        add_parameter(1, "on", media::fx::fx_parameter_toggle, 0, 0, 1);
        add_parameter(2, "mode", media::fx::fx_parameter_list, 1, 0, 3);
        add_parameter(3, "level", media::fx::fx_parameter_slider, 0.25, -1, 2);
        add_parameter(4, "title", media::fx::fx_parameter_text, 0, 0, 0);
    }
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override {}
};

timing::time frames(int64_t count)
{
    timing::time t;
    t.set_frames(count);
    return t;
}

class ClipStackKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_rate_ = timing::get_frame_rate_or_default();
        timing::set_frame_rate(25000);
        media::fx::light_fx_factory::instance().register_fx(
            "keys probe", [] { return std::make_unique<keys_probe_fx>(); }, media::fx::fx_type_misc);
    }
    void TearDown() override { timing::set_frame_rate(saved_rate_); }

    int32_t saved_rate_ = 25000;
};

TEST_F(ClipStackKeys, EachEffectParameterIsKeyedAndAppliedByItsKind)
{
    layer_container clip;
    clip.start = frames(100);
    clip.set_clip_type(clip_type_fx_stack);
    ASSERT_NE(clip.state.fx_stack, nullptr);
    clip.state.fx_stack->add_fx("keys probe");
    clip.state.fx_stack->add_fx("keys probe");
    clip.update_keyframe_parameters();

    // The second effect's block starts at 620; its own id 0 has no parameter of the clip.
    EXPECT_EQ(clip.find_keyframe_parameter(620), nullptr);
    const keyframe_parameter* level = clip.find_keyframe_parameter(623);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name, "fx_level");
    EXPECT_EQ(level->min, -1.0);
    EXPECT_EQ(level->max, 2.0);
    EXPECT_EQ(level->default_key.get_value(), 0.25);
    for (const int64_t id : {521, 522, 523, 524, 621, 622, 624})
        EXPECT_NE(clip.find_keyframe_parameter(id), nullptr) << id;

    for (const int64_t id : {621, 622, 623, 624})
        clip.set_keyframe_parameter_enabled(id, true);
    const auto key = [&](int64_t id, int64_t frame, double value) {
        container_keyframe* k = clip.add_keyframe(clip.start + frames(frame), id);
        ASSERT_NE(k, nullptr);
        k->set_value(value);
        k->set_interpolation(0);
        k->set_ease_in({-1, 0});
        k->set_ease_out({1, 0});
    };
    key(621, 10, 0.4);
    key(621, 20, 1.0);
    key(622, 10, 2.0);
    key(622, 20, 3.0);
    key(623, 10, 0.0);
    key(623, 20, 1.0);
    key(624, 10, 7.0);
    const timing::time at = clip.start + frames(15);
    clip.apply_keyframe_parameters(at);

    media::fx::light_fx& second = *clip.state.fx_stack->fx_at(1);
    EXPECT_EQ(second.get_parameter(1).value, 0.0); // a toggle holds the previous key: 0.4
    EXPECT_EQ(second.get_parameter(2).value, 2.0); // a list holds the previous key
    EXPECT_NEAR(second.get_parameter(3).value, clip.get_keyframe_value(623, at).value_or(-9), 1e-12);
    EXPECT_GT(second.get_parameter(3).value, 0.0); // a slider takes the interpolated value
    EXPECT_LT(second.get_parameter(3).value, 1.0);
    EXPECT_EQ(second.get_parameter(4).s_value, "title");                    // a text is not keyed
    EXPECT_EQ(clip.state.fx_stack->fx_at(0)->get_parameter(3).value, 0.25); // the first effect is untouched
}

// A key of the days of one effect per clip: a clip whose stack is named "stack fx" reads the stack from the
// key; an older clip named after its effect becomes a stack holding that effect. Either way the clip then
// has a keyframe parameter for each of the effect's parameters. (A key's text keeps no line breaks, so the
// effect's own line-based values do not come through it.)
TEST_F(ClipStackKeys, LegacyEffectKeysFillTheStack)
{
    {
        layer_container clip;
        clip.set_clip_type(clip_type_fx_stack);
        clip.state.media_name = "stack fx";
        const std::string stack = "<stack_fx> <stack_fx_iter_v2> <fx_name> keys probe </fx_name> <fx_base_id> 520 "
                                  "</fx_base_id> <fx_active> 1 </fx_active>\n<keys_probe_fx>\nlevel 1.5\n"
                                  "</keys_probe_fx>\n</stack_fx_iter_v2> </stack_fx>";
        std::istringstream in("<lc_v4> <kl> <dk> <ck2> <pn> 6 </pn> <sv>\n" + stack +
                              "\n</sv>\n</ck2> </dk> </kl> </lc_v4>");
        read_layer_container(in, clip);
        ASSERT_EQ(clip.state.fx_stack->size(), 1u);
        ASSERT_NE(clip.find_keyframe_parameter(523), nullptr);
        EXPECT_EQ(clip.find_keyframe_parameter(523)->name, "fx_level");
    }
    {
        layer_container older;
        older.set_clip_type(clip_type_fx_stack);
        older.state.media_name = "keys probe";
        std::istringstream in("<lc2> <kl> <dk> <ck2> <pn> 6 </pn> <sv>\n<keys_probe_fx>\nlevel -0.5\n"
                              "</keys_probe_fx>\n</sv>\n</ck2> </dk> </kl> </lc2>");
        read_layer_container(in, older);
        EXPECT_EQ(older.state.media_name, "stack fx");
        ASSERT_EQ(older.state.fx_stack->size(), 1u);
        EXPECT_EQ(older.state.fx_stack->fx_at(0)->name, "keys probe");
        EXPECT_NE(older.find_keyframe_parameter(521), nullptr);
    }
}

} // namespace
} // namespace vesk::show
