// The show's frame on real GL: a requested snapshot renders that frame at full size even on a Controller, and
// the snapshot file is upright (read back by ImageMagick), named after the layer as one file-name component
// inside the snapshot folder, and holds the whole screen when the current clip is the base clip.

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include "vesk/core/directory_manager.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/media/media_system.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/still_picture_player.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vesk::show {
namespace {

namespace fs = std::filesystem;

constexpr test::rgba8 red{255, 0, 0, 255};
constexpr test::rgba8 blue{0, 0, 255, 255};
constexpr test::rgba8 green{0, 255, 0, 255};

// A w x h RGBA8 texture whose bottom half is bottom and top half top (GL rows: bottom first).
void fill_halves(gl::texture_rectangle& texture, int w, int h, test::rgba8 bottom, test::rgba8 top)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const test::rgba8 c = y < h / 2 ? bottom : top;
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
}

// The file's pixels as ImageMagick reads them: top row first.
std::vector<test::rgba8> file_pixels(const std::string& path)
{
    const std::string bytes = test::command_output("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    std::vector<test::rgba8> pixels;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        pixels.push_back({uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2]), uint8_t(bytes[i + 3])});
    return pixels;
}

class show_render_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        show.render_parameter = 7;
        directory_manager::instance()->set_directory(uint32_t(show.render_parameter), folder.path().string());
        sequence& current = *show.data().sequences.get_current_sequence();
        screen = current.get_master_sub_sequence();
    }

    test::temp_dir folder;
    show_interface show;
    sub_sequence* screen = nullptr;
};

TEST_F(show_render_test, the_layer_snapshot_is_upright_and_named_inside_the_snapshot_folder)
{
    layer* shown = insert_layer(*screen, false);
    ASSERT_NE(shown, nullptr);
    shown->name = "Layer/../2";
    auto clip = screen->add_container(shown->id, timing::time(), clip_type_media);
    ASSERT_TRUE(clip);
    shown->current_container_id = clip->id;
    fill_halves(shown->layer_texture(), 4, 4, blue, red);

    const std::string path = show.save_current_layer_picture();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), folder.path());
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(name.rfind("snapshot_Layer_.._2_", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("snapshot_Layer_.._2_YYYYMMDD_HHMMSS.png").size()) << name;
    const auto pixels = file_pixels(path);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels.front(), red); // the image's top row
    EXPECT_EQ(pixels.back(), blue);

    // With the base clip current the whole screen is saved.
    layer* base = screen->layers.front();
    screen->current_layer_id = base->id;
    base->current_container_id = base->containers.front()->id;
    fill_halves(screen->main_texture, 2, 2, green, blue);
    const auto whole = file_pixels(show.save_current_layer_picture());
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole.front(), blue);
    EXPECT_EQ(whole.back(), green);
}

TEST_F(show_render_test, a_requested_snapshot_renders_its_frame_at_full_size_on_a_controller)
{
    sequence& current = *show.data().sequences.get_current_sequence();
    current.resolutions[-1] = {1920, 1080};
    show.data().sequences.restart_cross_fade = false;
    // Something beneath the master's layers, so that it renders at its size.
    current.resolutions[40] = {16, 16};
    sub_sequence* helper = current.create_sub_sequence(40);
    helper->enabled = false;
    fill_halves(helper->main_texture, 1, 1, green, green);
    screen->linked_id = helper->id;
    screen->current_layer_id = screen->layers.front()->id;

    show.render(true);
    EXPECT_EQ(screen->main_texture.width(), 744);
    show.request_snapshot();
    show.render(true);
    EXPECT_EQ(screen->main_texture.width(), 1920);
    EXPECT_FALSE(show.snapshot_requested);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 1);
    show.render(true);
    EXPECT_EQ(screen->main_texture.width(), 744);
}

TEST_F(show_render_test, a_composition_clip_shows_the_picture_its_composition_plays)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    ASSERT_EQ(test::run_command("convert -size 64x32 xc:'rgb(20,220,120)' PNG24:'" + folder.file("inner.png") + "'"),
              0);
    install_still_picture_player();
    media::fx::transform_fx::register_fx();
    media::media_system system;
    directory_manager::instance()->set_directory(0, folder.path().string());
    media::media record;
    ASSERT_TRUE(record.set_file_properties(0, "inner.png"));
    system.get_library().set_media(record);
    show.set_media_system(&system);

    sequence_interface& sequences = show.data().sequences;
    sequences.restart_cross_fade = false;
    sequence& shown = *sequences.get_current_sequence();
    sequence* composition = sequences.add_composition();
    ASSERT_NE(composition, nullptr);
    sequences.set_current_sequence_id(shown.id);
    shown.resolutions[-1] = {64, 32};
    composition->resolutions[-1] = {64, 32};

    sub_sequence& inner_master = *composition->get_master_sub_sequence();
    layer* inner = insert_layer(inner_master, false);
    auto picture = inner_master.add_container(inner->id, timing::time(), clip_type_media);
    picture->state.media_name = "inner.png";
    picture->duration = timing::time(60e6);
    layer* row = insert_layer(*screen, false);
    auto clip = screen->add_container(row->id, timing::time(), clip_type_composition);
    clip->duration = timing::time(60e6);
    clip->state.composition.id = composition->id;

    sequences.render(timing::time(1e6), false, false);
    gl::framebuffer reader(0, true);
    reader.bind();
    reader.attach(screen->main_texture, 0);
    EXPECT_EQ(test::read_pixel(10, 10), (test::rgba8{20, 220, 120, 255}));
    reader.unbind();

    show.set_media_system(nullptr);
    set_player_factory({});
}

TEST_F(show_render_test, render_to_file_stops_with_its_status_while_no_writer_is_available)
{
    rendering_interface& job = show.controller().rendering_interface;
    ASSERT_NE(job.sequences, nullptr);
    sequence& current = *show.data().sequences.get_current_sequence();
    current.resolutions[-1] = {32, 16};
    fill_halves(screen->main_texture, 2, 2, green, green);
    struct job_case {
        const char* name;
        int32_t sequence_id;
        double time_out_s;
        int32_t status;
    };
    const job_case cases[] = {
        {"unknown sequence", 999, 60.0, 4},
        {"end time passed", current.id, -1.0, 0},
        {"no writer", current.id, 60.0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job.render.sequence_id = c.sequence_id;
        job.render.sub_sequence_id = screen->id;
        job.render.rendering_mode = 0;
        job.render.time_in = timing::time();
        job.render.time_out = timing::time(c.time_out_s * 1e6);
        job.rendering = true;
        EXPECT_EQ(job.capture_frame(timing::time()), c.status == 0 ? 2 : 0);
        show.render(false);
        EXPECT_FALSE(job.rendering);
        EXPECT_EQ(job.status_index, c.status);
        EXPECT_STREQ(rendering_interface::status_text(job.status_index),
                     c.status == 0 ? "Ready " : "An error occurred ");
    }
}

TEST_F(show_render_test, the_sync_master_publishes_free_run_positions_by_layer_index)
{
    layer* free = insert_layer(*screen, false);
    auto clip = screen->add_container(free->id, timing::time(), clip_type_media);
    clip->free_run = true;
    free->current_container_id = clip->id;
    time_engine& clock = show.data().show_clock;

    show.send_free_run_sync();
    EXPECT_TRUE(clock.take_free_run_sync_entries().empty()); // not the sync master

    clock.set_sync_master(true);
    show.send_free_run_sync();
    // The base layer (index 0) of a screen without its own clock gives nothing; a free-running layer without
    // open media gives -1.
    EXPECT_EQ(clock.take_free_run_sync_entries(), (std::map<int32_t, int64_t>{{1, -1}}));
}

} // namespace
} // namespace vesk::show
