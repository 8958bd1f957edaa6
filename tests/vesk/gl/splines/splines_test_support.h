#pragma once

// Helpers of the spline tests: a GL fixture that draws into an off-screen target under a unit-square
// projection, and log counting.

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"

#include <memory>
#include <string>

namespace vesk::gl::splines::test_support {

inline int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

// Fixed-function drawing: skipped on core-profile runs. The target is cleared to black; the projection maps
// (0, 0) .. (1, 1) to the target (or, with pixels, (0, 0) top left .. (w, h) bottom right).
class splines_gl_test : public vesk::test::gl_test {
protected:
    static constexpr int size = 64;

    void SetUp() override
    {
        vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (vesk::test::gl_core_profile())
            GTEST_SKIP() << "fixed-function drawing: compatibility profile only";
        target = std::make_unique<vesk::test::gl_test_target>(size, size);
        ASSERT_TRUE(target->is_complete());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        unit_projection();
    }
    void TearDown() override
    {
        if (target) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            EXPECT_EQ(vesk::test::take_gl_errors(), "");
            target.reset();
        }
        vesk::test::gl_test::TearDown();
    }
    void unit_projection()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    void pixel_projection()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, size, size, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    // The pixel at unit-square coordinates (x, y), y up.
    vesk::test::rgba8 at(double x, double y) const
    {
        return target->pixel(static_cast<int>(x * size), static_cast<int>(y * size));
    }

    std::unique_ptr<vesk::test::gl_test_target> target;
};

} // namespace vesk::gl::splines::test_support
