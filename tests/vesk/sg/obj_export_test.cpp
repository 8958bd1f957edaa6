#include "obj_test_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/obj_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace vesk::sg {
namespace {

math::matrix<3, 4, double> identity_3x4()
{
    math::matrix<3, 4, double> m;
    m(0, 0) = m(1, 1) = m(2, 2) = 1;
    return m;
}

// A triangle and a quad sharing an edge, with a texture coordinate and a normal per corner.
std::shared_ptr<model_3d> tile()
{
    auto m = std::make_shared<model_3d>();
    for (const vector3& p :
         {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{1, 1, 0.5}}, vector3{{0, 1, 0}}, vector3{{2, 0, 0}}})
        m->add_vertex(p);
    const int32_t tri = m->add_face(0, 1, 3);
    const int32_t quad = m->add_face(1, 4, 2, 3);
    for (const int32_t f : {tri, quad})
        for (const int32_t h : m->face_halfedges(f)) {
            const vector3& p = m->get_vertex_position(m->get_halfedge_vertex(h));
            m->set_texcoord_wedge(h, m->add_texcoord(vector3{{p[0] / 2, p[1], 0}}));
            m->set_normal_wedge(h, m->add_normal(vector3{{0.1 * p[0], 0.2, 1}}));
        }
    return m;
}

// The exported file is read by assimp info with the model's counts, and its positions and normals are the
// ones numpy computes from the transform.
TEST(ObjExport, TransformedFileAgreesWithAssimpAndNumpy)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("assimp", "assimp-utils"));
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    vesk::test::temp_dir folder;
    const auto m = tile();
    // Scale x by 2, turn 30 degrees about z, move.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    math::matrix<3, 4, double> transform;
    const double rows[12] = {2 * c, -s, 0, 1.5, 2 * s, c, 0, -2, 0, 0, 1, 0.25};
    std::copy(rows, rows + 12, transform.data());
    ASSERT_TRUE(obj_exporter::write_primitive(folder.file("tile"), *m, transform));
    const std::string exported = folder.file("tile.obj");

    const test::assimp_counts info = test::assimp_info(exported);
    ASSERT_TRUE(info.read);
    EXPECT_EQ(info.faces, 3); // assimp info counts triangles

    std::ostringstream source, numbers;
    for (const vector3& p : m->get_positions())
        source << "v " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    for (const vector3& n : m->normals)
        source << "vn " << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
    for (const double v : rows)
        numbers << v << ' ';
    vesk::test::write_file(folder.file("source.txt"), source.str());
    vesk::test::write_file(folder.file("transform.txt"), numbers.str());
    EXPECT_EQ(vesk::test::run_command("/usr/bin/python3 '" + test::source_dir() +
                                      "/tests/vesk/sg/obj_export_check.py' '" + folder.file("source.txt") + "' '" +
                                      folder.file("transform.txt") + "' '" + exported + "'"),
              0);
    const std::string text = vesk::test::read_file(exported);
    EXPECT_NE(text.find("\nf 1/1/1 2/2/2 4/3/3 \nf 2/4/4 5/5/5 3/6/6 4/7/7 \n"), std::string::npos) << text;
}

// Corners and numbers as written: "v//n" without texture coordinates, plain vertices without either, the
// default notation, non-finite values as 0, replacement positions only of the right length.
TEST(ObjExport, LinesAsWritten)
{
    vesk::test::temp_dir folder;
    const math::matrix<3, 4, double> identity = identity_3x4();
    model_3d m;
    m.add_vertex(vector3{{1e-7, 0, 0}});
    // NaN reaches every row of the product (0 x NaN is NaN): the whole point is written as 0.
    m.add_vertex(vector3{{std::numeric_limits<double>::quiet_NaN(), 1, 0}});
    m.add_vertex(vector3{{0, 1234567.0, 0}});
    const int32_t f = m.add_face(0, 1, 2);
    ASSERT_TRUE(obj_exporter::write_primitive(folder.file("plain.obj"), m, identity));
    EXPECT_EQ(vesk::test::read_file(folder.file("plain.obj")), "v 1e-07 0 0\nv 0 0 0\nv 0 1.23457e+06 0\nf 1 2 3 \n");

    int32_t k = 0;
    for (const int32_t h : m.face_halfedges(f))
        m.set_normal_wedge(h, m.add_normal(vector3{{0, 0, static_cast<double>(++k)}}));
    const std::vector<vector3> moved = {vector3{{1, 1, 1}}, vector3{{2, 2, 2}}, vector3{{3, 3, 3}}};
    ASSERT_TRUE(obj_exporter::write_primitive(folder.file("normals.obj"), m, identity, &moved));
    EXPECT_EQ(vesk::test::read_file(folder.file("normals.obj")),
              "v 1 1 1\nv 2 2 2\nv 3 3 3\nvn 0 0 1\nvn 0 0 2\nvn 0 0 3\nf 1//1 2//2 3//3 \n");
    const std::vector<vector3> short_list = {vector3{{9, 9, 9}}};
    ASSERT_TRUE(obj_exporter::write_primitive(folder.file("short.obj"), m, identity, &short_list));
    EXPECT_EQ(vesk::test::read_file(folder.file("short.obj")).substr(0, 12), "v 1e-07 0 0\n");
}

TEST(ObjExport, OutputPathAndUnwritableFile)
{
    struct row {
        const char* given;
        const char* used;
    };
    for (const row& r : {row{"mesh", "mesh.obj"}, row{"mesh.OBJ", "mesh.OBJ.obj"}, row{"a.obj.bak", "a.obj.bak"},
                         row{"x.objects/mesh", "x.objects/mesh"}, row{"ob", "ob.obj"}}) {
        SCOPED_TRACE(r.given);
        EXPECT_EQ(obj_exporter::output_path(r.given), r.used);
    }
    vesk::test::temp_dir folder;
    model_3d m;
    m.add_vertex(vector3{{1, 2, 3}});
    const math::matrix<3, 4, double> identity = identity_3x4();
    EXPECT_FALSE(obj_exporter::write_primitive(folder.file("missing/folder/mesh.obj"), m, identity));
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

} // namespace
} // namespace vesk::sg
