#include "vesk/sg/builtin_models.h"

#include "vesk/sg/mesh.h"

#include <cmath>
#include <map>
#include <numbers>

namespace vesk::sg {

namespace {

using std::numbers::pi;

// Collects a shape's four tables. Triangles take either one normal and one texture coordinate per corner
// (`triangle`) or, for the two triangles of a quad, four shared ones (`quad`, cut along a to c).
struct shape_builder {
    builtin_shape shape;

    int32_t vertex(double x, double y, double z)
    {
        shape.positions.insert(shape.positions.end(), {float(x), float(y), float(z)});
        return static_cast<int32_t>(shape.positions.size() / 3 - 1);
    }
    int32_t normal(const vector3& n)
    {
        const vector3 u = math::vector3_normalized(n);
        shape.normals.insert(shape.normals.end(), {float(u[0]), float(u[1]), float(u[2])});
        return static_cast<int32_t>(shape.normals.size() / 3 - 1);
    }
    int32_t texcoord(double u, double v)
    {
        shape.texcoords.insert(shape.texcoords.end(), {float(u), float(v)});
        return static_cast<int32_t>(shape.texcoords.size() / 2 - 1);
    }
    vector3 position(int32_t v) const
    {
        return vector3{{shape.positions[3 * v], shape.positions[3 * v + 1], shape.positions[3 * v + 2]}};
    }
    void face(int32_t a, int32_t b, int32_t c, int32_t na, int32_t nb, int32_t nc, int32_t ta, int32_t tb, int32_t tc)
    {
        shape.faces.insert(shape.faces.end(), {a, b, c, na, nb, nc, ta, tb, tc});
    }
    // normal_of and uv_of give a corner's normal and texture coordinate from its vertex.
    template <class normal_fn, class uv_fn>
    void triangle(int32_t a, int32_t b, int32_t c, normal_fn normal_of, uv_fn uv_of)
    {
        int32_t n[3];
        int32_t t[3];
        const int32_t corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            n[k] = normal(normal_of(corners[k]));
            const auto [u, v] = uv_of(corners[k]);
            t[k] = texcoord(u, v);
        }
        face(a, b, c, n[0], n[1], n[2], t[0], t[1], t[2]);
    }
    template <class normal_fn, class uv_fn>
    void quad(int32_t a, int32_t b, int32_t c, int32_t d, normal_fn normal_of, uv_fn uv_of)
    {
        int32_t n[4];
        int32_t t[4];
        const int32_t corners[4] = {a, b, c, d};
        double us[4];
        double vs[4];
        for (int k = 0; k < 4; ++k) {
            n[k] = normal(normal_of(corners[k]));
            const auto [u, v] = uv_of(corners[k]);
            us[k] = u;
            vs[k] = v;
        }
        // A quad across the seam of a wrapped u keeps its texture continuous.
        double lo = us[0];
        double hi = us[0];
        for (double u : us) {
            lo = std::min(lo, u);
            hi = std::max(hi, u);
        }
        for (int k = 0; k < 4; ++k) {
            if (hi - lo > 0.5 && us[k] < 0.5)
                us[k] += 1.0;
            t[k] = texcoord(us[k], vs[k]);
        }
        face(a, b, c, n[0], n[1], n[2], t[0], t[1], t[2]);
        face(a, c, d, n[0], n[2], n[3], t[0], t[2], t[3]);
    }
};

// u = 0.25 + (180 degrees - angle of (x, z)) / 360 degrees.
double around_u(const vector3& p)
{
    return 0.25 + (180.0 - std::atan2(p[2], p[0]) * 180.0 / pi) / 360.0;
}

// Levels of `segments` vertices each around the y axis, wrapped (no seam vertex); level l at height
// heights[l] and radius radii[l]; angle j * 2 pi / segments measured so that (a, b, c) winds outward.
std::vector<std::vector<int32_t>> revolve(shape_builder& b, const std::vector<double>& heights,
                                          const std::vector<double>& radii, int segments)
{
    std::vector<std::vector<int32_t>> levels;
    for (size_t l = 0; l < heights.size(); ++l) {
        std::vector<int32_t> level;
        for (int j = 0; j < segments; ++j) {
            const double phi = 2.0 * pi * j / segments;
            level.push_back(b.vertex(radii[l] * std::sin(phi), heights[l], radii[l] * std::cos(phi)));
        }
        levels.push_back(level);
    }
    return levels;
}

template <class normal_fn, class uv_fn>
void band(shape_builder& b, const std::vector<int32_t>& lower, const std::vector<int32_t>& upper, normal_fn n, uv_fn t)
{
    const size_t count = lower.size();
    for (size_t j = 0; j < count; ++j) {
        const size_t k = (j + 1) % count;
        b.quad(lower[j], lower[k], upper[k], upper[j], n, t);
    }
}

builtin_shape room_corner()
{
    builtin_shape s;
    s.positions = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,
                   -0.5f, -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f,  -0.5f, 0.5f,  0.5f};
    for (int i = 0; i < 18; ++i) {
        const float n[3] = {i >= 12 ? 1.0f : 0.0f, i >= 6 && i < 12 ? 1.0f : 0.0f, i < 6 ? 1.0f : 0.0f};
        s.normals.insert(s.normals.end(), n, n + 3);
    }
    s.texcoords = {0.666f, -0.001089f, 0.333f,     1.0f,   0.333f, -0.001089f, 0.666f, -0.001089f, 0.666f,
                   1.0f,   0.333f,     1.0f,       0.666f, 1.0f,   1.0f,       0.0f,   1.0f,       1.0f,
                   0.666f, 1.0f,       0.666f,     0.0f,   1.0f,   0.0f,       0.333f, 1.0f,       0.0f,
                   0.0f,   0.333f,     -0.001089f, 0.333f, 1.0f,   0.0f,       1.0f,   0.0f,       0.0f};
    s.faces = {1, 2, 0, 0, 1,  2,  0, 1,  2,  1, 3, 2, 3,  4,  5,  3,  4,  5,  4, 1, 0, 6,  7,  8,  6,  7,  8,
               4, 5, 1, 9, 10, 11, 9, 10, 11, 2, 4, 0, 12, 13, 14, 12, 13, 14, 2, 6, 4, 15, 16, 17, 15, 16, 17};
    return s;
}

builtin_shape curved_screen()
{
    shape_builder b;
    const int columns = 26;
    const int rows = 11;
    const double angle = std::asin(0.4990) * 2.0; // the sheet spans x -0.5 .. 0.5 bent to depth 0.2495
    const double radius = 0.5 / std::sin(angle / 2.0);
    for (int c = 0; c < columns; ++c) {
        const double a = -angle / 2.0 + angle * c / (columns - 1);
        b.normal(vector3{{-std::sin(a), 0.0, std::cos(a)}});
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double a = -angle / 2.0 + angle * c / (columns - 1);
            b.vertex(radius * std::sin(a), -0.4936 + 0.9872 * r / (rows - 1), -radius * std::cos(a) + radius - 0.2495);
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            b.texcoord(0.0024 + 0.9952 * c / (columns - 1), double(r) / (rows - 1));
    // The scene effect that reads this table by id takes 784 entries; those past the sheet's grid repeat it
    // from its first row and are not used by the faces.
    constexpr int texcoord_count = 784;
    for (int i = columns * rows; i < texcoord_count; ++i)
        b.texcoord(b.shape.texcoords[2 * (i % (columns * rows))], b.shape.texcoords[2 * (i % (columns * rows)) + 1]);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const int32_t v00 = r * columns + c;
            const int32_t v10 = v00 + 1;
            const int32_t v11 = v10 + columns;
            const int32_t v01 = v00 + columns;
            b.face(v00, v10, v11, c, c + 1, c + 1, v00, v10, v11);
            b.face(v00, v11, v01, c, c + 1, c, v00, v11, v01);
        }
    return b.shape;
}

// A dome of radius 0.5 whose base circle lies 0.25 below the centre of its sphere: rings of `counts[r]`
// vertices from the apex down to the base (last ring); consecutive rings are joined by walking both.
// axis_y: the dome rises along +y (else +z). uv_scale: texture coordinates are a disc around (0.5, 0.5).
builtin_shape dome(const std::vector<int>& counts, bool axis_y, double uv_scale, const std::vector<double>& elevations)
{
    shape_builder b;
    auto place = [&](double x, double across, double up) {
        return axis_y ? b.vertex(x, up, across) : b.vertex(x, across, up);
    };
    std::vector<std::vector<int32_t>> rings;
    const int32_t apex = place(0.0, 0.0, 0.25); // vertex 0
    for (size_t r = 0; r < counts.size(); ++r) {
        const double elevation = elevations[r];
        std::vector<int32_t> ring;
        for (int j = 0; j < counts[r]; ++j) {
            const double phi = 2.0 * pi * j / counts[r];
            ring.push_back(place(0.5 * std::cos(elevation) * std::cos(phi), 0.5 * std::cos(elevation) * std::sin(phi),
                                 0.5 * std::sin(elevation) - 0.25));
        }
        rings.push_back(ring);
    }
    const vector3 centre = axis_y ? vector3{{0.0, -0.25, 0.0}} : vector3{{0.0, 0.0, -0.25}};
    auto normal_of = [&](int32_t v) { return b.position(v) - centre; };
    auto uv_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        const double across = axis_y ? p[2] : p[1];
        return std::pair<double, double>{0.5 + uv_scale * p[0], 0.5 + uv_scale * across};
    };
    auto wind = [&](int32_t a, int32_t c, int32_t d) {
        // Keep every triangle facing outward whatever the axis: compare with the outward normal.
        const vector3 n = (b.position(c) - b.position(a)).cross(b.position(d) - b.position(a));
        const vector3 out = normal_of(a) + normal_of(c) + normal_of(d);
        if (n.dot(out) >= 0.0)
            b.triangle(a, c, d, normal_of, uv_of);
        else
            b.triangle(a, d, c, normal_of, uv_of);
    };
    // Rings run from the base (index 0) up to the one below the apex (last), which is fanned from the apex.
    const auto& highest = rings.back();
    for (size_t j = 0; j < highest.size(); ++j)
        wind(apex, highest[j], highest[(j + 1) % highest.size()]);
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const auto& lower = rings[r];
        const auto& upper = rings[r + 1];
        const size_t n = lower.size();
        const size_t m = upper.size();
        size_t i = 0;
        size_t k = 0;
        // Walk both rings by angle: each step advances the ring whose next vertex comes first.
        while (i < n || k < m) {
            const double next_lower = double(i + 1) / n;
            const double next_upper = double(k + 1) / m;
            if (k >= m || (i < n && next_lower <= next_upper)) {
                wind(lower[i % n], lower[(i + 1) % n], upper[k % m]);
                ++i;
            } else {
                wind(lower[i % n], upper[(k + 1) % m], upper[k % m]);
                ++k;
            }
        }
    }
    return b.shape;
}

std::vector<int> ring_counts(int rings, int base, int total)
{
    // Ring r (1 = below the apex) gets about base * sin(elevation angle from the apex) vertices, so the
    // triangles stay about the same size; the base ring has exactly `base`; the sum is `total`.
    std::vector<int> counts(rings);
    int sum = 0;
    for (int r = 0; r < rings; ++r) {
        counts[r] = std::max(3, int(std::lround(base * std::sin(pi / 2.0 * (r + 1) / rings))));
        sum += counts[r];
    }
    counts[rings - 1] = base;
    sum = 0;
    for (int c : counts)
        sum += c;
    for (int r = rings - 2; sum != total; r = r > 0 ? r - 1 : rings - 2) {
        const int step = sum < total ? 1 : -1;
        counts[r] += step;
        sum += step;
    }
    return counts;
}

builtin_shape hemisphere(int shape_id)
{
    std::vector<int> counts;
    std::vector<double> elevations;
    bool axis_y = true;
    double scale = 0.981;
    if (shape_id == 5) {
        for (int r = 20; r >= 1; --r)
            counts.push_back(4 * r);
        axis_y = false;
        scale = 0.9964;
    } else if (shape_id == 9) {
        const std::vector<int> from_apex = ring_counts(60, 200, 8100);
        counts.assign(from_apex.rbegin(), from_apex.rend());
    } else {
        counts.assign(50, 128);
        scale = 0.9852;
    }
    const size_t n = counts.size();
    for (size_t r = 0; r < n; ++r)
        elevations.push_back(shape_id == 10 ? r * 1.8 * pi / 180.0 : (pi / 2.0) * double(r) / double(n));
    return dome(counts, axis_y, scale, elevations);
}

builtin_shape flat_grid()
{
    builtin_shape s;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            s.positions.insert(s.positions.end(), {-2.4f + 2.4f * c, -2.4f + 2.4f * r, 0.0f});
            s.texcoords.insert(s.texcoords.end(), {0.5f * c, 0.5f * r});
        }
    s.normals = {0.0f, 1.0f, 0.0f};
    const int32_t tris[8][3] = {{0, 4, 3}, {0, 1, 4}, {1, 5, 4}, {1, 2, 5}, {3, 7, 6}, {3, 4, 7}, {4, 8, 7}, {4, 5, 8}};
    for (const auto& t : tris)
        s.faces.insert(s.faces.end(), {t[0], t[1], t[2], 0, 0, 0, t[0], t[1], t[2]});
    return s;
}

builtin_shape cone_or_cylinder(bool cone)
{
    shape_builder b;
    const int bands = cone ? 8 : 10;
    std::vector<double> heights;
    std::vector<double> radii;
    for (int l = 0; l <= bands; ++l) {
        heights.push_back(-1.0 + 2.0 * l / bands);
        radii.push_back(cone ? 0.5 * (1.0 - double(l) / bands) : 0.5);
    }
    const auto levels = revolve(b, heights, radii, 32);
    auto normal_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        const double phi = std::atan2(p[0], p[2]);
        const vector3 radial{{std::sin(phi), 0.0, std::cos(phi)}};
        // The cone's side leans in: its normal tilts up by atan(0.5 / 2).
        return cone ? radial * 2.0 + vector3{{0.0, 0.5, 0.0}} : radial;
    };
    auto uv_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        // The apex has no angle of its own: it takes its column's.
        const int32_t column = (v % 32);
        const double phi = 2.0 * pi * column / 32;
        const vector3 dir{{std::sin(phi), 0.0, std::cos(phi)}};
        return std::pair<double, double>{around_u(dir), (p[1] + 1.0) / 2.0};
    };
    for (int l = 0; l < bands; ++l)
        band(b, levels[l], levels[l + 1], normal_of, uv_of);
    return b.shape;
}

builtin_shape cube_full()
{
    shape_builder b;
    std::map<std::array<int, 3>, int32_t> grid; // lattice point (0 .. 8 per axis) -> vertex
    auto lattice = [&](int i, int j, int k) {
        const std::array<int, 3> key{i, j, k};
        const auto found = grid.find(key);
        if (found != grid.end())
            return found->second;
        const int32_t v = b.vertex(-0.5 + i / 8.0, -0.5 + j / 8.0, -0.5 + k / 8.0);
        grid.emplace(key, v);
        return v;
    };
    struct side {
        vector3 normal;
        int axis;           // the fixed axis
        int at;             // 0 or 8
        int s_axis, t_axis; // the side's right and up axes (s x t = normal)
        int s_sign, t_sign;
        double u0, v0; // lower corner of the side's cell in the texture cross
    };
    const side sides[6] = {
        {{{0, 0, 1}}, 2, 8, 0, 1, 1, 1, 0.0, 1.0 / 3.0},   // +z
        {{{1, 0, 0}}, 0, 8, 2, 1, -1, 1, 0.25, 1.0 / 3.0}, // +x
        {{{0, 0, -1}}, 2, 0, 0, 1, -1, 1, 0.5, 1.0 / 3.0}, // -z
        {{{-1, 0, 0}}, 0, 0, 2, 1, 1, 1, 0.75, 1.0 / 3.0}, // -x
        {{{0, -1, 0}}, 1, 0, 0, 2, 1, -1, 0.25, 0.0},      // -y
        {{{0, 1, 0}}, 1, 8, 0, 2, 1, 1, 0.25, 2.0 / 3.0},  // +y
    };
    for (const side& s : sides) {
        auto point = [&](int a, int c) {
            int ijk[3];
            ijk[s.axis] = s.at;
            ijk[s.s_axis] = s.s_sign > 0 ? a : 8 - a;
            ijk[s.t_axis] = s.t_sign > 0 ? c : 8 - c;
            return lattice(ijk[0], ijk[1], ijk[2]);
        };
        for (int a = 0; a < 8; ++a)
            for (int c = 0; c < 8; ++c) {
                const int32_t q[4] = {point(a, c), point(a + 1, c), point(a + 1, c + 1), point(a, c + 1)};
                const double su[4] = {double(a), a + 1.0, a + 1.0, double(a)};
                const double tv[4] = {double(c), double(c), c + 1.0, c + 1.0};
                auto normal_of = [&](int32_t) { return s.normal; };
                auto uv_of = [&](int32_t v) {
                    for (int k = 0; k < 4; ++k)
                        if (q[k] == v)
                            return std::pair<double, double>{s.u0 + 0.25 * su[k] / 8.0, s.v0 + tv[k] / 24.0};
                    return std::pair<double, double>{0.0, 0.0};
                };
                // Wind outward: (a, b, c) with b along s and c along s + t, so the normal is s x t.
                const vector3 n = (b.position(q[1]) - b.position(q[0])).cross(b.position(q[2]) - b.position(q[0]));
                if (n.dot(s.normal) >= 0.0)
                    b.quad(q[0], q[1], q[2], q[3], normal_of, uv_of);
                else
                    b.quad(q[0], q[3], q[2], q[1], normal_of, uv_of);
            }
    }
    return b.shape;
}

builtin_shape circle()
{
    shape_builder b;
    const int32_t centre = b.vertex(0.0, 0.0, 0.0);
    std::vector<std::vector<int32_t>> rings;
    for (int r = 1; r <= 8; ++r) {
        std::vector<int32_t> ring;
        for (int j = 0; j < 32; ++j) {
            const double phi = 2.0 * pi * j / 32;
            ring.push_back(b.vertex(r / 8.0 * std::cos(phi), r / 8.0 * std::sin(phi), 0.0));
        }
        rings.push_back(ring);
    }
    auto normal_of = [](int32_t) { return vector3{{0.0, 0.0, 1.0}}; };
    auto uv_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        return std::pair<double, double>{0.5 + p[0] / 2.0, 0.5 + p[1] / 2.0};
    };
    for (int j = 0; j < 32; ++j)
        b.triangle(centre, rings[0][j], rings[0][(j + 1) % 32], normal_of, uv_of);
    for (int r = 0; r + 1 < 8; ++r)
        for (int j = 0; j < 32; ++j) {
            const int k = (j + 1) % 32;
            b.triangle(rings[r][j], rings[r + 1][j], rings[r + 1][k], normal_of, uv_of);
            b.triangle(rings[r][j], rings[r + 1][k], rings[r][k], normal_of, uv_of);
        }
    return b.shape;
}

builtin_shape plane()
{
    shape_builder b;
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c <= 10; ++c)
            b.vertex(-0.5 + c / 10.0, -0.5 + r / 10.0, 0.0);
    auto normal_of = [](int32_t) { return vector3{{0.0, 0.0, 1.0}}; };
    auto uv_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        return std::pair<double, double>{p[0] + 0.5, p[1] + 0.5};
    };
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const int32_t v00 = r * 11 + c;
            b.triangle(v00, v00 + 1, v00 + 12, normal_of, uv_of);
            b.triangle(v00, v00 + 12, v00 + 11, normal_of, uv_of);
        }
    return b.shape;
}

builtin_shape pyramid()
{
    shape_builder b;
    // Level l (0 .. 7) at y = -1 + 0.25 l: 8 vertices per side, 32 around, corners shared.
    std::vector<std::vector<int32_t>> levels;
    const double corner_x[5] = {-1, -1, 1, 1, -1};
    const double corner_z[5] = {-1, 1, 1, -1, -1};
    for (int l = 0; l < 8; ++l) {
        const double y = -1.0 + 0.25 * l;
        const double half = 0.5 * (1.0 - l / 8.0);
        std::vector<int32_t> level;
        for (int side = 0; side < 4; ++side)
            for (int j = 0; j < 8; ++j) {
                const double f = j / 8.0;
                level.push_back(b.vertex(half * (corner_x[side] + (corner_x[side + 1] - corner_x[side]) * f), y,
                                         half * (corner_z[side] + (corner_z[side + 1] - corner_z[side]) * f)));
            }
        levels.push_back(level);
    }
    int32_t apex[4];
    for (int side = 0; side < 4; ++side)
        apex[side] = b.vertex(0.0, 1.0, 0.0);
    auto side_of = [&](int32_t v) {
        if (v >= 256)
            return v - 256;
        return (v % 32) / 8;
    };
    auto side_normal = [&](int s) {
        const double nx = (corner_x[s] + corner_x[s + 1]) / 2.0;
        const double nz = (corner_z[s] + corner_z[s + 1]) / 2.0;
        return vector3{{0.6963 * nx, 0.1741, 0.6963 * nz}};
    };
    auto normal_of = [&](int32_t v) { return side_normal(side_of(v)); };
    auto uv_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        const int s = side_of(v);
        const int j = v >= 256 ? 4 : v % 8;
        return std::pair<double, double>{0.25 * s + 0.25 * j / 8.0, (p[1] + 1.0) / 2.0};
    };
    for (int l = 0; l + 1 < 8; ++l)
        for (int j = 0; j < 32; ++j) {
            const int k = (j + 1) % 32;
            const int32_t q[4] = {levels[l][j], levels[l][k], levels[l + 1][k], levels[l + 1][j]};
            const vector3 n = (b.position(q[1]) - b.position(q[0])).cross(b.position(q[2]) - b.position(q[0]));
            if (n.dot(normal_of(q[0])) >= 0.0)
                b.quad(q[0], q[1], q[2], q[3], normal_of, uv_of);
            else
                b.quad(q[0], q[3], q[2], q[1], normal_of, uv_of);
        }
    // The top band: each side fans to its own apex vertex; four triangles join the apexes at the edges.
    // Each side's fan shares one normal and texture entry per corner (nine on the top level, one at its
    // apex); a joining triangle adds one entry for its corner and shares the two apex entries.
    const auto& top = levels[7];
    auto entry = [&](int32_t v, int side) {
        const auto [u, t] = uv_of(v);
        return std::pair<int32_t, int32_t>{b.normal(side_normal(side)), b.texcoord(u, t)};
    };
    std::pair<int32_t, int32_t> apex_entry[4];
    std::pair<int32_t, int32_t> corner_entry[4][9];
    for (int side = 0; side < 4; ++side) {
        for (int j = 0; j <= 8; ++j)
            corner_entry[side][j] = entry(top[(side * 8 + j) % 32], side);
        apex_entry[side] = entry(apex[side], side);
    }
    for (int side = 0; side < 4; ++side) {
        const vector3 out = normal_of(apex[side]);
        for (int j = 0; j < 8; ++j) {
            const int32_t a = top[side * 8 + j];
            const int32_t c = top[(side * 8 + j + 1) % 32];
            const auto ea = corner_entry[side][j];
            const auto ec = corner_entry[side][j + 1];
            const auto ep = apex_entry[side];
            // Orientation follows the bands below: lower edge (a -> c), then up to the apex.
            const vector3 n = (b.position(c) - b.position(a)).cross(b.position(apex[side]) - b.position(a));
            if (n.dot(out) >= 0.0)
                b.face(a, c, apex[side], ea.first, ec.first, ep.first, ea.second, ec.second, ep.second);
            else
                b.face(c, a, apex[side], ec.first, ea.first, ep.first, ec.second, ea.second, ep.second);
        }
    }
    for (int side = 0; side < 4; ++side) {
        const int next_side = (side + 1) % 4;
        const int32_t corner = top[(next_side * 8) % 32];
        const auto ec = entry(corner, side);
        // Same turn as the fans: corner -> next side's apex -> this side's apex keeps the loop consistent.
        b.face(corner, apex[next_side], apex[side], ec.first, apex_entry[next_side].first, apex_entry[side].first,
               ec.second, apex_entry[next_side].second, apex_entry[side].second);
    }
    return b.shape;
}

builtin_shape sphere()
{
    shape_builder b;
    const int32_t south = b.vertex(0.0, -0.5, 0.0);
    std::vector<double> heights;
    std::vector<double> radii;
    for (int ring = 1; ring < 16; ++ring) {
        const double theta = pi * ring / 16.0; // from the -y pole
        heights.push_back(-0.5 * std::cos(theta));
        radii.push_back(0.5 * std::sin(theta));
    }
    const auto levels = revolve(b, heights, radii, 32);
    const int32_t north = b.vertex(0.0, 0.5, 0.0);
    auto normal_of = [&](int32_t v) { return b.position(v); };
    auto uv_of = [&](int32_t v) {
        const vector3 p = b.position(v);
        const double ring = std::acos(std::clamp(-p[1] / 0.5, -1.0, 1.0)) / pi * 16.0;
        // The pole corners lie outside the texture: u -0.1106 at the -y pole, 1.0938 at the +y pole.
        const double u = v == south ? -0.1106 : v == north ? 1.0938 : around_u(p);
        return std::pair<double, double>{u, std::round(ring) / 16.0};
    };
    for (int j = 0; j < 32; ++j) {
        const int k = (j + 1) % 32;
        b.triangle(south, levels[0][k], levels[0][j], normal_of, uv_of);
        b.triangle(north, levels[14][j], levels[14][k], normal_of, uv_of);
    }
    for (int l = 0; l + 1 < 15; ++l)
        band(b, levels[l], levels[l + 1], normal_of, uv_of);
    return b.shape;
}

builtin_shape make_shape(int id)
{
    switch (id) {
    case 0: return room_corner();
    case 4: return curved_screen();
    case 5:
    case 9:
    case 10: return hemisphere(id);
    case 13: return flat_grid();
    case 23: return cone_or_cylinder(true);
    case 24:
    case 39: return cube_full();
    case 25: return cone_or_cylinder(false);
    case 26: return circle();
    case 27: return plane();
    case 28: return pyramid();
    case 29: return sphere();
    default: return {};
    }
}

} // namespace

const builtin_shape& get_builtin_shape(int shape_id)
{
    static const std::map<int, builtin_shape> shapes = [] {
        std::map<int, builtin_shape> all;
        for (int id : {0, 4, 5, 9, 10, 13, 23, 24, 25, 26, 27, 28, 29})
            all.emplace(id, make_shape(id));
        return all;
    }();
    static const builtin_shape none;
    const int id = shape_id == 39 ? 24 : shape_id;
    const auto found = shapes.find(id);
    return found == shapes.end() ? none : found->second;
}

const std::vector<builtin_model_entry>& get_builtin_model_entries()
{
    static const std::vector<builtin_model_entry> entries = {
        {"Null", 35},
        {"Circle", 26},
        {"Cone", 23},
        {"Cube", 0},
        {"Cube Full", 24},
        {"Cylinder", 25},
        {"Hemisphere", 5},
        {"Hemisphere ISO", 9},
        {"Hemisphere LOLLY", 10},
        {"Plane", 27},
        {"Pyramid", 28},
        {"Sphere", 29},
        {"Virtual Projector", 32},
        {"Projector", 32},
        {"Camera", 32},
        {"Moving Light", 32},
        {"Particle System", 36},
        {"Depth Sensor", 38},
        {"Depth Sensor Mesher", 39},
        {"Corvax", 31},
        {"LED Processor", 34},
        {"Automation", 37},
    };
    return entries;
}

std::shared_ptr<model_3d> build_builtin_model(int shape_id)
{
    auto model = std::make_shared<model_3d>();
    const builtin_shape& shape = get_builtin_shape(shape_id);
    const size_t face_count = shape.faces.size() / 9;
    model->reserve(shape.positions.size() / 3, face_count, face_count * 4);
    for (size_t i = 0; i + 2 < shape.positions.size(); i += 3)
        model->add_vertex(vector3{{shape.positions[i], shape.positions[i + 1], shape.positions[i + 2]}});
    for (size_t i = 0; i + 2 < shape.normals.size(); i += 3)
        model->add_normal(vector3{{shape.normals[i], shape.normals[i + 1], shape.normals[i + 2]}});
    for (size_t i = 0; i + 1 < shape.texcoords.size(); i += 2)
        model->add_texcoord(vector3{{shape.texcoords[i], shape.texcoords[i + 1], 0.0}});
    for (size_t i = 0; i + 8 < shape.faces.size(); i += 9) {
        const int32_t* record = &shape.faces[i];
        const int32_t f = model->add_face(record[0], record[1], record[2]);
        if (f < 0)
            continue;
        int k = 0;
        for (const int32_t h : model->face_halfedges(f)) {
            model->set_normal_wedge(h, record[3 + k]);
            model->set_texcoord_wedge(h, record[6 + k]);
            ++k;
        }
    }
    model->update_bounding_box();
    return model;
}

} // namespace vesk::sg
