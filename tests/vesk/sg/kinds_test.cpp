// The automation and particle-system kinds as the factory makes them: their type answers, the scene's
// queries, the particle system never being a sequence surface, and their elements.

#include "vesk/sg/automation_primitive.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/particle_system_primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/primitive_xml.h"
#include "vesk/sg/scene_graph.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::sg {
namespace {

std::vector<int32_t> ids_of(const std::vector<primitive*>& list)
{
    std::vector<int32_t> ids;
    for (const primitive* p : list)
        ids.push_back(p->id);
    return ids;
}

TEST(kinds, the_factory_makes_each_kind_with_its_defaults)
{
    const auto measurement =
        std::dynamic_pointer_cast<measurement_primitive>(primitive_factory::create_by_name("Measurement"));
    ASSERT_NE(measurement, nullptr);
    EXPECT_EQ(measurement->points, std::vector<measurement_point>(3));
    EXPECT_EQ(measurement->points[0].linked_id, -1);
    EXPECT_FALSE(measurement->line_broken);
    EXPECT_FALSE(measurement->render_enabled);

    const auto curve = std::dynamic_pointer_cast<curve_primitive>(primitive_factory::create_by_name("Curve"));
    ASSERT_NE(curve, nullptr);
    curve->current_position = 0.25;
    curve->direction_axis = curve_primitive::axis_z_inv;
    const auto copy = std::dynamic_pointer_cast<curve_primitive>(primitive_factory::copy(curve.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->current_position, 0.25);
    EXPECT_EQ(copy->direction_axis, curve_primitive::axis_z_inv);

    const auto particles =
        std::dynamic_pointer_cast<particle_system_primitive>(primitive_factory::create_by_name("Particle System"));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->get_ps_id(), -1);
    ASSERT_NE(std::dynamic_pointer_cast<automation_primitive>(primitive_factory::create_by_name("Automation")),
              nullptr);
}

TEST(kinds, a_particle_system_counts_as_an_object_but_never_as_a_sequence_surface)
{
    scene_graph scene;
    auto particles = scene_graph::create_primitive(particle_system_type, "Sparks");
    auto automation = scene_graph::create_primitive(automation_type, "Stage");
    auto plain = scene_graph::create_primitive(default_object_type, "Plane");
    ASSERT_TRUE(scene.add_primitive(particles, false));
    ASSERT_TRUE(scene.add_primitive(automation, false));
    ASSERT_TRUE(scene.add_primitive(plain, false));
    EXPECT_EQ(ids_of(scene.get_primitives_of_type(default_object_type)),
              (std::vector<int32_t>{particles->id, plain->id}));
    EXPECT_EQ(ids_of(scene.get_primitives_of_type(particle_system_type)), (std::vector<int32_t>{particles->id}));
    EXPECT_EQ(ids_of(scene.get_primitives_of_type(automation_type)), (std::vector<int32_t>{automation->id}));
    EXPECT_FALSE(automation->is_type_of(default_object_type));

    // The same sequence settings make the plain object a surface of the sequence, not the particle system.
    particles->set_in_sequence(true);
    plain->set_in_sequence(true);
    EXPECT_TRUE(plain->is_sequence_surface());
    EXPECT_FALSE(particles->is_sequence_surface());
}

TEST(kinds, elements_read_back_through_unknown_tags)
{
    particle_system_primitive unlinked("Sparks");
    std::ostringstream saved;
    ASSERT_TRUE(write_primitive(saved, unlinked));
    EXPECT_NE(saved.str().find("<ps_id>\n-1\n</ps_id>\n\n</particle_system_primitive>\n"), std::string::npos);

    particle_system_primitive linked("Smoke");
    linked.ps_id = 12;
    std::ostringstream linked_text;
    ASSERT_TRUE(write_primitive(linked_text, linked));
    particle_system_primitive read("x");
    std::istringstream in(linked_text.str());
    read_primitive(in, read);
    EXPECT_EQ(read.get_ps_id(), 12);
    EXPECT_EQ(read.get_name(), "Smoke");

    // Unknown tags around the base block of an automation element are passed over.
    automation_primitive stage("Stage");
    stage.id = 5;
    std::ostringstream stage_text;
    ASSERT_TRUE(write_primitive(stage_text, stage));
    std::string text = stage_text.str();
    text.insert(std::string("<automation_primitive>\n").size(), "<lift_speed>\n3\n</lift_speed>\n");
    text.insert(text.find("\n</automation_primitive>"), "\n<future>\nvalue\n</future>");
    automation_primitive back("x");
    std::istringstream stage_in(text);
    read_primitive(stage_in, back);
    EXPECT_EQ(back.get_name(), "Stage");
    EXPECT_EQ(back.id, 5);
    std::string rest;
    stage_in >> rest;
    EXPECT_TRUE(rest.empty()) << rest;
}

} // namespace
} // namespace vesk::sg
