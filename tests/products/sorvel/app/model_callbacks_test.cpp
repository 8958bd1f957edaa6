// The model's small operations other components call: adding an output to the selected server, the cue
// interface's event hook, and the product constants they rely on.
#include "tests/products/sorvel/app/model_test_support.h"

#include "products/sorvel/project/data.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

struct model_callbacks_fixture : ::testing::Test {
    model_callbacks_fixture()
    {
        sorvel_model_settings settings = model_test::loopback_model_settings("local-a");
        settings.make_monitoring_diagrams = false;
        model = std::make_unique<sorvel_model>(settings);
    }
    model_test::private_environment environment;
    std::unique_ptr<sorvel_model> model;
};

TEST_F(model_callbacks_fixture, adding_an_output_to_the_selected_server)
{
    data& project = model->get_data();
    sorvel_data* other = project.get_or_create_sorvel_data("peer-b");
    ASSERT_NE(other, nullptr);
    struct row {
        const char* name;
        int32_t type;
        int32_t projector_width;
        bool gets_output;
        int32_t expected_x_offset;
    };
    // The controller width 1600 tells the offset rule's result from the default offset 1920.
    const row rows[] = {
        {"a Controller gets none, the offset rule still applies", sorvel_type_controller, 12803, false, 1600},
        {"a Display Master's projectors follow the controller's screen", sorvel_type_display_master, 1920, true, 1600},
        {"a Display keeps its offset", sorvel_type_display, 1920, true, 1920},
        {"three outputs side by side", sorvel_type_display, 10243, true, 1600},
    };
    for (const row& r : rows) {
        other->sorvel_type = r.type;
        other->outputs.clear();
        other->ui_options = ui_options();
        other->ui_options.controller_resolution_x = 1600;
        other->ui_options.projector_resolution_x = r.projector_width;
        project.set_selected_name("peer-b");
        vesk::vglui::event e;
        sorvel_output* output = model->add_output_to_selected_server(e);
        EXPECT_EQ(output != nullptr, r.gets_output) << r.name;
        EXPECT_EQ(e.s_value, "peer-b") << r.name;
        EXPECT_EQ(project.find_sorvel_data("peer-b")->ui_options.projector_x_offset, r.expected_x_offset) << r.name;
    }
    // No selected record: nothing.
    project.set_selected_name("nobody");
    vesk::vglui::event e;
    EXPECT_EQ(model->add_output_to_selected_server(e), nullptr);
    EXPECT_EQ(e.s_value, "nobody");
}

TEST_F(model_callbacks_fixture, cue_events_of_the_show_ranges_become_type_31)
{
    struct row {
        int32_t id;
        bool show_range;
    };
    const row rows[] = {{20530999, false}, {20531000, true}, {20540999, true}, {20541000, false},
                        {70645100, false}, {70645101, true}, {70645600, true}, {70645601, false}};
    for (const row& r : rows) {
        vesk::vglui::event e(2, r.id);
        // Nothing takes them until the show exists: the hook answers false either way.
        EXPECT_FALSE(model->on_cue_event(e)) << r.id;
        EXPECT_EQ(e.type, r.show_range ? cue_event_type : 2) << r.id;
    }
}

TEST(model_constants, ring_tags_and_clip_type_names)
{
    EXPECT_STREQ(TAG_REMOVE_SERVER, "remove_server_from_ring");
    EXPECT_STREQ(TAG_SERVER_DISCOVERY_REQUEST, "server_discovery_request");
    EXPECT_STREQ(TAG_SERVER_DISCOVERY_REPLY, "server_discovery_reply");
    EXPECT_EQ(clip_type_name(3), "FX Stack");
    EXPECT_EQ(clip_type_name(14), "");
    for (const int32_t type : {2, 4, 6, 7, 8, 10, 11, 17})
        EXPECT_EQ(clip_type_name(type), "Not Supported") << type;
    EXPECT_EQ(clip_type_name(21), "Shadow Session");
    EXPECT_EQ(clip_type_name(22), "");
    EXPECT_EQ(clip_type_name(-1), "");
}

} // namespace
} // namespace sorvel
