// Texture coordinates projected from a model's bounding box (planar, cylindrical, spherical) against numpy,
// and the seams and extents the projection promises.

#include "vesk/sg/uv_projection.h"

#include "tests/vesk/sg/kinds_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace vesk::sg {
namespace {

using test::number;

// A closed, slightly irregular globe: rings of quads, triangle fans to a vertex straight above and below the
// centre (the poles), off-centre in every axis.
void build_globe(model_3d& m)
{
    constexpr int rings = 5;
    constexpr int sectors = 9;
    const double pi = std::numbers::pi;
    const int top = m.add_vertex(vector3{{1.0, 3.0 + 2.0, -0.5}});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            const double e = pi / 2 - pi * r / rings;
            const double a = 2 * pi * s / sectors + 0.1;
            const double radius = 2.0 + 0.15 * std::sin(3.0 * s + r);
            m.add_vertex(vector3{{1.0 + radius * std::cos(e) * std::sin(a), 3.0 + 2.0 * std::sin(e),
                                  -0.5 + radius * std::cos(e) * std::cos(a)}});
        }
    const int bottom = m.add_vertex(vector3{{1.0, 3.0 - 2.0, -0.5}});
    const auto at = [](int r, int s) { return 1 + (r - 1) * sectors + (s % sectors); };
    for (int s = 0; s < sectors; ++s) {
        m.add_face(top, at(1, s), at(1, s + 1));
        for (int r = 1; r + 1 < rings; ++r)
            m.add_face(at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1));
        m.add_face(at(rings - 1, s), bottom, at(rings - 1, s + 1));
    }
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

TEST(uv_projection, every_kind_agrees_with_numpy_corner_by_corner)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    model_3d globe;
    build_globe(globe);
    ASSERT_GT(globe.get_face_count(), 30);
    for (const uv_projection_kind kind :
         {uv_projection_kind::planar, uv_projection_kind::cylindrical, uv_projection_kind::spherical}) {
        const auto rows = test::numpy_reference("uv", std::to_string(static_cast<int>(kind)) + "\n" + mesh_text(globe));
        project_texture_coordinates(globe, kind);
        size_t corner = 0;
        bool seam_moved = false;
        for (int32_t f = 0; f < globe.get_face_count(); ++f)
            for (int32_t h : globe.face_halfedges(f)) {
                ASSERT_LT(corner, rows.size());
                // Every corner has its own entry, in face and corner order.
                ASSERT_EQ(globe.get_texcoord_wedge(h), static_cast<int32_t>(corner));
                const vector3& uv = globe.get_wedge_uv(h);
                EXPECT_NEAR(uv[0], number(rows[corner][0]), 1e-12) << static_cast<int>(kind) << " corner " << corner;
                EXPECT_NEAR(uv[1], number(rows[corner][1]), 1e-12) << static_cast<int>(kind) << " corner " << corner;
                EXPECT_EQ(uv[2], 0.0);
                seam_moved = seam_moved || uv[0] > 1.0;
                ++corner;
            }
        EXPECT_EQ(corner, rows.size());
        EXPECT_EQ(globe.get_texcoords().size(), rows.size());
        // The globe has faces across the back seam: those faces do not span the texture.
        EXPECT_EQ(seam_moved, kind != uv_projection_kind::planar) << static_cast<int>(kind);
    }
}

TEST(uv_projection, extents_seams_and_clearing)
{
    // Planar keeps the aspect ratio: x spans 2, y spans 4.
    model_3d flat;
    flat.add_vertex(vector3{{0, 0, 0}});
    flat.add_vertex(vector3{{2, 0, 0}});
    flat.add_vertex(vector3{{2, 4, 1}});
    flat.add_vertex(vector3{{0, 4, 0}});
    flat.add_face(0, 1, 2, 3);
    project_texture_coordinates(flat, uv_projection_kind::planar);
    const int32_t first = flat.get_face_halfedge(0);
    const vector3 far = flat.get_wedge_uv(flat.get_next_halfedge(flat.get_next_halfedge(first)));
    EXPECT_EQ(far, (vector3{{0.5, 1.0, 0.0}}));

    // Cylindrical: a face with corners at +179 and -179 degrees around the centre stays narrow.
    const double pi = std::numbers::pi;
    model_3d band;
    const auto around = [&](double degrees, double y) {
        return band.add_vertex(vector3{{std::sin(degrees * pi / 180), y, std::cos(degrees * pi / 180)}});
    };
    const int a = around(179, 0), b = around(-179, 0), c = around(-179, 1), d = around(179, 1);
    around(0, 0); // straight in front of the centre
    around(90, 1);
    around(-90, 1);
    band.add_vertex(vector3{{0, 0.5, -1}}); // straight behind: the box is centred on the axis
    band.add_face(a, b, c, d);
    band.add_face(4, 5, 6);
    project_texture_coordinates(band, uv_projection_kind::cylindrical);
    const int32_t seam = band.get_face_halfedge(0);
    EXPECT_NEAR(band.get_wedge_uv(seam)[0], 179.0 / 360 + 0.5, 1e-9);
    EXPECT_NEAR(band.get_wedge_uv(band.get_next_halfedge(seam))[0], -179.0 / 360 + 1.5, 1e-9);
    EXPECT_NEAR(band.get_wedge_uv(band.get_face_halfedge(1))[0], 0.5, 1e-12);
    // Straight behind is the texture's right edge.
    band.add_face(c, 7, b);
    project_texture_coordinates(band, uv_projection_kind::cylindrical);
    EXPECT_NEAR(band.get_wedge_uv(band.get_next_halfedge(band.get_face_halfedge(2)))[0], 1.0, 1e-12);

    // Any other kind only clears.
    project_texture_coordinates(band, uv_projection_kind::none);
    EXPECT_TRUE(band.get_texcoords().empty());
    for (int32_t h = 0; h < band.get_halfedge_count(); ++h)
        EXPECT_EQ(band.get_texcoord_wedge(h), -1) << h;
}

} // namespace
} // namespace vesk::sg
