#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/gl/gl_context.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/colorspace_fx.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/stack_fx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace vesk::media::fx {
namespace {

constexpr int size = 8;

std::vector<float> read_texture(const gl::texture_rectangle& texture)
{
    std::vector<float> pixels(static_cast<size_t>(texture.width() * texture.height() * 4));
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return pixels;
}

void unit_square_projection()
{
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::unique_ptr<stack_fx> colour_stack()
{
    auto stack = std::make_unique<stack_fx>();
    stack->add_fx("asc_cdl_fx");
    stack->add_fx("color_transform_fx");
    stack->add_fx("asc_cdl_fx");
    return stack;
}

// One edit, applied whole to a stack: slopes of the first member and the second member's active flag.
void edit(stack_fx& stack, int i)
{
    for (int k = 0; k < 3; ++k)
        stack.set_parameter(520 + asc_cdl_fx::slope_r + k, 0.5 + 0.125 * (i % 8), k == 2);
    stack.set_fx_active(1, i % 2 == 0);
}

using stack_fx_threads_test = test::gl_test;

// Two output threads, each with its own context, draw a stack each at the same time while the main thread
// edits both: their first draws meet in the live-effect list and in the first compile of the colour
// programs, and every frame meets an edit. Run under ThreadSanitizer (scripts/run_tsan.sh), nothing may be
// reported; here, each thread's last picture is the one its stack's final values give.
TEST_F(stack_fx_threads_test, two_output_threads_draw_stacks_while_the_main_thread_edits)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the colour programs run after the fixed-function vertex stage: compatibility only";
    register_builtin_fx();
    std::vector<float> pixels;
    for (int i = 0; i < size * size; ++i)
        for (float v : {i / 64.0f, 1.0f - i / 64.0f, 0.25f, 1.0f})
            pixels.push_back(v);
    gl::texture_rectangle input;
    input.put_data(size, size, pixels.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
    glFinish();

    std::vector<std::unique_ptr<stack_fx>> stacks;
    stacks.push_back(colour_stack());
    stacks.push_back(colour_stack());
    for (auto& stack : stacks)
        stack->set_input(0, input);

    constexpr int frames = 40;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> drawn{0};
    std::atomic<bool> edits_done{false};
    std::vector<std::vector<float>> last(2);
    std::vector<char> had_context(2, 0); // not vector<bool>: each thread writes its own element
    std::vector<std::thread> outputs;
    for (size_t t = 0; t < 2; ++t) {
        outputs.emplace_back([&, t] {
            std::unique_ptr<gl::gl_context> context(gl::gl_context::create_worker_context(gl::context_type_default));
            had_context[t] = context && context->make_current() ? 1 : 0;
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            if (had_context[t]) {
                unit_square_projection();
                for (int frame = 0; frame < frames; ++frame) {
                    stacks[t]->process(size, size);
                    ++drawn;
                }
                while (!edits_done.load())
                    std::this_thread::yield();
                stacks[t]->process(size, size);
                last[t] = read_texture(stacks[t]->result_texture());
                stacks[t]->release();
                gl::tex_manager::instance()->release_context();
                context->release_current();
            }
        });
    }
    while (ready.load() < 2)
        std::this_thread::yield();
    go = true;
    for (int i = 0; drawn.load() < 2 * frames; ++i)
        for (auto& stack : stacks)
            edit(*stack, i);
    edits_done = true;
    for (std::thread& output : outputs)
        output.join();
    ASSERT_TRUE(had_context[0] && had_context[1]) << "no worker context";

    // The same stacks drawn again here with the values they ended with.
    unit_square_projection();
    for (size_t t = 0; t < 2; ++t) {
        stacks[t]->set_input(0, input); // the release on the output thread dropped it
        stacks[t]->process(size, size);
        const std::vector<float> expected = read_texture(stacks[t]->result_texture());
        ASSERT_EQ(last[t].size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(last[t][i], expected[i], 1e-6f) << "thread " << t << " value " << i;
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::media::fx
