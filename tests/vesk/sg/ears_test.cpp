// Ears of polygon faces and smooth normal fields against numpy (barycentric emptiness and the circumradius
// measure for ears, face-sum normals per vertex and per edge), and the cases the triangulation relies on.

#include "vesk/sg/mesh_ears.h"
#include "vesk/sg/normal_field.h"

#include "tests/vesk/sg/kinds_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace vesk::sg {
namespace {

using test::number;

// One polygon face over the points; the halfedges of its corners in order.
std::vector<int32_t> polygon(model_3d& m, const std::vector<vector3>& points)
{
    std::vector<int32_t> corners;
    for (const vector3& p : points)
        corners.push_back(m.add_vertex(p));
    const int32_t f = m.add_face(corners);
    std::vector<int32_t> halfedges;
    for (int32_t h : m.face_halfedges(f))
        halfedges.push_back(h);
    return halfedges;
}

// A tilted plane: points (x, y) of the polygon in a frame turned about two axes, and that frame's normal.
struct tilted_plane {
    vector3 u{{0.8, 0.0, -0.6}};
    vector3 v{{0.36, 0.8, 0.48}};
    vector3 normal() const { return u.cross(v); }
    vector3 at(double x, double y) const { return u * x + v * y + vector3{{1.0, -2.0, 0.5}}; }
};

TEST(mesh_ears, best_ears_of_star_polygons_agree_with_numpy)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    const tilted_plane plane;
    for (int shape = 0; shape < 6; ++shape) {
        // A star-shaped polygon: radii alternate and wobble, so some corners are reflex.
        const int n = 5 + shape;
        std::vector<vector3> points;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n + 0.05 * shape;
            const double r = (i % 2 == 0 ? 2.0 : 1.0 + 0.25 * shape) + 0.3 * std::sin(7.0 * i + shape);
            points.push_back(plane.at(r * std::cos(a), r * std::sin(a)));
        }
        std::ostringstream input;
        input.precision(17);
        const vector3 normal = plane.normal();
        input << normal[0] << ' ' << normal[1] << ' ' << normal[2] << '\n';
        for (const vector3& p : points)
            input << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        const auto rows = test::numpy_reference("ears", input.str());
        ASSERT_EQ(rows.size(), points.size() + 1) << shape;

        model_3d m;
        const std::vector<int32_t> corners = polygon(m, points);
        for (int i = 0; i < n; ++i) {
            const vector3 area = corner_area_vector(m, corners[static_cast<size_t>(i)]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(area[k], number(rows[static_cast<size_t>(i)][2 + static_cast<size_t>(k)]), 1e-12)
                    << shape << " corner " << i;
        }
        const int best = std::stoi(rows.back()[1]);
        ASSERT_GE(best, 0) << shape;
        EXPECT_EQ(find_best_ear(m, 0, normal), corners[static_cast<size_t>(best)]) << shape;
    }
}

TEST(mesh_ears, squares_l_shapes_and_invalid_faces)
{
    model_3d square;
    const std::vector<int32_t> quad =
        polygon(square, {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{1, 1, 0}}, vector3{{0, 1, 0}}});
    const vector3 up{{0, 0, 1}};
    EXPECT_EQ(corner_area_vector(square, quad[1]), (vector3{{0, 0, 0.5}}));
    // Every corner is an equal ear: the first visited wins.
    EXPECT_EQ(find_best_ear(square, 0, up), quad[0]);
    EXPECT_EQ(find_best_ear(square, 0, up * -1.0), -1); // against the face's normal no corner is convex
    EXPECT_EQ(find_best_ear(square, 1, up), -1);
    EXPECT_EQ(find_best_ear(square, -1, up), -1);

    // An L: the reflex corner (1, 1) is never the ear, whatever else happens.
    model_3d l_shape;
    const std::vector<int32_t> l = polygon(l_shape, {vector3{{0, 0, 0}}, vector3{{2, 0, 0}}, vector3{{2, 1, 0}},
                                                     vector3{{1, 1, 0}}, vector3{{1, 2, 0}}, vector3{{0, 2, 0}}});
    EXPECT_LT(corner_area_vector(l_shape, l[3]).dot(up), 0.0);
    const int32_t ear = find_best_ear(l_shape, 0, up);
    EXPECT_NE(ear, -1);
    EXPECT_NE(ear, l[3]);

    // A corner on a straight run has a zero-area triangle: never an ear; a triangle's only ears are its own.
    model_3d straight;
    const std::vector<int32_t> s =
        polygon(straight, {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{2, 0, 0}}, vector3{{1, 1, 0}}});
    EXPECT_NE(find_best_ear(straight, 0, up), s[1]);
}

std::string mesh_text(const model_3d& m)
{
    std::ostringstream out;
    out.precision(17);
    for (const vector3& p : m.get_positions())
        out << "v " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    for (int32_t f = 0; f < m.get_face_count(); ++f) {
        out << 'f';
        for (int32_t h : m.face_halfedges(f))
            out << ' ' << m.get_halfedge_vertex(h);
        out << '\n';
    }
    return out.str();
}

TEST(normal_field, vertex_and_edge_normals_of_an_open_surface_agree_with_numpy)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    // A bumpy 4 x 4 sheet of quads and triangles (open: boundary edges and corners), and one lone vertex.
    model_3d m;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            m.add_vertex(vector3{{x + 0.1 * y, y - 0.05 * x, 0.4 * std::sin(1.3 * x + 0.7 * y)}});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int a = y * 4 + x, b = a + 1, c = a + 5, d = a + 4;
            if ((x + y) % 2 == 0) {
                m.add_face(a, b, c, d);
            } else {
                m.add_face(a, b, c);
                m.add_face(a, c, d);
            }
        }
    m.add_vertex(vector3{{9, 9, 9}});

    property_handle<vector3> faces = m.face_properties().add_property(vector3{});
    for (int32_t f = 0; f < m.get_face_count(); ++f)
        faces[static_cast<size_t>(f)] = m.get_face_normal(f);
    property_handle<vector3> vertices = compute_vertex_normals(m, faces);
    property_handle<vector3> edges = compute_edge_normals(m, faces);

    std::map<std::pair<int32_t, int32_t>, vector3> by_ends;
    for (int32_t e = 0; e < m.get_edge_count(); ++e) {
        const int32_t a = m.get_halfedge_vertex(2 * e), b = m.get_halfedge_vertex(2 * e + 1);
        by_ends[{std::min(a, b), std::max(a, b)}] = edges[static_cast<size_t>(e)];
    }
    size_t vertex_rows = 0, edge_rows = 0;
    for (const auto& row : test::numpy_reference("normals", mesh_text(m))) {
        if (row[0] == "vertex") {
            const vector3& got = vertices[static_cast<size_t>(std::stoi(row[1]))];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], number(row[2 + static_cast<size_t>(k)]), 1e-12) << "vertex " << row[1];
            ++vertex_rows;
        } else {
            const auto found = by_ends.find({std::stoi(row[1]), std::stoi(row[2])});
            ASSERT_NE(found, by_ends.end()) << row[1] << '-' << row[2];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(found->second[k], number(row[3 + static_cast<size_t>(k)]), 1e-12)
                    << "edge " << row[1] << '-' << row[2];
            ++edge_rows;
        }
    }
    EXPECT_EQ(vertex_rows, static_cast<size_t>(m.get_vertex_count()));
    EXPECT_EQ(edge_rows, static_cast<size_t>(m.get_edge_count()));
    EXPECT_EQ(vertices[16], (vector3{}));

    // The caller removes the fields again.
    const size_t before = m.vertex_properties().array_count();
    m.vertex_properties().remove_property(vertices);
    m.edge_properties().remove_property(edges);
    EXPECT_EQ(m.vertex_properties().array_count(), before - 1);
}

TEST(normal_field, opposite_faces_cancel_and_coplanar_faces_agree)
{
    model_3d m;
    for (const vector3& p : {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{1, 1, 0}}, vector3{{0, 1, 0}}})
        m.add_vertex(p);
    m.add_face(0, 1, 2);
    m.add_face(0, 2, 3);
    property_handle<vector3> faces = m.face_properties().add_property(vector3{{0, 0, 1}});
    const auto shared_edge = [&m](const property_handle<vector3>& field) {
        for (int32_t e = 0; e < m.get_edge_count(); ++e)
            if (!m.is_boundary_halfedge(2 * e) && !m.is_boundary_halfedge(2 * e + 1))
                return field[static_cast<size_t>(e)];
        return vector3{{-1, -1, -1}};
    };
    property_handle<vector3> coplanar = compute_edge_normals(m, faces);
    EXPECT_EQ(shared_edge(coplanar), (vector3{{0, 0, 1}}));
    faces[1] = vector3{{0, 0, -1}};
    property_handle<vector3> opposite = compute_edge_normals(m, faces);
    EXPECT_EQ(shared_edge(opposite), (vector3{}));
    // A boundary edge takes its only face's normal.
    for (int32_t e = 0; e < m.get_edge_count(); ++e)
        if (m.is_boundary_halfedge(2 * e) != m.is_boundary_halfedge(2 * e + 1)) {
            const int32_t h = m.is_boundary_halfedge(2 * e) ? 2 * e + 1 : 2 * e;
            EXPECT_EQ(opposite[static_cast<size_t>(e)], faces[static_cast<size_t>(m.get_halfedge_face(h))]) << e;
        }
    property_handle<vector3> around = compute_vertex_normals(m, faces);
    EXPECT_EQ(around[1], (vector3{{0, 0, 1}}));  // only the first face
    EXPECT_EQ(around[3], (vector3{{0, 0, -1}})); // only the second
    EXPECT_EQ(around[0], (vector3{}));           // both: they cancel
}

} // namespace
} // namespace vesk::sg
