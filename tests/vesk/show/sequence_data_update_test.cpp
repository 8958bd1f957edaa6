// A sequence follows the scene's screens frame by frame; clip selection and media-clip loops of the time line.

#include "vesk/show/clip_mappings.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_data_update.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/frame_rate.h"

#include "show_test_support.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

using test::seconds;
using test::show_fixture;

struct recording_mapping_link : mapping_manager_link {
    void set_mappings_state(const std::string&, bool) override {}
    void extract_target_mappings(const std::string& text, int32_t index) override
    {
        extracted.push_back(text + "@" + std::to_string(index));
    }
    std::vector<std::string> extracted;
};

// A scene the test describes primitive by primitive; the show only ever holds its address.
struct data_update_fixture : show_fixture {
    data_update_fixture()
    {
        set_scene_primitive_query([this](sg::scene_graph&, const scene_primitive_visitor& visit) {
            for (const auto& p : primitives) {
                scene_primitive seen = p.first;
                seen.name = p.second;
                visit(seen);
            }
        });
        set_mapping_manager_link(&mappings);
    }
    ~data_update_fixture() override
    {
        set_scene_primitive_query({});
        set_mapping_manager_link(nullptr);
    }
    sg::scene_graph* fake_scene() { return reinterpret_cast<sg::scene_graph*>(&scene_token); }
    // The primitive's values and its name (the visit hands the name as a view).
    scene_primitive& primitive(int32_t id) { return entry(id).first; }
    std::string& name_of(int32_t id) { return entry(id).second; }
    std::pair<scene_primitive, std::string>& entry(int32_t id)
    {
        for (auto& p : primitives) {
            if (p.first.id == id)
                return p;
        }
        throw std::logic_error("no primitive");
    }

    int scene_token = 0;
    std::vector<std::pair<scene_primitive, std::string>> primitives;
    recording_mapping_link mappings;
};

std::pair<scene_primitive, std::string> wall(int32_t id, const std::string& name)
{
    scene_primitive p;
    p.id = id;
    p.type = primitive_type_object;
    p.width = 800.7;
    p.height = 600.2;
    return {p, name};
}

TEST_F(data_update_fixture, screens_follow_the_scene)
{
    sequence& target = first();
    target.resolutions[-1] = {1280.0, 720.0};
    auto camera = wall(11, "Projector");
    camera.first.type = primitive_type_virtual_camera;
    primitives = {wall(10, "Wall"), camera};
    show.set_scene(fake_scene());
    EXPECT_EQ(target.scene, fake_scene());

    sub_sequence* screen = target.find_sub_sequence_by_screen(10);
    ASSERT_NE(screen, nullptr) << "the object got its screen when the show was given the scene";
    EXPECT_EQ(screen->name, "Wall");
    ASSERT_EQ(screen->layers.size(), 1u);
    EXPECT_TRUE(screen->layers.front()->is_base_layer());
    EXPECT_EQ(target.find_sub_sequence_by_screen(11), nullptr) << "a projector is no screen";
    EXPECT_EQ(target.get_sub_sequence_resolution(10), std::make_pair(800, 600));

    // Each step changes the scene, then updates: whether it reported a change, and the screen's flags.
    const struct {
        const char* what;
        std::function<void()> change;
        bool changed, visible, enabled, on_screen;
        const char* name;
    } steps[] = {
        {"nothing", [] {}, false, true, true, true, "Wall"},
        {"display mode 1", [&] { primitive(10).display_mode = 1; }, true, true, true, false, "Wall"},
        {"display mode 0", [&] { primitive(10).display_mode = 0; }, true, true, true, true, "Wall"},
        {"blend mode 3", [&] { primitive(10).blend_mode = 3; }, true, true, true, false, "Wall"},
        {"blend mode 0", [&] { primitive(10).blend_mode = 0; }, true, true, true, true, "Wall"},
        {"hidden", [&] { primitive(10).visible = false; }, true, false, true, true, "Wall"},
        {"faded out", [&] { primitive(10).intensity = 0.0; }, false, false, false, true, "Wall"},
        {"faded in (stays off)", [&] { primitive(10).intensity = 1.0; }, false, false, false, true, "Wall"},
        {"renamed", [&] { name_of(10) = "Floor"; }, true, false, false, true, "Floor"},
        {"resized", [&] { primitive(10).width = 1024; }, false, false, false, true, "Floor"},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(target.update_data(), step.changed) << step.what;
        EXPECT_EQ(screen->visible, step.visible) << step.what;
        EXPECT_EQ(screen->enabled, step.enabled) << step.what;
        EXPECT_EQ(screen->on_screen, step.on_screen) << step.what;
        EXPECT_EQ(screen->name, step.name) << step.what;
    }
    EXPECT_EQ(target.get_sub_sequence_resolution(10), std::make_pair(1024, 600));
    EXPECT_EQ(target.get_sub_sequence_resolution(-1), std::make_pair(1280, 720)) << "the master's canvas stays";
}

TEST_F(data_update_fixture, a_screen_removed_from_the_scene_takes_its_clips_and_their_mappings)
{
    sequence& target = first();
    primitives = {wall(10, "Wall"), wall(12, "Floor")};
    show.set_scene(fake_scene());
    sub_sequence* screen = target.find_sub_sequence_by_screen(10);
    ASSERT_NE(screen, nullptr);
    layer blank("row", &show.data());
    layer* row = screen->add_layer_copy(blank, -1, true);
    const int32_t clip_id = screen->add_container(row->id, seconds(1), clip_type_media)->id;
    const int32_t base_clip_id = screen->layers.front()->containers.front()->id;
    target.current_screen_id = 10;

    primitive(10).type = primitive_type_null; // a screen turned into a group
    EXPECT_TRUE(target.update_data());
    EXPECT_EQ(target.find_sub_sequence_by_screen(10), nullptr);
    EXPECT_EQ(target.current_screen_id, -1) << "the master becomes current";
    EXPECT_EQ(target.resolutions.count(10), 0u);
    const std::vector<std::string> expected = {clip_mapping_key(base_clip_id) + "@-1",
                                               clip_mapping_key(clip_id) + "@-1"};
    EXPECT_EQ(mappings.extracted, expected);

    primitives.clear(); // the floor deleted
    EXPECT_TRUE(target.update_data());
    EXPECT_EQ(target.find_sub_sequence_by_screen(12), nullptr);
    ASSERT_EQ(target.sub_sequences.size(), 1u);
    EXPECT_EQ(target.sub_sequences.front()->screen_id, -1) << "the master stays";
    EXPECT_FALSE(target.update_data());
}

TEST_F(data_update_fixture, without_a_scene_and_in_a_composition_nothing_changes)
{
    primitives = {wall(10, "Wall")};
    sequence& target = first();
    EXPECT_FALSE(target.update_data());
    sequence composition("comp", 99, &show.data(), fake_scene(), true);
    EXPECT_FALSE(composition.update_data());
    EXPECT_EQ(composition.find_sub_sequence_by_screen(10), nullptr);
}

TEST_F(data_update_fixture, selecting_clips_by_id_keeps_a_base_clip_alone)
{
    sequence& target = first();
    layer* row = add_layer();
    const int32_t a = add_clip(row, 0, clip_type_media, 5)->id;
    const int32_t b = add_clip(row, 5, clip_type_media, 5)->id;
    const int32_t base = master().layers.front()->containers.front()->id;
    const auto selected = [&] {
        std::vector<int32_t> ids = target.get_selected_container_ids();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    target.select_containers({a}, false);
    EXPECT_EQ(selected(), std::vector<int32_t>{a});
    target.select_containers({b}, true);
    EXPECT_EQ(selected(), (std::vector<int32_t>{a, b}));
    target.select_containers({a}, true);
    EXPECT_EQ(selected(), std::vector<int32_t>{b});
    target.select_containers({base}, true); // one base clip: selected alone, toggle or not
    EXPECT_EQ(selected(), std::vector<int32_t>{base});
    target.select_containers({a, base}, false);
    EXPECT_EQ(selected(), std::vector<int32_t>{a}) << "a base clip is never selected with others";
}

TEST_F(data_update_fixture, media_clip_loops_repeat_the_media_s_play_range)
{
    const int64_t rate = timing::get_frame_rate();
    timing::set_frame_rate(25000);
    sequence& target = first();
    layer* row = add_layer();
    auto media = add_clip(row, 0, clip_type_media, 1);
    media->state.offset_start = seconds(2);
    media->state.offset_end = seconds(6);
    media->selected = true;
    auto other = add_clip(row, 20, clip_type_fx_stack, 1);
    other->selected = true;
    auto unselected = add_clip(row, 40, clip_type_media, 1);
    unselected->state.offset_end = seconds(6);
    target.set_media_clip_loops(3);
    EXPECT_EQ(media->duration.total_frames(), 300);
    EXPECT_EQ(other->duration, seconds(1));
    EXPECT_EQ(unselected->duration, seconds(1));
    timing::set_frame_rate(rate);
}

} // namespace
} // namespace vesk::show
