// The still-picture player: pictures made by ImageMagick in every format it reads come out of its texture
// with the values they were made from, upright (GL's bottom row is the picture's last row), uploaded once;
// and a layer plays a picture that the media library names.

#include "vesk/core/directory_manager.h"
#include "vesk/media/media_system.h"
#include "vesk/show/layer.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/still_picture_player.h"
#include "vesk/show/sub_sequence.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace vesk::show {
namespace {

constexpr int32_t picture_width = 5;
constexpr int32_t picture_height = 3;

// RGBA bytes, top row first: every pixel different, alpha alternating 255 and 128 unless opaque.
std::vector<uint8_t> source_pixels(bool opaque)
{
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < picture_height; ++y) {
        for (int32_t x = 0; x < picture_width; ++x) {
            pixels.push_back(static_cast<uint8_t>(x * 60));
            pixels.push_back(static_cast<uint8_t>(y * 120));
            pixels.push_back(static_cast<uint8_t>(200 - x * 10 - y * 30));
            pixels.push_back(opaque || (x + y) % 2 == 0 ? 255 : 128);
        }
    }
    return pixels;
}

// The texture's values as floats in [0, 1], its bottom row first.
std::vector<float> texture_values(gl::texture_rectangle& texture)
{
    std::vector<float> values(static_cast<size_t>(texture.width() * texture.height() * 4));
    texture.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, values.data());
    texture.unbind();
    return values;
}

struct still_player_test : test::gl_test {
    test::temp_dir folder;

    // Writes the source pixels through ImageMagick into name (extra: its options for the output).
    std::string make_picture(const std::string& name, bool opaque, const std::string& extra = "")
    {
        const std::string raw = folder.file("source.rgba");
        const auto pixels = source_pixels(opaque);
        test::write_file(raw, std::string(pixels.begin(), pixels.end()));
        const std::string path = folder.file(name);
        const std::string command = "convert -size " + std::to_string(picture_width) + "x" +
                                    std::to_string(picture_height) + " -depth 8 rgba:" + raw + " " + extra +
                                    (opaque ? " -alpha off " : " ") + path;
        EXPECT_EQ(test::run_command(command), 0) << command;
        return path;
    }
};

TEST_F(still_player_test, every_format_gives_its_pixels_upright_from_one_upload)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_imagemagick_coder("EXR", "libmagickcore-6.q16-6-extra"));
    const struct {
        const char* name;
        bool opaque;
        const char* options;
        double tolerance; // in 1/255
    } cases[] = {
        {"still.png", false, "", 0.5},
        {"still.tiff", true, "", 0.5},
        {"still.ppm", true, "", 0.5},
        {"still.jpg", true, "-quality 100 -sampling-factor 1x1", 3.0},
        // Linear values as given: EXR holds them as half floats.
        {"still.exr", false, "-set colorspace RGB", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_picture(c.name, c.opaque, c.options);
        still_picture_player player;
        ASSERT_TRUE(player.open(path, false, true));
        EXPECT_EQ(player.get_width(), picture_width);
        EXPECT_EQ(player.get_height(), picture_height);
        EXPECT_TRUE(player.has_picture());

        gl::texture_rectangle first;
        gl::texture_rectangle second;
        ASSERT_TRUE(player.render_frame(first, 12.5, 0.5));
        ASSERT_TRUE(player.render_current_frame(second));
        ASSERT_TRUE(player.get_frame_texture(second, 40));
        EXPECT_EQ(player.upload_count(), 1);
        EXPECT_EQ(first.get_id(), second.get_id()) << "every frame hands out the one uploaded texture";
        ASSERT_EQ(first.width(), picture_width);
        ASSERT_EQ(first.height(), picture_height);

        const auto expected = source_pixels(c.opaque);
        const auto values = texture_values(first);
        double worst = 0.0;
        for (int32_t row = 0; row < picture_height; ++row) {
            // GL's row 0 is the picture's bottom row.
            const int32_t source_row = picture_height - 1 - row;
            for (int32_t i = 0; i < picture_width * 4; ++i) {
                const double got = values[static_cast<size_t>(row * picture_width * 4 + i)] * 255.0;
                const double want = expected[static_cast<size_t>(source_row * picture_width * 4 + i)];
                worst = std::max(worst, std::fabs(got - want));
            }
        }
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(test::take_gl_errors(), "");

        player.close();
        EXPECT_FALSE(player.is_open());
        EXPECT_FALSE(player.render_current_frame(second));
    }
}

TEST_F(still_player_test, a_file_it_cannot_read_does_not_open)
{
    still_picture_player player;
    test::write_file(folder.file("broken.png"), "not a picture");
    EXPECT_FALSE(player.open(folder.file("broken.png"), false, true));
    EXPECT_FALSE(player.open(folder.file("clip.mov"), false, true));
    EXPECT_FALSE(player.open(folder.file("absent.jpg"), false, true));
    EXPECT_FALSE(player.is_open());
    gl::texture_rectangle target;
    EXPECT_FALSE(player.render_current_frame(target));
}

TEST_F(still_player_test, a_layer_plays_the_picture_the_media_library_names)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    make_picture("Poster.png", false);
    install_still_picture_player();
    show_interface show;
    media::media_system system;
    directory_manager::instance()->set_directory(0, folder.path().string());
    media::media record;
    ASSERT_TRUE(record.set_file_properties(0, "Poster.png"));
    system.get_library().set_media(record);
    show.set_media_system(&system);

    sub_sequence& master = *show.data().sequences.sequences.front()->sub_sequences.front();
    layer blank("pictures", &show.data());
    layer* row = master.add_layer_copy(blank, -1, true);
    auto clip = master.add_container(row->id, timing::time(0.0), clip_type_media);
    clip->state.media_name = "Poster.png";
    row->set_time(timing::time(1e6), false);
    row->update_current_clip();

    player& current = *row->current_player();
    ASSERT_TRUE(current.is_open());
    EXPECT_EQ(current.get_file_name(), folder.file("Poster.png"));
    ASSERT_TRUE(current.render_current_frame(row->textures[0]));
    EXPECT_EQ(row->textures[0].width(), picture_width);

    show.set_media_system(nullptr);
    set_player_factory({});
}

} // namespace
} // namespace vesk::show
