#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/pixel_buffer_ring.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_pbo.h"
#include "vesk/gl/texture_read_back.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vesk::gl {
namespace {

constexpr int optimize_setting = 44;

class texture_pbo_test : public test::gl_test {
protected:
    void TearDown() override
    {
        config_singleton::set_menu_setting(optimize_setting, true);
        if (test::gl_available()) {
            test::make_shared_current();
            tex_manager::instance()->flush_pbo_pool();
            tex_manager::instance()->flush_recycled();
            tex_manager::instance()->gc_release();
        }
        test::gl_test::TearDown();
    }
};

std::vector<uint8_t> rectangle_bytes(texture_rectangle& tex)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(tex.width() * tex.height() * 4));
    tex.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return bytes;
}

std::vector<uint8_t> frame(int width, int height, int seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(seed) * 97);
    return bytes;
}

TEST_F(texture_pbo_test, frames_written_into_mapped_buffers_reach_the_slot_textures)
{
    constexpr int width = 33;
    constexpr int height = 17;
    constexpr int size = width * height * 4;
    texture_pbo ring;
    ASSERT_TRUE(ring.init(width, height, size, GL_RGBA8));
    EXPECT_TRUE(ring.is_ready());
    EXPECT_EQ(ring.current_buffer(), 0);
    // Before any release nothing is uploaded.
    ring.put_data(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

    const int expected_slots[] = {1, 2, 0, 1};
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        void* memory = ring.get_write_buffer();
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(ring.current_buffer(), expected_slots[cycle]);
        EXPECT_TRUE(ring.is_write_buffer_locked());
        const std::vector<uint8_t> pixels = frame(width, height, cycle);
        std::memcpy(memory, pixels.data(), pixels.size());
        // While the buffer is out the upload is refused.
        ring.put_data(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        ring.release_write_buffer();
        EXPECT_FALSE(ring.is_write_buffer_locked());
        ring.put_data(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        texture_rectangle* current = ring.current_texture();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(rectangle_bytes(*current), pixels);
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(texture_pbo_test, a_second_request_returns_the_buffer_already_out_and_advances_once)
{
    texture_pbo ring;
    ASSERT_TRUE(ring.init(8, 8, 8 * 8 * 4, GL_RGBA8));
    void* first = ring.get_write_buffer();
    void* second = ring.get_write_buffer();
    EXPECT_EQ(first, second);
    EXPECT_EQ(ring.current_buffer(), 1);
    ring.release_write_buffer();
    // Destroying while a buffer is out is refused; after the release it works.
    ring.get_write_buffer();
    ring.destroy();
    EXPECT_TRUE(ring.is_ready());
    ring.release_write_buffer();
    ring.destroy();
    EXPECT_FALSE(ring.is_ready());
}

TEST_F(texture_pbo_test, the_upload_reads_from_the_offset_given)
{
    constexpr int width = 5;
    constexpr int height = 3;
    constexpr uint32_t offset = 64;
    texture_pbo ring;
    ASSERT_TRUE(ring.init(width, height, width * height * 4 + offset, GL_RGBA8));
    auto* memory = static_cast<uint8_t*>(ring.get_write_buffer());
    ASSERT_NE(memory, nullptr);
    const std::vector<uint8_t> pixels = frame(width, height, 9);
    std::memset(memory, 0xFF, offset);
    std::memcpy(memory + offset, pixels.data(), pixels.size());
    ring.set_upload_offset(offset);
    ring.release_write_buffer();
    ring.put_data(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_EQ(rectangle_bytes(*ring.current_texture()), pixels);
}

TEST_F(texture_pbo_test, refusals_and_the_two_buffer_ring)
{
    texture_pbo empty;
    EXPECT_FALSE(empty.init(16, 16, 0, GL_RGBA8));
    EXPECT_FALSE(empty.is_ready());
    EXPECT_EQ(empty.get_write_buffer(), nullptr);
    empty.put_data(16, 16, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

    config_singleton::set_menu_setting(optimize_setting, false);
    texture_pbo ring;
    ASSERT_TRUE(ring.init(4, 4, 64, GL_RGBA8));
    const int expected_slots[] = {1, 0, 1};
    for (const int slot : expected_slots) {
        ASSERT_NE(ring.get_write_buffer(), nullptr);
        EXPECT_EQ(ring.current_buffer(), slot);
        ring.release_write_buffer();
    }
}

TEST_F(texture_pbo_test, a_destroyed_ring_gives_its_buffers_to_the_next_one)
{
    tex_manager* manager = tex_manager::instance();
    uint32_t slot_texture = 0;
    {
        texture_pbo ring;
        ASSERT_TRUE(ring.init(16, 16, 1024, GL_RGBA8));
        void* memory = ring.get_write_buffer();
        ASSERT_NE(memory, nullptr);
        ring.release_write_buffer();
        slot_texture = ring.current_texture()->get_id();
    }
    EXPECT_EQ(manager->pbo_pool_count(), 1u);
    EXPECT_EQ(manager->pbo_pool_bytes(), 3 * 1024);
    texture_pbo next;
    ASSERT_TRUE(next.init(16, 16, 1024, GL_RGBA8));
    EXPECT_EQ(manager->pbo_pool_count(), 0u);
    // The slot textures came back from the texture pool too.
    bool reused = false;
    for (int i = 0; i < 3; ++i) {
        next.get_write_buffer();
        next.release_write_buffer();
        reused = reused || next.current_texture()->get_id() == slot_texture;
    }
    EXPECT_TRUE(reused);
}

// The read-back ring: each map gives the frame read one call earlier, and only from the second read on is
// the buffer it comes back to a filled one.
TEST_F(texture_pbo_test, the_read_back_ring_delivers_the_previous_frame)
{
    constexpr int width = 4;
    constexpr int height = 2;
    test::gl_test_target target(width, height);
    std::shared_ptr<gl_pbo> ring = gl_pbo::create(width * height * 4, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    EXPECT_FALSE(ring->is_current_filled());
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int f = 0; f < 3; ++f) {
        glClearColor(colours[f][0], colours[f][1], colours[f][2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ring->bind();
        read_pixels(0, 0, width, height, nullptr, GL_RGBA, GL_UNSIGNED_BYTE);
        ring->unbind();
        ring->mark_filled();
        ring->next();
        EXPECT_EQ(ring->is_current_filled(), f > 0) << f;
        auto* pixels = static_cast<const uint8_t*>(gl_pbo::map_current(ring, GL_READ_ONLY));
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(gl_pbo::map_current(ring, GL_READ_ONLY), pixels); // mapped once
        if (f > 0) {
            EXPECT_EQ(pixels[0], static_cast<uint8_t>(colours[f - 1][0] * 255));
            EXPECT_EQ(pixels[1], static_cast<uint8_t>(colours[f - 1][1] * 255));
            EXPECT_EQ(pixels[2], static_cast<uint8_t>(colours[f - 1][2] * 255));
        }
        ring->unmap();
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::gl
