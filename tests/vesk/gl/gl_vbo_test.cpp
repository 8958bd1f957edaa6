#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/buffer_deletion_list.h"
#include "vesk/gl/gl_vbo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk::gl {
namespace {

int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

using gl_vbo_test = test::gl_test;

TEST_F(gl_vbo_test, a_refused_size_gives_no_buffer_and_a_message)
{
    const int before = log_count("gl_vbo::create() failed.");
    EXPECT_FALSE(gl_vbo::create(-16, GL_STATIC_DRAW, nullptr));
    EXPECT_EQ(log_count("gl_vbo::create() failed."), before + 1);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(gl_vbo_test, released_buffers_live_until_the_flush)
{
    buffer_deletion_list::instance().flush();
    auto vbo = gl_vbo::create(64, GL_STATIC_DRAW, nullptr);
    ASSERT_TRUE(vbo);
    const GLuint name = vbo->name();
    vbo->bind();
    EXPECT_NE(vbo->map(GL_WRITE_ONLY), nullptr); // already bound: mapped without rebinding
    vbo->unmap();
    vbo.reset();
    EXPECT_TRUE(glIsBuffer(name));
    EXPECT_EQ(buffer_deletion_list::instance().names(), std::vector<uint32_t>{name});
    buffer_deletion_list::instance().flush();
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(buffer_deletion_list::instance().size(), 0u);
    EXPECT_EQ(test::take_gl_errors(), "");
}

// Buffers released on worker threads while the GL thread flushes: every name is deleted exactly once and
// none is lost.
TEST_F(gl_vbo_test, releases_from_other_threads_race_no_flush)
{
    buffer_deletion_list::instance().flush();
    constexpr int workers = 4;
    constexpr int per_worker = 200;
    std::vector<std::vector<std::shared_ptr<gl_vbo>>> batches(workers);
    std::vector<GLuint> names;
    for (auto& batch : batches)
        for (int i = 0; i < per_worker; ++i) {
            batch.push_back(gl_vbo::create(16, GL_STATIC_DRAW, nullptr));
            ASSERT_TRUE(batch.back());
            names.push_back(batch.back()->name());
        }
    std::atomic<int> running{workers};
    std::vector<std::thread> threads;
    for (auto& batch : batches)
        threads.emplace_back([&batch, &running] {
            while (!batch.empty())
                batch.pop_back();
            running.fetch_sub(1);
        });
    while (running.load() > 0)
        buffer_deletion_list::instance().flush();
    for (auto& thread : threads)
        thread.join();
    buffer_deletion_list::instance().flush();
    for (GLuint name : names)
        EXPECT_FALSE(glIsBuffer(name)) << name;
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::gl
