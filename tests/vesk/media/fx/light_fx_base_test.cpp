#include "tests/support/gl_test_support.h"
#include "tests/vesk/media/fx/light_fx_probe.h"

#include <GL/glew.h>

#include "vesk/media/fx/light_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vesk::media::fx {
namespace {

using test::probe_fx;

size_t live_count(const light_fx* effect)
{
    const std::vector<light_fx*> live = light_fx::live_instances();
    return static_cast<size_t>(std::count(live.begin(), live.end(), effect));
}

TEST(light_fx_base, a_new_effect_holds_nothing_until_the_factory_and_its_owner_call_it)
{
    probe_fx effect("probe", "probe_fx", 2);
    EXPECT_EQ(effect.base_item_id, -999999999);
    EXPECT_EQ(effect.category, 16);
    EXPECT_EQ(effect.type(), 2);
    EXPECT_FALSE(effect.initialized);
    EXPECT_TRUE(effect.valid);
    EXPECT_TRUE(effect.get_data().empty());
    EXPECT_EQ(effect.get_output(), nullptr);
    EXPECT_EQ(effect.get_output_width(), 0);
    EXPECT_FALSE(effect.saves_parameter_records());
    EXPECT_EQ(effect.time.microseconds(), 0.0);

    // Two inputs: two texture objects and an output, all of kind 2, empty; a second call replaces all three.
    for (int round = 0; round < 2; ++round) {
        gl::texture_rectangle* texture = effect.create_textures();
        ASSERT_NE(texture, nullptr);
        const std::vector<fx_data*> data = effect.get_data();
        ASSERT_EQ(data.size(), 2u);
        for (fx_data* object : data)
            EXPECT_EQ(object->type(), 2);
        ASSERT_NE(effect.get_output(), nullptr);
        EXPECT_EQ(effect.get_output()->type(), 2);
        EXPECT_EQ(texture, &static_cast<fx_data_texture*>(effect.get_output())->texture);
        EXPECT_FALSE(texture->is_valid());
    }
    effect.clear_data();
    EXPECT_TRUE(effect.get_data().empty());
    EXPECT_EQ(effect.get_output(), nullptr);
}

TEST(light_fx_base, the_first_process_creates_and_registers_once_and_release_undoes_it)
{
    auto effect = std::make_unique<probe_fx>();
    effect->set_input(0, gl::texture_rectangle(false));
    effect->release(); // never processed: nothing, inputs kept
    EXPECT_EQ(effect->released, 0);
    EXPECT_EQ(effect->inputs.size(), 1u);

    effect->process(64, 32);
    effect->process(64, 32);
    EXPECT_EQ(effect->created, 1);
    EXPECT_EQ(effect->rendered, 2);
    EXPECT_EQ(effect->after, 2);
    EXPECT_EQ((effect->last_size), (std::array<int32_t, 2>{64, 32}));
    EXPECT_TRUE(effect->initialized);
    EXPECT_EQ(live_count(effect.get()), 1u);

    effect->release();
    effect->release();
    EXPECT_EQ(effect->released, 1);
    EXPECT_TRUE(effect->inputs.empty());
    EXPECT_FALSE(effect->initialized);
    EXPECT_EQ(live_count(effect.get()), 0u);

    // Initialised again, it joins the end of the list; destroyed without release, it leaves it.
    probe_fx other("other");
    other.initialize();
    effect->process(8, 8);
    EXPECT_EQ(effect->created, 2);
    const std::vector<light_fx*> live = light_fx::live_instances();
    const auto other_at = std::find(live.begin(), live.end(), &other);
    const auto effect_at = std::find(live.begin(), live.end(), effect.get());
    ASSERT_NE(effect_at, live.end());
    EXPECT_LT(other_at, effect_at);
    const light_fx* gone = effect.get();
    effect.reset();
    EXPECT_EQ(live_count(gone), 0u);
    EXPECT_EQ(live_count(&other), 1u);
}

TEST(light_fx_base, find_objects_by_name_is_exact_and_an_empty_name_takes_all)
{
    probe_fx a("blob_tracking");
    probe_fx b("Blob_tracking");
    probe_fx c("blob_tracking");
    probe_fx d("blob_tracking_2");
    const std::vector<light_fx*> list = {&a, &b, &c, &d};
    EXPECT_EQ(light_fx::find_objects_by_name(list, "blob_tracking"), (std::vector<light_fx*>{&a, &c}));
    EXPECT_EQ(light_fx::find_objects_by_name(list, ""), list);
    EXPECT_TRUE(light_fx::find_objects_by_name(list, "blob").empty());
}

TEST(light_fx_base, parameter_operations_touch_only_the_first_record_of_an_id_and_the_right_types)
{
    probe_fx effect("probe", "probe_fx",
                    {fx_parameter("Amount", 3, fx_parameter_slider, 0.5, 0, 1, 0.5),
                     fx_parameter("Title", 4, fx_parameter_text, 0, 0, 1, 0),
                     fx_parameter("Twin", 3, fx_parameter_slider, 0.7, 0, 1, 0.7)});
    effect.set_parameter(3, 0.25, true);
    EXPECT_EQ(effect.parameters[0].value, 0.25);
    EXPECT_EQ(effect.parameters[2].value, 0.7);
    EXPECT_EQ(effect.applied, 1);
    effect.set_parameter(99, 1, true); // unknown id
    EXPECT_EQ(effect.applied, 1);

    effect.set_parameter_text(3, "ignored", true); // a slider takes no text
    EXPECT_EQ(effect.parameters[0].s_value, "");
    EXPECT_EQ(effect.applied, 1);
    effect.set_parameter_text(4, "Hello", false);
    EXPECT_EQ(effect.parameters[1].s_value, "Hello");
    EXPECT_EQ(effect.applied, 1);

    const fx_parameter missing = effect.get_parameter(42);
    EXPECT_EQ(missing, fx_parameter());
    EXPECT_EQ(missing.id, -1);
    EXPECT_EQ(missing.type, 2);
    EXPECT_EQ(effect.get_parameter(3).name, "Amount");

    fx_parameter record("Other", 7, fx_parameter_toggle, 1, 0, 1, 0, "tip");
    effect.replace_parameter(3, record);
    EXPECT_EQ(effect.parameters[0].id, 3);
    EXPECT_EQ(effect.parameters[0].name, "Other");
    EXPECT_EQ(effect.parameters[0].tooltip, "tip");
    EXPECT_EQ(effect.parameters[2].name, "Twin");
    effect.replace_parameter(8, record); // unknown id
    EXPECT_EQ(effect.parameters.size(), 3u);
    EXPECT_EQ(effect.applied, 1);
}

class light_fx_gl : public vesk::test::gl_test {};

TEST_F(light_fx_gl, inputs_share_the_storage_they_were_given_and_grow_with_empty_entries)
{
    gl::texture_rectangle picture;
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    picture.put_data(4, 4, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    probe_fx effect;
    effect.set_input(3, picture);
    ASSERT_EQ(effect.inputs.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(effect.inputs[i].is_valid()) << i;
    EXPECT_EQ(effect.inputs[3].get_id(), picture.get_id());
    EXPECT_EQ(effect.inputs[3].width(), 4);
    effect.set_input(1, picture);
    EXPECT_EQ(effect.inputs.size(), 4u);
    EXPECT_EQ(effect.inputs[1].get_id(), picture.get_id());
}

TEST_F(light_fx_gl, render_wrapped_draws_under_an_identity_model_view_and_restores_the_callers)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 5);
    std::array<float, 16> before{};
    glGetFloatv(GL_MODELVIEW_MATRIX, before.data());
    glMatrixMode(GL_PROJECTION); // the wrapper selects the model-view matrix itself

    probe_fx effect;
    effect.read_matrix = true;
    effect.initialize();
    effect.render_wrapped(16, 16);
    const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(effect.modelview_in_render, identity);
    std::array<float, 16> after{};
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after, before);
    glLoadIdentity();
}

// Effects are initialised, released and destroyed on the output threads that draw them, while the main
// thread searches the live list; every thread's effects must come and go whole.
TEST(light_fx_base, threads_entering_and_leaving_the_live_list_at_once_keep_it_whole)
{
    constexpr int threads = 4;
    constexpr int rounds = 4000;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::vector<light_fx*> live = light_fx::live_instances();
            for (light_fx* effect : live)
                if (effect == nullptr)
                    ++bad;
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                auto kept = std::make_unique<probe_fx>("worker");
                probe_fx dropped("worker");
                kept->initialize();
                dropped.initialize();
                kept->release();
                if (live_count(&dropped) != 1 || live_count(kept.get()) != 0)
                    ++bad;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(light_fx::find_objects_by_name(light_fx::live_instances(), "worker").empty());
}

} // namespace
} // namespace vesk::media::fx
