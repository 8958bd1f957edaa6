#include "vesk/sg/led_processor.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/virtual_camera.h"

#include "tests/support/log_mark.h"
#include "tests/support/well_known_folders.h"

#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

// Projectors read the display device database in the assets folder, registered as start-up registers it.
[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using vesk::test::log_mark;

TEST(primitive_factory, every_code_and_display_name_makes_its_kind)
{
    // (display name, code, type the primitive reports, kinds it counts as)
    struct row {
        const char* name;
        int code;
        int type;
        std::vector<int> is_of;
    };
    const row rows[] = {
        {"LED Processor", 6, 6, {6}},
        {"Virtual Camera", 1, 1, {1}},
        {"Virtual Projector", 15, 1, {1}},
        {"Projector", 4, 4, {4, 1}},
        {"Camera", 5, 5, {5, 1}},
        {"Moving Light", 10, 10, {10, 1}},
        {"Varnix", 3, 3, {3}},
        {"Corvax", 3, 3, {3}},
        {"Particle System", 8, 8, {8, 0}},
        {"Depth Sensor", 13, 13, {13, 4, 1}},
        {"Depth Sensor Mesher", 14, 14, {14, 0}},
        {"Null", 7, 7, {7}},
        {"Automation", 9, 9, {9}},
        {"Curve", 12, 12, {12}},
        {"Measurement", 11, 11, {11}},
        {"Volumetric", 0, 0, {0}}, // the volumetric model has no display name: an object named so
        {"camera", 0, 0, {0}},     // names compare with their case
        {"Cube", 0, 0, {0}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(primitive_factory::code_of_display_name(r.name), r.code) << r.name;
        std::shared_ptr<primitive> p = primitive_factory::create_by_name(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_EQ(p->type(), r.type) << r.name;
        for (int t = 0; t <= 16; ++t) {
            const bool expected = std::find(r.is_of.begin(), r.is_of.end(), t) != r.is_of.end();
            EXPECT_EQ(p->is_type_of(t), expected) << r.name << " is_type_of " << t;
        }
        EXPECT_EQ(p->id, -1);
        EXPECT_EQ(p->get_parent(), nullptr);
    }
    EXPECT_EQ(primitive_factory::create(volumetric_model_type, "v")->type(), volumetric_model_type);
}

TEST(primitive_factory, cameras_moving_lights_and_virtual_projectors_get_their_settings)
{
    auto camera = std::dynamic_pointer_cast<projector>(primitive_factory::create_by_name("Camera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->texture_projection_mix, 0.0);
    EXPECT_DOUBLE_EQ(camera->get_silhouette_opacity(), 0.3);
    auto light = std::dynamic_pointer_cast<projector>(primitive_factory::create_by_name("Moving Light"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->get_model_name(), "Moving Light");
    auto virtual_projector =
        std::dynamic_pointer_cast<virtual_camera>(primitive_factory::create(virtual_projector_code, "vp"));
    ASSERT_NE(virtual_projector, nullptr);
    EXPECT_EQ(virtual_projector->projection_color, (virtual_camera::vector4{{1.0, 1.0, 0.2, 1.0}}));
}

TEST(primitive_factory, copies_keep_their_class_and_fields_and_refuse_the_single_instance_kinds)
{
    null_primitive n("n");
    n.set_lt_id(8);
    n.id = 3;
    auto copy = std::dynamic_pointer_cast<null_primitive>(primitive_factory::copy(&n));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_lt_id(), 8);
    EXPECT_EQ(copy->get_parent(), nullptr);

    led_processor led("led");
    led.out_w = 640;
    led.get_keys().add_key("");
    auto led_copy = std::dynamic_pointer_cast<led_processor>(primitive_factory::copy(&led));
    ASSERT_NE(led_copy, nullptr);
    EXPECT_EQ(led_copy->out_w, 640);
    EXPECT_EQ(led_copy->get_keys().size(), 2);
    EXPECT_NE(led_copy->get_keys().get_key(0), led.get_keys().get_key(0)); // keys are not shared

    auto projector_source = primitive_factory::create(moving_light_type, "ml");
    EXPECT_EQ(primitive_factory::copy(projector_source.get())->type(), moving_light_type);

    struct refusal {
        int code;
        const char* text;
    };
    const refusal refusals[] = {
        {corvax_primitive_type,
         "You can only have one instance of an Corvax object. One tracking system to rule them all!"},
        {automation_type, "You can only have one instance of an Automation object!"},
    };
    for (const refusal& r : refusals) {
        log_mark mark;
        EXPECT_EQ(primitive_factory::copy(primitive_factory::create(r.code, "x").get()), nullptr);
        EXPECT_TRUE(mark.any_containing(r.text)) << r.code;
    }
    EXPECT_EQ(primitive_factory::copy(nullptr), nullptr);

    log_mark mark;
    EXPECT_EQ(primitive_factory::create(16, "x"), nullptr);
    EXPECT_EQ(primitive_factory::create(-1, "x"), nullptr);
    EXPECT_EQ(mark.count_containing("scene_graph::create_primitive : could not create primitive"), 2u);
}

TEST(primitive_factory, a_registered_kind_replaces_the_built_in_one_until_reset)
{
    struct richer_curve : null_primitive {
        using null_primitive::null_primitive;
        int type() const override { return curve_type; }
        bool is_type_of(int t) const override { return t == curve_type; }
    };
    primitive_factory::register_kind(curve_type,
                                     [](const std::string& name) { return std::make_shared<richer_curve>(name); });
    std::shared_ptr<primitive> made = primitive_factory::create_by_name("Curve");
    EXPECT_NE(dynamic_cast<richer_curve*>(made.get()), nullptr);
    EXPECT_EQ(made->get_model_name(), "Curve");
    primitive_factory::reset_registrations();
    EXPECT_EQ(dynamic_cast<richer_curve*>(primitive_factory::create_by_name("Curve").get()), nullptr);

    log_mark mark;
    primitive_factory::register_kind(16,
                                     [](const std::string& name) { return std::make_shared<null_primitive>(name); });
    EXPECT_TRUE(mark.any_containing("not a primitive kind"));
}

} // namespace
} // namespace vesk::sg
