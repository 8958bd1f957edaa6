#include "tests/support/gl_test_support.h"
#include "tests/vesk/gl/texture_gl_worker.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/pixel_buffer_set.h"
#include "vesk/gl/shared_texture.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_2d.h"
#include "vesk/gl/texture_3d.h"
#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vesk::gl {
namespace {

constexpr int recycler_setting = 43;

// Every test starts and ends with an empty pool and deletion list.
class tex_manager_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped())
            clean();
    }
    void TearDown() override
    {
        config_singleton::set_menu_setting(recycler_setting, true);
        if (test::gl_available()) {
            test::make_shared_current();
            clean();
        }
        test::gl_test::TearDown();
    }
    static void clean()
    {
        tex_manager::instance()->flush_recycled();
        tex_manager::instance()->flush_pbo_pool();
        tex_manager::instance()->gc_release();
    }
    static bool pending(uint32_t name)
    {
        const auto list = tex_manager::instance()->pending_deletions();
        return std::count(list.begin(), list.end(), name) == 1;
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

TEST_F(tex_manager_test, a_released_storage_is_reused_by_the_next_allocation_of_exactly_its_shape)
{
    tex_manager* manager = tex_manager::instance();
    const std::vector<uint8_t> picture(1920 * 1080 * 4, 0x5A);
    uint32_t name = 0;
    {
        texture_rectangle tex;
        tex.put_data(1920, 1080, picture.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        name = tex.get_id();
    }
    EXPECT_EQ(manager->pool_count(), 1u);
    EXPECT_EQ(manager->pool_bytes(), 1920LL * 1080 * 4);
    EXPECT_TRUE(glIsTexture(name));

    // Other shapes do not match: internal format, depth, target, size.
    EXPECT_EQ(manager->get_recycled(1920, 1080, 1, GL_RGBA16F, GL_TEXTURE_RECTANGLE), nullptr);
    EXPECT_EQ(manager->get_recycled(1920, 1080, 2, GL_RGBA8, GL_TEXTURE_RECTANGLE), nullptr);
    EXPECT_EQ(manager->get_recycled(1920, 1080, 1, GL_RGBA8, GL_TEXTURE_2D), nullptr);
    EXPECT_EQ(manager->get_recycled(1920, 1088, 1, GL_RGBA8, GL_TEXTURE_RECTANGLE), nullptr);
    texture_2d other_target;
    other_target.put_data(1920, 1080, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_NE(other_target.get_id(), name);
    EXPECT_EQ(manager->pool_count(), 1u);

    // The same shape gets the same name back, with its old texels: the storage was not specified again.
    texture_rectangle again;
    again.put_data(1920, 1080, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_EQ(again.get_id(), name);
    EXPECT_EQ(manager->pool_count(), 0u);
    EXPECT_EQ(manager->pool_bytes(), 0);
    EXPECT_EQ(rectangle_bytes(again), picture);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(tex_manager_test, a_storage_held_by_a_copy_is_neither_pooled_nor_deleted)
{
    std::optional<texture_rectangle> first(std::in_place);
    first->put_data(64, 32, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle copy = *first;
    const uint32_t name = first->get_id();
    first.reset();
    EXPECT_EQ(tex_manager::instance()->pool_count(), 0u);
    EXPECT_FALSE(pending(name));
    EXPECT_EQ(copy.get_id(), name);
    EXPECT_EQ(copy.width(), 64);
}

TEST_F(tex_manager_test, volumes_and_unrecyclable_storages_wait_for_the_main_thread)
{
    tex_manager* manager = tex_manager::instance();
    uint32_t volume_name = 0;
    uint32_t kept_name = 0;
    {
        texture_3d volume;
        volume.put_data(4, 4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        volume_name = volume.get_id();
        texture_rectangle kept;
        kept.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        kept.set_recyclable(false);
        kept_name = kept.get_id();
    }
    EXPECT_EQ(manager->pool_count(), 0u);
    EXPECT_TRUE(pending(volume_name));
    EXPECT_TRUE(pending(kept_name));
    EXPECT_TRUE(glIsTexture(volume_name));
    manager->gc_release();
    EXPECT_FALSE(glIsTexture(volume_name));
    EXPECT_FALSE(glIsTexture(kept_name));
    EXPECT_TRUE(manager->pending_deletions().empty());
}

TEST_F(tex_manager_test, a_pool_over_two_gibibytes_evicts_the_oldest_until_it_fits)
{
    tex_manager* manager = tex_manager::instance();
    EXPECT_EQ(manager->pool_limit(), 2147483648LL);
    // Small textures that report a gibibyte each (the pool counts the recorded shape).
    std::vector<uint32_t> names;
    for (int i = 0; i < 3; ++i) {
        texture_rectangle tex;
        tex.put_data(2, 2, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        tex.override_width(16384);
        tex.override_height(16384);
        names.push_back(tex.get_id());
        EXPECT_EQ(tex.byte_size(), 1073741824LL);
    }
    // Exactly 2 GiB stays; the third evicted the first.
    EXPECT_EQ(manager->pool_count(), 2u);
    EXPECT_EQ(manager->pool_bytes(), 2147483648LL);
    EXPECT_TRUE(pending(names[0]));
    EXPECT_FALSE(pending(names[1]));
    EXPECT_FALSE(pending(names[2]));
    manager->gc_release();
    EXPECT_FALSE(glIsTexture(names[0]));
    EXPECT_TRUE(glIsTexture(names[1]));

    // One storage larger than the whole budget empties the pool, itself included.
    {
        texture_rectangle huge;
        huge.put_data(2, 2, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        huge.override_width(65536);
        huge.override_height(16384);
        names.push_back(huge.get_id());
    }
    EXPECT_EQ(manager->pool_count(), 0u);
    EXPECT_EQ(manager->pool_bytes(), 0);
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_TRUE(pending(names[i])) << i;
}

TEST_F(tex_manager_test, switching_recycling_off_empties_the_pool_and_stops_reuse)
{
    tex_manager* manager = tex_manager::instance();
    uint32_t pooled = 0;
    {
        texture_rectangle tex;
        tex.put_data(32, 32, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        pooled = tex.get_id();
    }
    ASSERT_EQ(manager->pool_count(), 1u);
    config_singleton::set_menu_setting(recycler_setting, false);
    EXPECT_FALSE(manager->is_recycling_enabled());

    // The pool is not asked: a new name.
    texture_rectangle fresh;
    fresh.put_data(32, 32, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_NE(fresh.get_id(), pooled);
    EXPECT_EQ(manager->pool_count(), 1u);
    const uint32_t fresh_name = fresh.get_id();
    fresh.reset();
    // The release went to the deletion list and emptied the pool.
    EXPECT_EQ(manager->pool_count(), 0u);
    EXPECT_TRUE(pending(fresh_name));
    EXPECT_TRUE(pending(pooled));

    config_singleton::set_menu_setting(recycler_setting, true);
    EXPECT_TRUE(manager->is_recycling_enabled());
}

TEST_F(tex_manager_test, textures_released_on_a_worker_are_deleted_on_the_main_thread_at_the_next_frame)
{
    test::texture_gl_worker worker;
    ASSERT_TRUE(worker.has_context());
    tex_manager* manager = tex_manager::instance();
    uint32_t managed_volume = 0;
    uint32_t unmanaged = 0;
    uint32_t pooled = 0;
    worker.run([&] {
        texture_3d volume;
        volume.put_data(2, 2, 2, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        managed_volume = volume.get_id();
        texture_rectangle own(false);
        own.put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        unmanaged = own.get_id();
        texture_rectangle shared;
        shared.put_data(12, 6, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        pooled = shared.get_id();
        glFinish();
    });
    // The unmanaged name went at once, in the worker's (sharing) context.
    EXPECT_FALSE(glIsTexture(unmanaged));
    // The managed ones: one pooled, one waiting for the frame.
    EXPECT_TRUE(glIsTexture(managed_volume));
    EXPECT_TRUE(pending(managed_volume));
    EXPECT_EQ(manager->pool_count(), 1u);
    texture_rectangle reused;
    reused.put_data(12, 6, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_EQ(reused.get_id(), pooled);

    manager->gc_release(); // the frame's step, on the main thread
    EXPECT_FALSE(glIsTexture(managed_volume));
    EXPECT_TRUE(manager->pending_deletions().empty());
}

// Workers release while the main thread flushes frame after frame: every name is deleted exactly once.
TEST_F(tex_manager_test, names_released_from_several_threads_during_frames_are_all_deleted)
{
    tex_manager* manager = tex_manager::instance();
    constexpr int per_worker = 40;
    std::vector<std::vector<uint32_t>> names(2);
    {
        test::texture_gl_worker first;
        test::texture_gl_worker second;
        ASSERT_TRUE(first.has_context() && second.has_context());
        test::texture_gl_worker* workers[2] = {&first, &second};
        std::vector<std::thread> drivers;
        for (int w = 0; w < 2; ++w)
            drivers.emplace_back([&, w] {
                workers[w]->run([&, w] {
                    for (int i = 0; i < per_worker; ++i) {
                        texture_3d volume;
                        volume.put_data(2, 2, 1, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
                        names[static_cast<size_t>(w)].push_back(volume.get_id());
                    }
                    glFinish();
                });
            });
        for (int frame = 0; frame < 200; ++frame)
            manager->gc_release();
        for (auto& driver : drivers)
            driver.join();
    }
    manager->gc_release();
    EXPECT_TRUE(manager->pending_deletions().empty());
    for (const auto& list : names) {
        ASSERT_EQ(list.size(), static_cast<size_t>(per_worker));
        for (const uint32_t name : list)
            EXPECT_FALSE(glIsTexture(name)) << name;
    }
}

TEST_F(tex_manager_test, pixel_buffer_sets_are_reused_by_size_and_count)
{
    tex_manager* manager = tex_manager::instance();
    std::shared_ptr<pbo_buffers> two = manager->get_pbo_buffers(4096, 2);
    ASSERT_TRUE(two->is_valid());
    const uint32_t first_name = two->buffer_id(0);
    EXPECT_TRUE(glIsBuffer(first_name));
    manager->recycle_pbo_buffers(two);
    two.reset();
    EXPECT_EQ(manager->pbo_pool_count(), 1u);
    EXPECT_EQ(manager->pbo_pool_bytes(), 8192);

    std::shared_ptr<pbo_buffers> three = manager->get_pbo_buffers(4096, 3);
    EXPECT_EQ(three->count(), 3);
    EXPECT_EQ(manager->pbo_pool_count(), 1u);
    std::shared_ptr<pbo_buffers> again = manager->get_pbo_buffers(4096, 2);
    EXPECT_EQ(again->buffer_id(0), first_name);
    EXPECT_EQ(manager->pbo_pool_count(), 0u);
    EXPECT_EQ(manager->pbo_pool_bytes(), 0);
    EXPECT_EQ(again->buffer_id(2), 0u); // out of range: reported, 0

    // With recycling off a new set is made even when one matches.
    manager->recycle_pbo_buffers(again);
    again.reset();
    config_singleton::set_menu_setting(recycler_setting, false);
    std::shared_ptr<pbo_buffers> other = manager->get_pbo_buffers(4096, 2);
    EXPECT_NE(other->buffer_id(0), first_name);
    config_singleton::set_menu_setting(recycler_setting, true);
    // Emptying the pool deletes the buffers nobody holds.
    manager->flush_pbo_pool();
    EXPECT_FALSE(glIsBuffer(first_name));
}

TEST_F(tex_manager_test, the_texture_list_shows_each_managed_rectangle_once_in_name_order)
{
    texture_rectangle a;
    a.put_data(1920, 1080, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle a_copy = a;
    a_copy.put_data(1920, 1080, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE); // registers the copy too
    texture_rectangle b;
    b.put_data(64, 48, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_2d flat;
    flat.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle unmanaged(false);
    unmanaged.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

    auto rows = tex_manager::instance()->texture_list();
    std::vector<uint32_t> listed;
    for (const auto& row : rows)
        listed.push_back(row.name);
    std::vector<uint32_t> expected = {a.get_id(), b.get_id()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const auto& row : rows) {
        if (row.name == a.get_id()) {
            EXPECT_EQ(row.width, 1920);
            EXPECT_EQ(row.height, 1080);
        }
    }
    EXPECT_EQ(tex_manager::instance()->texture_list(false).size(), 3u);

    // Handles that go leave the list.
    b.reset();
    {
        texture_rectangle gone;
        gone.put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    }
    EXPECT_EQ(tex_manager::instance()->texture_list().size(), 1u);
}

// The names still waiting when the manager is destroyed at shutdown are deleted, not left allocated.
TEST_F(tex_manager_test, teardown_deletes_the_names_still_waiting)
{
    uint32_t waiting = 0;
    uint32_t pooled = 0;
    {
        texture_3d volume;
        volume.put_data(2, 2, 2, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        waiting = volume.get_id();
        texture_rectangle tex;
        tex.put_data(16, 16, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        pooled = tex.get_id();
    }
    ASSERT_TRUE(pending(waiting));
    ASSERT_EQ(tex_manager::instance()->pool_count(), 1u);
    tex_manager::destroy();
    EXPECT_FALSE(glIsTexture(waiting));
    EXPECT_FALSE(glIsTexture(pooled));
    // The next use makes a fresh manager that follows the settings again.
    EXPECT_TRUE(tex_manager::instance()->is_recycling_enabled());
    config_singleton::set_menu_setting(recycler_setting, false);
    EXPECT_FALSE(tex_manager::instance()->is_recycling_enabled());
    config_singleton::set_menu_setting(recycler_setting, true);
}

} // namespace
} // namespace vesk::gl
