#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/program_pipeline.h"
#include "vesk/gl/voxel_box.h"

#include <gtest/gtest.h>

#include <numeric>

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

TEST(voxel_box_tiling_test, resolutions_are_tiled_within_the_limit_and_the_budget)
{
    constexpr int64_t budget = voxel_box::default_memory_budget;
    const struct {
        int32_t resolution;
        int32_t limit;
        int64_t budget;
        bool accepted;
        int32_t x_slices, y_slices, width, height;
    } cases[] = {
        {256, 16384, budget, true, 64, 4, 16384, 1024},
        {100, 16384, budget, true, 100, 1, 10000, 100},
        {16, 16384, budget, true, 16, 1, 256, 16},
        {64, 512, budget, true, 8, 8, 512, 512},
        // 645^3 fits 16384^2, but 645 slices of 645 need 26 rows: 16770 rows.
        {645, 16384, int64_t(1) << 40, false, 0, 0, 0, 0},
        {646, 16384, int64_t(1) << 40, false, 0, 0, 0, 0},
        {0, 16384, budget, false, 0, 0, 0, 0},
        {-3, 16384, budget, false, 0, 0, 0, 0},
        // 256: three 16384 x 1024 RGBA32F textures take 768 MiB.
        {256, 16384, int64_t(512) << 20, false, 0, 0, 0, 0},
        {256, 16384, int64_t(768) << 20, true, 64, 4, 16384, 1024},
    };
    for (const auto& c : cases) {
        voxel_tiling tiling;
        std::string reason;
        const bool accepted = voxel_box::plan_tiling(c.resolution, c.limit, c.budget, tiling, &reason);
        EXPECT_EQ(accepted, c.accepted) << c.resolution << " " << reason;
        if (!accepted) {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        EXPECT_EQ(tiling.x_slices, c.x_slices) << c.resolution;
        EXPECT_EQ(tiling.y_slices, c.y_slices) << c.resolution;
        EXPECT_EQ(tiling.width, c.width) << c.resolution;
        EXPECT_EQ(tiling.height, c.height) << c.resolution;
        EXPECT_LE(tiling.width, c.limit);
        EXPECT_LE(tiling.height, c.limit);
    }
}

TEST(voxel_box_tiling_test, blur_kernel_sizes)
{
    EXPECT_EQ(voxel_box::blur_kernel_size(1.0f), 4);
    EXPECT_EQ(voxel_box::blur_kernel_size(10.0f), 20);
    EXPECT_EQ(voxel_box::blur_kernel_size(0.5f), 2);
}

class voxel_box_test : public test::gl_test {
protected:
    static constexpr int32_t resolution = 16;
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "splatting and ray marching over fixed-function geometry: compatibility profile";
        ASSERT_TRUE(box_.init(resolution));
        ASSERT_TRUE(box_.is_valid());
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            glBindProgramPipeline(0);
            glDisable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ZERO);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    // Splats points (world positions in the box [-1, 1]^3) with a colour each.
    void fill(const std::vector<std::array<float, 6>>& points)
    {
        box_.begin_fill({-1, -1, -1}, {1, 1, 1});
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        box_.fill_vertex_program().set_matrix_parameter(3, identity);
        glBegin(GL_POINTS);
        for (const auto& p : points) {
            glColor3f(p[3], p[4], p[5]);
            glVertex3f(p[0], p[1], p[2]);
        }
        glEnd();
        box_.end_fill();
    }
    std::vector<float> grid()
    {
        texture_rectangle& texture = box_.voxel_texture();
        std::vector<float> texels(static_cast<size_t>(texture.width()) * texture.height() * 4);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        return texels;
    }
    // The RGBA of voxel (x, y, z) in the tiled grid.
    std::array<float, 4> voxel(const std::vector<float>& texels, int x, int y, int z)
    {
        const int tx = (z % box_.tex_x_slices()) * resolution + x;
        const int ty = (z / box_.tex_x_slices()) * resolution + y;
        const size_t at = (static_cast<size_t>(ty) * box_.texture_width() + tx) * 4;
        return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    }
    static float total_density(const std::vector<float>& texels)
    {
        float sum = 0;
        for (size_t i = 3; i < texels.size(); i += 4)
            sum += texels[i];
        return sum;
    }
    static std::array<float, 6> centre_of(int x, int y, int z, float r, float g, float b)
    {
        const auto at = [](int i) { return -1.0f + (static_cast<float>(i) + 0.5f) * 2.0f / resolution; };
        return {at(x), at(y), at(z), r, g, b};
    }
    voxel_box box_;
};

TEST_F(voxel_box_test, a_refused_resolution_changes_nothing)
{
    EXPECT_EQ(box_.texture_width(), 256);
    EXPECT_EQ(box_.texture_height(), 16);
    const int errors = log_count("Voxel Box : resolution 645 refused");
    const int assertions = log_count("voxel_resolution * voxel_resolution * voxel_resolution <= max_tex_dimension");
    const int limit = voxel_box::max_texture_dimension();
    EXPECT_FALSE(box_.init(0));
    EXPECT_FALSE(box_.init(limit + 1));
    EXPECT_EQ(log_count("voxel_resolution * voxel_resolution * voxel_resolution <= max_tex_dimension"), assertions + 1);
    if (limit == 16384) {
        EXPECT_FALSE(box_.init(645));
        EXPECT_EQ(log_count("Voxel Box : resolution 645 refused"), errors + 1);
    }
    EXPECT_EQ(box_.resolution(), resolution);
    EXPECT_EQ(box_.texture_width(), 256);
    EXPECT_TRUE(box_.is_valid());
    // The same resolution again logs nothing new.
    const int initialisations = log_count("Voxel Box initialisation ");
    EXPECT_TRUE(box_.init(resolution));
    EXPECT_EQ(log_count("Voxel Box initialisation "), initialisations);
}

TEST_F(voxel_box_test, splats_count_in_their_voxel_and_outside_points_add_nothing)
{
    fill({centre_of(8, 3, 5, 1, 0, 0), centre_of(8, 3, 5, 0, 0.5f, 0), {1.5f, 0, 0, 1, 1, 1}, {0, 0, -1.2f, 1, 1, 1}});
    const std::vector<float> texels = grid();
    const auto v = voxel(texels, 8, 3, 5);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    EXPECT_FLOAT_EQ(v[3], 2.0f);
    EXPECT_FLOAT_EQ(total_density(texels), 2.0f);

    // Every fill starts from an empty grid.
    fill({centre_of(1, 1, 1, 1, 1, 1)});
    EXPECT_FLOAT_EQ(total_density(grid()), 1.0f);
}

TEST_F(voxel_box_test, blur_spreads_along_its_axis_and_erosion_clears_isolated_voxels)
{
    fill({centre_of(8, 8, 8, 1, 1, 1)});
    box_.blur_axis(1.0f, 1);
    std::vector<float> texels = grid();
    EXPECT_NEAR(total_density(texels), 1.0f, 1e-4);
    EXPECT_GT(voxel(texels, 9, 8, 8)[3], 0.1f);
    EXPECT_FLOAT_EQ(voxel(texels, 8, 9, 8)[3], 0.0f);
    EXPECT_FLOAT_EQ(voxel(texels, 8, 8, 9)[3], 0.0f);
    box_.blur_axis(1.0f, 3); // along z: across slices
    texels = grid();
    EXPECT_GT(voxel(texels, 8, 8, 9)[3], 0.01f);

    // An isolated voxel is eroded; a voxel inside a solid block stays.
    std::vector<std::array<float, 6>> points = {centre_of(2, 2, 2, 1, 1, 1)};
    for (int z = 8; z < 11; ++z)
        for (int y = 8; y < 11; ++y)
            for (int x = 8; x < 11; ++x)
                points.push_back(centre_of(x, y, z, 1, 1, 1));
    fill(points);
    box_.erode(0.5f);
    texels = grid();
    EXPECT_FLOAT_EQ(voxel(texels, 2, 2, 2)[3], 0.0f);
    EXPECT_FLOAT_EQ(voxel(texels, 9, 9, 9)[3], 1.0f);
}

TEST_F(voxel_box_test, feedback_adds_the_previous_result)
{
    fill({centre_of(4, 4, 4, 1, 1, 1)});
    box_.accumulate_feedback(0.5f); // the feedback texture starts empty
    EXPECT_FLOAT_EQ(voxel(grid(), 4, 4, 4)[3], 1.0f);
    fill({centre_of(4, 4, 4, 1, 1, 1)});
    box_.accumulate_feedback(0.5f);
    EXPECT_FLOAT_EQ(voxel(grid(), 4, 4, 4)[3], 1.5f);
}

TEST_F(voxel_box_test, ray_marching_draws_the_filled_voxels_only)
{
    std::vector<std::array<float, 6>> points;
    for (int z = 4; z < 12; ++z)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                points.push_back(centre_of(x, y, z, 1, 0, 0));
    fill(points);

    test::gl_test_target target(32, 32);
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    engine* e = engine::instance();
    e->push_projection_matrix(true);
    e->perspective(45, 1, 0.1f, 100);
    e->push_modelview_matrix(true);
    glTranslatef(0, 0, -6);
    const std::array<double, 12> identity_3x4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    box_.render(0.1, false, 0, identity_3x4, {}, nullptr);
    e->pop_modelview_matrix();
    e->pop_projection_matrix();
    glMatrixMode(GL_MODELVIEW);

    const test::rgba8 centre = target.pixel(16, 16);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.b, 30);
    // Rays that meet the box but no voxel leave the target as it was; rays that miss it are discarded.
    EXPECT_EQ(target.pixel(10, 16).r, 0) << "the box's empty rim";
    EXPECT_EQ(target.pixel(0, 0), (test::rgba8{0, 0, 64, 255}));
}

} // namespace
} // namespace vesk::gl
