#include "vesk/gl/ui/vglui/skin.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/ui/vglui/skin_elements.h"
#include "vesk/picture/png_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace vesk::vglui {
namespace {

// Where the build renders the skin (the server finds the same folder as <program>/../skin/).
const std::string built_skin_folder = VESK_SKIN_BUILD_DIR;

int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

void write_png(const std::string& path, int width, int height)
{
    picture::picture_rgba pixels(width, height);
    ASSERT_TRUE(picture::save_png(path, pixels));
}

TEST(skin_elements, the_table_lists_290_pictures_of_169_elements)
{
    const auto& pictures = skin_pictures();
    EXPECT_EQ(pictures.size(), 290u);
    EXPECT_EQ(skin_element_count(), 169);
    std::map<int, int> per_state;
    std::set<std::pair<int, int>> keys;
    for (const auto& picture : pictures) {
        ++per_state[picture.state];
        EXPECT_TRUE(keys.insert({picture.element, picture.state}).second) << picture.file_name;
        EXPECT_NE(picture.element, skin::element_none);
        EXPECT_GE(picture.element, 1);
        EXPECT_LE(picture.element, 208);
        EXPECT_EQ(picture.file_name.substr(picture.file_name.size() - 4), ".png");
    }
    EXPECT_EQ(per_state[1], 167);
    EXPECT_EQ(per_state[2], 3);
    EXPECT_EQ(per_state[3], 120);
    EXPECT_TRUE(keys.count({1, 1}) && keys.count({1, 3}));
    EXPECT_EQ(pictures.front().file_name, "button_free.png");
}

TEST(skin_elements, the_build_rendered_every_picture)
{
    for (const auto& picture : skin_pictures()) {
        picture::png_header header;
        const std::string path = built_skin_folder + "/" + picture.file_name;
        ASSERT_TRUE(picture::read_png_info(path, header)) << path;
        EXPECT_GE(header.width, 8u) << path;
        EXPECT_LE(header.width, 64u) << path;
        EXPECT_GE(header.height, 8u) << path;
        EXPECT_EQ(header.channels, 4) << path;
    }
}

class skin_test : public test::gl_test {};

TEST_F(skin_test, loads_every_picture_from_the_skins_folder)
{
    directory_manager::instance()->set_directory(skins_directory, built_skin_folder + "/");
    skin pictures;
    pictures.load(directory_manager::instance()->get_directory(skins_directory));
    EXPECT_EQ(pictures.texture_count(), 290u);
    for (const auto& picture : skin_pictures()) {
        gl::texture_rectangle* texture = nullptr;
        ASSERT_TRUE(pictures.get_texture(texture, picture.element, picture.state)) << picture.file_name;
        ASSERT_NE(texture, nullptr);
        picture::png_header header;
        ASSERT_TRUE(picture::read_png_info(built_skin_folder + "/" + picture.file_name, header));
        EXPECT_TRUE(texture->is_valid());
        EXPECT_EQ(texture->width(), static_cast<int32_t>(header.width)) << picture.file_name;
        EXPECT_EQ(texture->height(), static_cast<int32_t>(header.height)) << picture.file_name;
    }
    EXPECT_EQ(test::take_gl_errors(), "");

    // Trailing separators of the folder change nothing.
    skin again;
    again.load(built_skin_folder + "//\\");
    EXPECT_EQ(again.texture_count(), 290u);
    EXPECT_EQ(again.folder(), built_skin_folder + "//\\");
}

TEST_F(skin_test, lookups_fall_back_to_the_free_picture)
{
    skin pictures;
    pictures.load(built_skin_folder);
    gl::texture_rectangle sentinel(false);
    gl::texture_rectangle* texture = &sentinel;

    for (int state = 0; state < 4; ++state) {
        texture = &sentinel;
        EXPECT_TRUE(pictures.get_texture(texture, 46, state));
        EXPECT_EQ(texture, nullptr);
    }

    gl::texture_rectangle* button_free = nullptr;
    ASSERT_TRUE(pictures.get_texture(button_free, 1, 1));
    EXPECT_TRUE(pictures.get_texture(texture, 1, 2));
    EXPECT_EQ(texture, button_free);

    texture = &sentinel;
    EXPECT_FALSE(pictures.get_texture(texture, 61, 1));
    EXPECT_EQ(texture, &sentinel);
    EXPECT_TRUE(pictures.get_texture(texture, 61, 3));
    EXPECT_NE(texture, nullptr);

    gl::texture_rectangle* combo = nullptr;
    ASSERT_TRUE(pictures.get_texture(combo, 3, 1));
    EXPECT_TRUE(pictures.get_texture(texture, 3, 3));
    EXPECT_EQ(texture, combo);

    texture = &sentinel;
    EXPECT_FALSE(pictures.get_texture(texture, 2, 1));
    EXPECT_EQ(texture, &sentinel);
    EXPECT_FALSE(pictures.get_texture(texture, 2, 3));
    EXPECT_FALSE(pictures.get_texture(texture, 1, 0));
    EXPECT_EQ(texture, &sentinel);

    EXPECT_FALSE(pictures.get_texture(texture, 1, 1, 1)); // another variant of a loaded key
    EXPECT_EQ(texture, nullptr);
}

TEST_F(skin_test, files_go_to_their_element_and_state)
{
    test::temp_dir folder;
    // Distinct sizes tell the files apart: the lock and the eye show their "selected" file when free.
    write_png(folder.file("lock_selected.png"), 9, 9);
    write_png(folder.file("lock_free.png"), 11, 11);
    write_png(folder.file("eye_selected.png"), 13, 13);
    write_png(folder.file("eye_free.png"), 15, 15);
    write_png(folder.file("search_mouse_over.png"), 17, 17);
    skin pictures;
    pictures.load(folder.path().string());
    EXPECT_EQ(pictures.texture_count(), 5u);
    const struct {
        int element, state, width;
    } expected[] = {{39, 1, 9}, {39, 3, 11}, {40, 1, 13}, {40, 3, 15}, {179, 2, 17}};
    for (const auto& e : expected) {
        gl::texture_rectangle* texture = nullptr;
        ASSERT_TRUE(pictures.get_texture(texture, e.element, e.state)) << e.element << " " << e.state;
        EXPECT_EQ(texture->width(), e.width);
    }
    gl::texture_rectangle* texture = nullptr;
    EXPECT_FALSE(pictures.get_texture(texture, 179, 1)); // mouse-over without a free picture
}

TEST_F(skin_test, a_reload_forgets_the_previous_folder_and_skips_bad_files)
{
    test::temp_dir folder;
    for (const auto& entry : std::filesystem::directory_iterator(built_skin_folder))
        std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
    std::filesystem::remove(folder.path() / "play_free.png");
    std::ofstream(folder.file("button_free.png"), std::ios::trunc).close(); // zero bytes
    std::filesystem::remove(folder.path() / "pause_free.png");
    std::filesystem::create_directory(folder.path() / "pause_free.png"); // a folder of that name

    skin pictures;
    pictures.load(built_skin_folder);
    gl::texture_rectangle* texture = nullptr;
    ASSERT_TRUE(pictures.get_texture(texture, 25, 1));

    const int png_errors = log_count("button_free.png");
    pictures.load(folder.path().string());
    EXPECT_GT(log_count("button_free.png"), png_errors); // the PNG reader says why
    EXPECT_EQ(pictures.texture_count(), 287u);
    texture = nullptr;
    EXPECT_FALSE(pictures.get_texture(texture, 25, 1));
    EXPECT_FALSE(pictures.get_texture(texture, 28, 1));
    EXPECT_FALSE(pictures.get_texture(texture, 1, 1));
    EXPECT_TRUE(pictures.get_texture(texture, 25, 3)); // play_selected.png is still there
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(skin_test, set_texture_owns_replaces_and_refuses)
{
    skin pictures;
    pictures.clear();
    EXPECT_EQ(pictures.texture_count(), 0u);

    pictures.set_texture(nullptr, 5, 1, 0);
    pictures.set_texture(std::make_unique<gl::texture_rectangle>(true), 5, 1, 0); // no storage: dropped
    EXPECT_EQ(pictures.texture_count(), 0u);

    const uint8_t pixels[4 * 4 * 4] = {};
    auto small = std::make_unique<gl::texture_rectangle>(true);
    small->put_data(2, 2, pixels, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    pictures.set_texture(std::move(small), 5, 1, 0);
    auto large = std::make_unique<gl::texture_rectangle>(true);
    large->put_data(4, 4, pixels, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    const int reports = log_count("skin::set_texture : texture already exists");
    pictures.set_texture(std::move(large), 5, 1, 0);
    EXPECT_EQ(log_count("skin::set_texture : texture already exists"), reports + 1);
    EXPECT_EQ(pictures.texture_count(), 1u);
    gl::texture_rectangle* texture = nullptr;
    ASSERT_TRUE(pictures.get_texture(texture, 5, 1));
    EXPECT_EQ(texture->width(), 4);

    pictures.clear();
    EXPECT_EQ(pictures.texture_count(), 0u);
    EXPECT_FALSE(pictures.get_texture(texture, 5, 1));
}

} // namespace
} // namespace vesk::vglui
