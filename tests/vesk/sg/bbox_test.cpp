#include "vesk/sg/bounding_box.h"
#include "vesk/sg/bounding_box_queries.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"
#include "vesk/sg/virtual_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::sg {
namespace {

TEST(BoundingBox, ModelBoxCentreRadiusAndTextureRectangle)
{
    model_3d empty;
    empty.update_bounding_box();
    EXPECT_TRUE(empty.bounding_box.valid);
    EXPECT_EQ(empty.bounding_center, (vector3{}));
    EXPECT_EQ(empty.bounding_radius, 1.0);
    EXPECT_FALSE(empty.texcoord_rect.has_points());

    model_3d point;
    point.add_vertex(vector3{{1, 2, 3}});
    point.update_bounding_box();
    EXPECT_EQ(point.bounding_box.min, (vector3{{1, 2, 3}}));
    EXPECT_EQ(point.bounding_box.max, (vector3{{1, 2, 3}}));
    EXPECT_EQ(point.bounding_radius, 1.0);

    model_3d cube;
    for (int i = 0; i < 8; ++i)
        cube.add_vertex(vector3{{i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5}});
    cube.add_texcoord(vector3{{0.2, 0.3, 9}});
    cube.add_texcoord(vector3{{0.6, 0.1, 9}});
    auto child = std::make_shared<model_3d>();
    child->add_vertex(vector3{{5, 5, 5}});
    child->add_vertex(vector3{{7, 5, 5}});
    cube.add_child(child);
    cube.update_bounding_box();
    EXPECT_DOUBLE_EQ(cube.bounding_radius, std::sqrt(0.75));
    const std::vector<math::vector<2, double>> corners = {{{0.2, 0.1}}, {{0.2, 0.3}}, {{0.6, 0.3}}, {{0.6, 0.1}}};
    EXPECT_EQ(cube.texcoord_rect.vertices(), corners);
    EXPECT_TRUE(cube.texcoord_rect.has_points());
    // Sub-models are updated with their model.
    EXPECT_EQ(child->bounding_center, (vector3{{6, 5, 5}}));
    EXPECT_EQ(child->bounding_radius, 1.0);
}

std::vector<vector3> spread(size_t count)
{
    std::vector<vector3> positions;
    for (size_t i = 0; i < count; ++i)
        positions.push_back(vector3{{double(i % 10), double(i / 10 % 10), double(i / 100)}});
    return positions;
}

bbox box_of(const std::vector<vector3>& positions)
{
    bbox box;
    for (const vector3& p : positions)
        box.extend(p);
    return box;
}

TEST(BoundingBox, HierarchySplitsFromFiveHundredPositions)
{
    struct row {
        const char* what;
        std::vector<vector3> positions;
        size_t min_leaves;
        size_t max_leaves;
    };
    std::vector<vector3> coincident(600, vector3{{1, 1, 1}});
    std::vector<vector3> two_piles(300, vector3{{0, 0, 0}});
    two_piles.insert(two_piles.end(), 300, vector3{{1, 1, 1}});
    // 550 positions of which all but one sit on the lower bound: the halving keeps one side empty after the
    // first split, so the pile ends as a leaf instead of being halved for ever.
    std::vector<vector3> one_side(549, vector3{{0, 0, 0}});
    one_side.push_back(vector3{{8, 8, 8}});
    const std::vector<row> rows = {
        {"499 positions: one leaf", spread(499), 1, 1},
        {"500 positions: at least two leaves", spread(500), 2, 500},
        {"600 coincident positions end as one leaf", coincident, 1, 1},
        {"two coincident piles end as two leaves", two_piles, 2, 2},
        {"a pile that never separates ends", one_side, 2, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<bbox_leaf> leaves;
        build_bbox_hierarchy(box_of(r.positions), 0, r.positions, leaves);
        EXPECT_GE(leaves.size(), r.min_leaves);
        EXPECT_LE(leaves.size(), r.max_leaves);
        size_t total = 0;
        for (const bbox_leaf& leaf : leaves)
            total += leaf.positions.size();
        EXPECT_EQ(total, r.positions.size());
    }
}

TEST(BoundingBox, SplitPlanePositionGoesLowAndRayQueries)
{
    // 500 positions between x = 0 and x = 2, one exactly on the plane x = 1.
    std::vector<vector3> positions;
    for (int i = 0; i < 499; ++i)
        positions.push_back(vector3{{i < 250 ? 0.0 : 2.0, 0.0, 0.0}});
    positions.push_back(vector3{{1.0, 0.0, 0.0}});
    std::vector<bbox_leaf> leaves;
    build_bbox_hierarchy(make_bbox(vector3{{0, -1, -1}}, vector3{{2, 1, 1}}), 0, positions, leaves);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0].positions.size(), 251u);
    EXPECT_EQ(leaves[0].positions.back(), (vector3{{1, 0, 0}}));

    EXPECT_TRUE(get_vertices_near_ray(leaves, vector3{{0, 0, 5}}, vector3{}).empty());
    // A ray along z through x = 1.5 crosses only the upper leaf.
    const auto near = get_vertices_near_ray(leaves, vector3{{1.5, 0, 5}}, vector3{{0, 0, -2}});
    EXPECT_EQ(near.size(), 249u);
    EXPECT_TRUE(get_vertices_near_ray(leaves, vector3{{5, 5, 5}}, vector3{{0, 0, -1}}).empty());
}

TEST(BoundingBoxQueries, ModelExtentAndSizeToScale)
{
    model_library::instance(); // the built-in shapes
    object cube("Cube");
    vector3 size;
    ASSERT_TRUE(get_model_extent(cube, vector3{{2, 3, 4}}, size));
    EXPECT_EQ(size, (vector3{{2, 3, 4}}));
    object plane("Plane"); // flat in z
    vector3 scale{{7, 7, 7}};
    ASSERT_TRUE(size_to_scale(plane, vector3{{2, 4, 6}}, scale));
    EXPECT_EQ(scale, (vector3{{2, 4, 7}}));
    object none("no such model");
    EXPECT_FALSE(get_model_extent(none, vector3{{1, 1, 1}}, size));
    EXPECT_FALSE(size_to_scale(none, vector3{{1, 1, 1}}, scale));
}

TEST(BoundingBoxQueries, NearestVertexToAMouseRay)
{
    model_library::instance();
    object cube("Cube Full");
    cube.set_translation_abs(vector3{{10, 0, 0}}, false);
    object hidden("Cube Full");
    hidden.set_opacity(0.0, false);
    virtual_camera camera("Virtual Camera");
    vertex_hierarchies hierarchies;
    primitive* chosen = nullptr;
    vector3 point{{-1, -1, -1}};

    // Straight down onto the cube's corner (0.5, 0.5) column: the nearest is one of its vertices there.
    find_nearest_vertex({&hidden, nullptr, &cube}, hierarchies, vector3{{10.5, 0.5, 5}}, vector3{{0, 0, -1}}, chosen,
                        point);
    EXPECT_EQ(chosen, &cube);
    EXPECT_NEAR(point[0], 10.5, 1e-6);
    EXPECT_NEAR(point[1], 0.5, 1e-6);
    EXPECT_EQ(hierarchies.count(&hidden), 0u);
    EXPECT_FALSE(hierarchies[&cube].empty());

    // A ray through the display's eye picks the eye.
    const view_control& view = camera.get_view_control();
    const vector3 eye{{view.frame(0, 3), view.frame(1, 3), view.frame(2, 3)}};
    chosen = nullptr;
    EXPECT_EQ(find_nearest_vertex({&cube, &camera}, hierarchies, eye + vector3{{0, 0, 3}}, vector3{{0, 0, -1}}, chosen,
                                  point),
              0);
    EXPECT_EQ(chosen, &camera);
    EXPECT_NEAR((point - eye).length(), 0.0, 1e-9);

    // Nothing to offer: the out values stay.
    chosen = nullptr;
    point = vector3{{-1, -1, -1}};
    EXPECT_EQ(find_nearest_vertex({&hidden}, hierarchies, vector3{}, vector3{{0, 0, -1}}, chosen, point), 0);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(point, (vector3{{-1, -1, -1}}));
}

} // namespace
} // namespace vesk::sg
