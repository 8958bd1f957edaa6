#include "vesk/show/layer_container.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

TEST(clip_record, a_default_clip)
{
    const layer_container clip;
    EXPECT_EQ(clip.get_clip_type(), clip_type_empty);
    EXPECT_EQ(clip.id, -1);
    EXPECT_TRUE(clip.start.is_zero());
    EXPECT_TRUE(clip.duration.is_zero());
    EXPECT_EQ(clip.current_parameter, all_parameters);
    EXPECT_EQ(clip.blend_mode, 1);
    EXPECT_EQ(clip.opacity, 1.0);
    EXPECT_EQ(clip.crop_right, 1.0);
    EXPECT_FALSE(clip.play_mov_changed);
    EXPECT_EQ(clip.get_animation_setting(5), std::make_pair(-1, true));
}

TEST(clip_record, display_names_fall_back_to_the_type_table)
{
    struct row {
        int32_t type;
        const char* name;
    };
    const row rows[] = {{0, "Empty Clip"},
                        {1, "Media"},
                        {2, "Not Supported"},
                        {3, "FX Stack"},
                        {5, "Cue"},
                        {9, "Input Device"},
                        {12, "Proxy"},
                        {13, "Composer"},
                        {14, ""},
                        {15, "Virtual Projector"},
                        {16, "Particle System"},
                        {18, "Volumetric FX"},
                        {19, "FX Graph"},
                        {20, "Composition"},
                        {21, "Shadow Session"},
                        {22, ""},
                        {-1, ""}};
    for (const auto& r : rows) {
        layer_container clip;
        clip.state.media_mode = r.type;
        EXPECT_EQ(clip.get_display_name(), r.name) << "type " << r.type;
    }
    layer_container clip;
    clip.state.media_mode = clip_type_media;
    clip.state.media_name = "intro.mov";
    EXPECT_EQ(clip.get_display_name(), "intro.mov");
    clip.name = "Opening";
    EXPECT_EQ(clip.get_display_name(), "Opening");
    EXPECT_EQ(get_default_clip_color(14), (clip_color{0.3, 0.3, 0.3, 1.0}));
    EXPECT_EQ(get_default_clip_color(1), (clip_color{189 / 255.0, 0.0, 16 / 255.0, 1.0}));
    EXPECT_EQ(get_default_clip_color(40), (clip_color{0.3, 0.3, 0.3, 1.0}));
}

TEST(clip_record, a_copy_keeps_the_id_and_owns_its_state)
{
    layer_container clip;
    clip.set_container_id(42);
    clip.state.media_mode = clip_type_media;
    clip.state.color_correction->saturation = 0.25;
    clip.set_animation_setting(5, 2, false);
    clip.opacity = 0.5;
    const layer_container copy(clip);
    EXPECT_EQ(copy.id, 42);
    EXPECT_EQ(copy.state.color_correction->id, 42);
    EXPECT_EQ(copy.opacity, 0.5);
    EXPECT_TRUE(copy.play_mov_changed);
    EXPECT_TRUE(copy.animation_settings.empty());
    ASSERT_NE(copy.state.color_correction, clip.state.color_correction);
    EXPECT_EQ(copy.state.color_correction->saturation, 0.25);
}

TEST(clip_record, a_new_type_resets_what_belonged_to_the_old_one)
{
    layer_container clip;
    clip.state.media_mode = clip_type_media;
    clip.name = "Opening";
    clip.state.media_name = "intro.mov";
    clip.state.offset_start = timing::time(1e6);
    clip.state.offset_end = timing::time(5e6);
    clip.state.lock_out_point = true;
    clip.composer.sources.resize(2);
    clip.set_clip_type(clip_type_composer);
    EXPECT_EQ(clip.get_clip_type(), clip_type_composer);
    EXPECT_TRUE(clip.name.empty());
    EXPECT_TRUE(clip.state.media_name.empty());
    EXPECT_TRUE(clip.state.offset_start.is_zero());
    EXPECT_EQ(clip.state.offset_end, timing::time(5e6));
    EXPECT_EQ(clip.composer.sources.size(), 2u);
    clip.set_clip_type(clip_type_proxy);
    EXPECT_TRUE(clip.composer.sources.empty());
    // The same type again changes nothing.
    clip.name = "kept";
    clip.set_clip_type(clip_type_proxy);
    EXPECT_EQ(clip.name, "kept");
}

TEST(clip_record, layer_references_follow_the_map_by_type)
{
    const std::map<int32_t, int32_t> map{{5, 50}, {7, 70}};
    struct row {
        int32_t type;
        int32_t fx_src_1_after;
        int32_t fx_src_2_after;
    };
    // Sources 5 and 6: only FX Stack moves both fields, Proxy and Virtual Projector move the first.
    for (const row r : {row{clip_type_fx_stack, 50, 6}, row{clip_type_proxy, 50, 6},
                        row{clip_type_virtual_projector, 50, 6}, row{clip_type_media, 5, 6}}) {
        layer_container clip;
        clip.state.media_mode = r.type;
        clip.state.fx_src_1 = 5;
        clip.state.fx_src_2 = 6;
        clip.remap_layer_ids(map);
        EXPECT_EQ(clip.state.fx_src_1, r.fx_src_1_after) << "type " << r.type;
        EXPECT_EQ(clip.state.fx_src_2, r.fx_src_2_after) << "type " << r.type;
    }
    layer_container composer_clip;
    composer_clip.state.media_mode = clip_type_composer;
    composer_clip.composer.sources.resize(2);
    composer_clip.composer.sources[0].id = 7;
    composer_clip.composer.sources[1].id = 8;
    composer_clip.state.alpha_transfer.source_layer = 5;
    composer_clip.remap_layer_ids(map);
    EXPECT_EQ(composer_clip.composer.sources[0].id, 70);
    EXPECT_EQ(composer_clip.composer.sources[1].id, 8);
    EXPECT_EQ(composer_clip.state.alpha_transfer.source_layer, 50);

    layer_container graph_clip;
    graph_clip.state.media_mode = clip_type_fx_graph;
    graph_clip.state.fx_graph_source.sources = {{1, 5}, {2, -1}};
    graph_clip.state.particle_system.texture_sources = {{1, 5}};
    graph_clip.remap_layer_ids(map);
    EXPECT_EQ(graph_clip.state.fx_graph_source.sources, (std::map<int32_t, int32_t>{{1, 50}, {2, -1}}));
    EXPECT_EQ(graph_clip.state.particle_system.texture_sources.at(1), 5);
}

} // namespace
} // namespace vesk::show
