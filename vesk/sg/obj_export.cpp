#include "vesk/sg/obj_export.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/mesh.h"

#include <cmath>
#include <fstream>
#include <locale>

namespace vesk::sg {

namespace {

double finite_or_zero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

void write_triple(std::ofstream& out, const char* tag, double a, double b, double c)
{
    out << tag << ' ' << finite_or_zero(a) << ' ' << finite_or_zero(b) << ' ' << finite_or_zero(c) << '\n';
}

} // namespace

std::string obj_exporter::output_path(const std::string& path)
{
    return path.rfind(".obj") == std::string::npos ? path + ".obj" : path;
}

bool obj_exporter::write_primitive(const std::string& path, const model_3d& model,
                                   const math::matrix<3, 4, double>& transform,
                                   const std::vector<vector3>* replacement_positions)
{
    std::ofstream out(output_path(path));
    if (!out)
        return false;
    out.imbue(std::locale::classic());
    math::matrix<3, 3, double> linear;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            linear(r, c) = transform(r, c);
    const math::matrix<3, 3, double> inverse = math::inverse_3x3(linear);
    const std::vector<vector3>& points =
        replacement_positions != nullptr &&
                replacement_positions->size() == static_cast<size_t>(model.get_vertex_count())
            ? *replacement_positions
            : model.get_positions();
    for (const vector3& p : points) {
        const vector3 q = math::transform_point(transform, p);
        write_triple(out, "v", q[0], q[1], q[2]);
    }
    for (const vector3& t : model.texcoords)
        write_triple(out, "vt", t[0], t[1], t[2]);
    for (const vector3& n : model.normals) {
        // N = transpose(inverse(L)): row i of N is column i of the inverse.
        double m[3];
        for (int i = 0; i < 3; ++i)
            m[i] = inverse(0, i) * n[0] + inverse(1, i) * n[1] + inverse(2, i) * n[2];
        write_triple(out, "vn", m[0], m[1], m[2]);
    }
    const bool with_texcoords = !model.texcoords.empty();
    const bool with_normals = !model.normals.empty();
    for (int32_t f = 0; f < model.get_face_count(); ++f) {
        out << "f ";
        const int32_t first = model.get_face_halfedge(f);
        if (model.is_valid_halfedge(first)) {
            int32_t h = first;
            do {
                out << model.get_halfedge_vertex(h) + 1;
                if (with_texcoords)
                    out << '/' << model.get_texcoord_wedge(h) + 1;
                if (with_normals)
                    out << (with_texcoords ? "/" : "//") << model.get_normal_wedge(h) + 1;
                out << ' ';
                h = model.get_next_halfedge(h);
            } while (model.is_valid_halfedge(h) && h != first);
        }
        out << '\n';
    }
    out.close();
    return !out.fail();
}

} // namespace vesk::sg
