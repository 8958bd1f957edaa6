#include "vesk/gl/splines/warp.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"
#include "vesk/gl/splines/spline_text.h"
#include "vesk/gl/splines/warp_homography.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>

namespace vesk::gl::splines {

namespace warp_detail {

constexpr double basis[4][4] = {{0, 1, 0, 0}, {-0.5, 0, 0.5, 0}, {1, -2.5, 2, -0.5}, {-0.5, 1.5, -1.5, 0.5}};

// The largest text a grid data block may have (far above what max_axis_control_points gives).
constexpr size_t max_data_text = 16u << 20;

void log_bad(const std::string& what)
{
    log_error << log_module("gl.splines") << "warp::read_xml : " << what
              << "; the warp keeps what was read before. Check or re-save the file." << log_end();
}

int64_t mesh_size(int64_t nx, int64_t ny, int64_t x_divisor, int64_t y_divisor)
{
    return ((nx - 1) * x_divisor + 1) * ((ny - 1) * y_divisor + 1);
}

} // namespace warp_detail

warp::warp()
    : mesh_array_(std::make_unique<gl_vertex_array<gl_vertex_t2f_v2f>>(false)),
      point_array_(std::make_unique<gl_vertex_array<gl_vertex_c4f_v2f>>(false)),
      line_array_(std::make_unique<gl_vertex_array<gl_vertex_c4f_v2f>>(false))
{
    make_identity(x_axis_cp_, y_axis_cp_);
    resize_mesh();
    evaluate_mesh();
}

warp::~warp() = default;

warp::warp(const warp& other)
    : mesh_array_(std::make_unique<gl_vertex_array<gl_vertex_t2f_v2f>>(false)),
      point_array_(std::make_unique<gl_vertex_array<gl_vertex_c4f_v2f>>(false)),
      line_array_(std::make_unique<gl_vertex_array<gl_vertex_c4f_v2f>>(false))
{
    copy_state(other);
}

warp& warp::operator=(const warp& other)
{
    if (this != &other)
        copy_state(other);
    return *this;
}

void warp::copy_state(const warp& other)
{
    control_points_ = other.control_points_;
    mesh_ = other.mesh_;
    last_mouse_x_ = other.last_mouse_x_;
    last_mouse_y_ = other.last_mouse_y_;
    sel_p_index = other.sel_p_index;
    sel_lx_index = other.sel_lx_index;
    sel_ly_index = other.sel_ly_index;
    x_axis_divisor_ = other.x_axis_divisor_;
    y_axis_divisor_ = other.y_axis_divisor_;
    mesh_columns_ = other.mesh_columns_;
    mesh_rows_ = other.mesh_rows_;
    x_axis_cp_ = other.x_axis_cp_;
    y_axis_cp_ = other.y_axis_cp_;
    is_active = other.is_active;
    last_sigma_ = other.last_sigma_;
    matrix_ = other.matrix_;
    strip_indices_ = other.strip_indices_;
    dirty_ = true;
}

void warp::make_identity(int32_t x_count, int32_t y_count)
{
    control_points_ = identity_grid(x_count, y_count);
}

std::vector<warp::grid_point> warp::identity_grid(int32_t x_count, int32_t y_count)
{
    const int32_t columns = x_count + 2;
    const int32_t rows = y_count + 2;
    std::vector<grid_point> grid(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            grid_point& p = grid[static_cast<size_t>(j + i * columns)];
            p.x = p.x0 = static_cast<float>(j - 1) / static_cast<float>(x_count - 1);
            p.y = p.y0 = static_cast<float>(i - 1) / static_cast<float>(y_count - 1);
        }
    }
    return grid;
}

double warp::catmull_rom(float t, float p0, float p1, float p2, float p3)
{
    using warp_detail::basis;
    double c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = basis[k][0] * p0 + basis[k][1] * p1 + basis[k][2] * p2 + basis[k][3] * p3;
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}

std::array<float, 2> warp::evaluate(float u, float v) const
{
    // Outside [0, 1] there is no cell (and NaN none either): the parameters come from the mesh and the
    // resampling, so this only guards the grid.
    u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    if (u == 1.0f)
        u = 1.0f - 0.0001f;
    if (v == 1.0f)
        v = 1.0f - 0.0001f;
    const int32_t nx = x_axis_cp_;
    const int32_t ny = y_axis_cp_;
    const int32_t columns = nx + 2;
    const float sx = u * static_cast<float>(nx - 1);
    const float sy = v * static_cast<float>(ny - 1);
    const int32_t cx = static_cast<int32_t>(sx);
    const int32_t cy = static_cast<int32_t>(sy);
    const float fx = sx - static_cast<float>(cx);
    const float fy = sy - static_cast<float>(cy);
    auto at = [&](int32_t row, int32_t column) -> const grid_point& {
        return control_points_[static_cast<size_t>(column + row * columns)];
    };
    float xs[4];
    float ys[4];
    for (int32_t l = 0; l < 4; ++l) {
        const int32_t posx_offset = cx + l;
        const int32_t posy_offset = cy + l;
        if (!VESK_ASSERT(posx_offset < (x_axis_cp_ + 2)) || !VESK_ASSERT(posx_offset >= 0) ||
            !VESK_ASSERT((posy_offset) < (y_axis_cp_ + 2)) || !VESK_ASSERT((posy_offset) >= 0))
            return {u, v};
        xs[l] = (1.0f - fx) * at(cy + l, cx + 1).x + fx * at(cy + l, cx + 2).x;
        ys[l] = (1.0f - fy) * at(cy + 1, cx + l).y + fy * at(cy + 2, cx + l).y;
    }
    return {static_cast<float>(catmull_rom(fy, xs[0], xs[1], xs[2], xs[3])),
            static_cast<float>(catmull_rom(fx, ys[0], ys[1], ys[2], ys[3]))};
}

void warp::resize_mesh()
{
    mesh_columns_ = (x_axis_cp_ - 1) * x_axis_divisor_ + 1;
    mesh_rows_ = (y_axis_cp_ - 1) * y_axis_divisor_ + 1;
    mesh_.resize(static_cast<size_t>(mesh_columns_) * static_cast<size_t>(mesh_rows_));
}

void warp::evaluate_mesh()
{
    const float last_column = static_cast<float>(std::max(1, mesh_columns_ - 1));
    const float last_row = static_cast<float>(std::max(1, mesh_rows_ - 1));
    for (int32_t i = 0; i < mesh_rows_; ++i) {
        for (int32_t j = 0; j < mesh_columns_; ++j) {
            float u = static_cast<float>(j) / last_column;
            float v = static_cast<float>(i) / last_row;
            const std::array<float, 2> p = evaluate(u, v);
            if (u == 1.0f)
                u = 1.0f - 0.0001f;
            if (v == 1.0f)
                v = 1.0f - 0.0001f;
            mesh_[static_cast<size_t>(j + i * mesh_columns_)] = {p[0], p[1], u, v};
        }
    }
}

std::vector<warp::grid_point> warp::resample(int32_t x_resolution, int32_t y_resolution) const
{
    if (!VESK_ASSERT(x_resolution >= 2 && y_resolution >= 2))
        return control_points_;
    std::vector<grid_point> grid = identity_grid(x_resolution, y_resolution);
    const int32_t columns = x_resolution + 2;
    for (int32_t i = 0; i < y_resolution; ++i) {
        for (int32_t h = 0; h < x_resolution; ++h) {
            float u = static_cast<float>(h) / static_cast<float>(x_resolution - 1);
            float v = static_cast<float>(i) / static_cast<float>(y_resolution - 1);
            const std::array<float, 2> p = evaluate(u, v);
            if (u == 1.0f)
                u = 1.0f - 0.0001f;
            if (v == 1.0f)
                v = 1.0f - 0.0001f;
            grid_point& g = grid[static_cast<size_t>((h + 1) + (i + 1) * columns)];
            g.x = p[0];
            g.y = p[1];
            g.x0 = u;
            g.y0 = v;
        }
    }
    return grid;
}

void warp::set_grid_size(int32_t x_count, int32_t y_count, int32_t x_divisor, int32_t y_divisor, bool reset_grid)
{
    if (x_count < 2 || y_count < 2)
        return;
    if (!reset_grid)
        control_points_ = resample(x_count, y_count);
    x_axis_cp_ = x_count;
    y_axis_cp_ = y_count;
    // A divisor chosen for the count: never 0, which would leave the mesh without cells.
    x_axis_divisor_ = x_divisor >= 1 ? x_divisor : std::max(1, target_resolution_x_ / x_count);
    y_axis_divisor_ = y_divisor >= 1 ? y_divisor : std::max(1, target_resolution_y_ / y_count);
    if (reset_grid)
        make_identity(x_count, y_count);
    resize_mesh();
    evaluate_mesh();
    dirty_ = true;
}

void warp::set_x_axis_control_points(int32_t size)
{
    VESK_ASSERT(size > 1);
    if (size > 1 && size != x_axis_cp_)
        set_grid_size(size, y_axis_cp_, -1, -1, false);
}

void warp::set_y_axis_control_points(int32_t size)
{
    VESK_ASSERT(size > 1);
    if (size > 1 && size != y_axis_cp_)
        set_grid_size(x_axis_cp_, size, -1, -1, false);
}

void warp::set_x_axis_divisor(int32_t value)
{
    VESK_ASSERT(value > 1);
    if (value < 2)
        return;
    x_axis_divisor_ = value;
    resize_mesh();
    evaluate_mesh();
    dirty_ = true;
}

void warp::set_y_axis_divisor(int32_t value)
{
    VESK_ASSERT(value > 1);
    if (value < 2)
        return;
    y_axis_divisor_ = value;
    resize_mesh();
    evaluate_mesh();
    dirty_ = true;
}

void warp::reset()
{
    make_identity(x_axis_cp_, y_axis_cp_);
    resize_mesh();
    evaluate_mesh();
    dirty_ = true;
}

void warp::update_distances()
{
    if (sel_p_index < 0 || static_cast<size_t>(sel_p_index) >= control_points_.size())
        return;
    const int32_t columns = x_axis_cp_ + 2;
    const float nx1 = static_cast<float>(x_axis_cp_ - 1);
    const float ny1 = static_cast<float>(y_axis_cp_ - 1);
    const int32_t j = sel_p_index % columns;
    const int32_t i = sel_p_index / columns;
    const float sx = static_cast<float>(j - 1) / nx1;
    const float sy = static_cast<float>(i - 1) / ny1;
    for (size_t k = 0; k < control_points_.size(); ++k) {
        const int32_t c = static_cast<int32_t>(k) % columns;
        const int32_t r = static_cast<int32_t>(k) / columns;
        const float dx = sx - static_cast<float>(c - 1) / nx1;
        const float dy = sy - static_cast<float>(r - 1) / ny1;
        control_points_[k].dist = std::sqrt(dx * dx + dy * dy);
    }
    dirty_ = true;
}

size_t warp::nearest_point(float x, float y) const
{
    size_t nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (size_t k = 0; k < control_points_.size(); ++k) {
        const float dx = control_points_[k].x - x;
        const float dy = control_points_[k].y - y;
        const float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    return nearest;
}

void warp::select_point(float x, float y, bool toggle)
{
    last_mouse_x_ = x;
    last_mouse_y_ = y;
    if (!toggle)
        for (grid_point& p : control_points_)
            p.sel = false;
    const size_t nearest = nearest_point(x, y);
    control_points_[nearest].sel = toggle ? !control_points_[nearest].sel : true;
    sel_p_index = static_cast<int32_t>(nearest);
    update_distances();
    dirty_ = true;
}

void warp::select_line(float x, float y, int32_t kind)
{
    sel_lx_index = -1;
    sel_ly_index = -1;
    if (kind != line_none) {
        last_mouse_x_ = x;
        last_mouse_y_ = y;
        for (grid_point& p : control_points_)
            p.sel = false;
        const size_t nearest = nearest_point(x, y);
        control_points_[nearest].sel = true;
        sel_p_index = static_cast<int32_t>(nearest);
        update_distances();
        const int32_t columns = x_axis_cp_ + 2;
        if (kind == line_column)
            sel_ly_index = static_cast<int32_t>(nearest) % columns;
        else if (kind == line_row)
            sel_lx_index = static_cast<int32_t>(nearest) / columns;
    }
    dirty_ = true;
}

void warp::set_selected_line(int32_t index, int32_t which)
{
    sel_lx_index = -1;
    sel_ly_index = -1;
    if (which == selected_line_x)
        sel_lx_index = index;
    else if (which == selected_line_y)
        sel_ly_index = index;
}

void warp::select_index(int32_t index)
{
    const bool valid = index >= 0 && static_cast<size_t>(index) < control_points_.size();
    for (size_t k = 0; k < control_points_.size(); ++k)
        control_points_[k].sel = valid && static_cast<int32_t>(k) == index;
    if (!valid) {
        // An index that names no point (also -1, "none") picks nothing.
        sel_p_index = -1;
        return;
    }
    last_mouse_x_ = control_points_[static_cast<size_t>(index)].x;
    last_mouse_y_ = control_points_[static_cast<size_t>(index)].y;
    sel_p_index = index;
}

void warp::move_points(float dx, float dy, double sigma)
{
    if (sigma > 0) {
        for (grid_point& p : control_points_) {
            const double w = std::exp(-(static_cast<double>(p.dist) * p.dist) / (2.0 * sigma * sigma));
            p.x += static_cast<float>(dx * w);
            p.y += static_cast<float>(dy * w);
        }
    } else {
        for (grid_point& p : control_points_) {
            if (p.sel) {
                p.x += dx;
                p.y += dy;
            }
        }
    }
    evaluate_mesh();
    dirty_ = true;
}

void warp::drag_selected_relative(float x, float y, double sigma)
{
    const float dx = x - last_mouse_x_;
    const float dy = y - last_mouse_y_;
    last_mouse_x_ = x;
    last_mouse_y_ = y;
    move_points(dx, dy, sigma);
}

void warp::apply_gaussian_offset(float dx, float dy, double sigma)
{
    move_points(dx, dy, sigma);
}

void warp::drag_lines(float x, float y)
{
    if (x < 0)
        x = last_mouse_x_;
    if (y < 0)
        y = last_mouse_y_;
    const float dx = x - last_mouse_x_;
    const float dy = y - last_mouse_y_;
    last_mouse_x_ = x;
    last_mouse_y_ = y;
    const int32_t columns = x_axis_cp_ + 2;
    const int32_t rows = y_axis_cp_ + 2;
    std::vector<size_t> selected;
    for (size_t k = 0; k < control_points_.size(); ++k)
        if (control_points_[k].sel)
            selected.push_back(k);
    for (size_t k : selected) {
        const int32_t row = static_cast<int32_t>(k) / columns;
        const int32_t column = static_cast<int32_t>(k) % columns;
        for (int32_t c = 0; c < columns; ++c)
            control_points_[static_cast<size_t>(c + row * columns)].y += dy;
        for (int32_t r = 0; r < rows; ++r)
            control_points_[static_cast<size_t>(column + r * columns)].x += dx;
    }
    evaluate_mesh();
    dirty_ = true;
}

void warp::update(double sigma)
{
    if (std::fabs(sigma - last_sigma_) > 2.220446049250313e-16)
        update_distances();
    last_sigma_ = sigma;
    if (!dirty_)
        return;
    dirty_ = false;
    const int32_t nx = x_axis_cp_;
    const int32_t ny = y_axis_cp_;
    const int32_t columns = nx + 2;

    bool keystone = false;
    if (nx == 2 && ny == 2) {
        const int64_t keys[4] = {5, nx + 4, 2 * nx + 6, 2 * nx + 5};
        std::map<int64_t, math::vector<2, double>> source;
        std::map<int64_t, math::vector<2, double>> destination;
        for (int64_t key : keys) {
            const grid_point& p = control_points_[static_cast<size_t>(key)];
            source[key] = {p.x0, p.y0};
            destination[key] = {2.0 * p.x - 1.0, 2.0 * p.y - 1.0};
        }
        std::array<double, 9> h{};
        if (estimate_homography(source, destination, h)) {
            // Rows (h0, h1, 0, h2), (h3, h4, 0, h5), (0, 0, 1, 0), (h6, h7, 0, h8), stored column-major.
            const double rows[4][4] = {
                {h[0], h[1], 0, h[2]}, {h[3], h[4], 0, h[5]}, {0, 0, 1, 0}, {h[6], h[7], 0, h[8]}};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    matrix_[static_cast<size_t>(c * 4 + r)] = rows[r][c];
            const std::vector<gl_vertex_t2f_v2f> quad = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
            mesh_array_->update(quad, GL_STREAM_DRAW);
            strip_indices_ = {0, 2, 1, 3};
            keystone = true;
        } else {
            VESK_LOG_EVERY(5000, 1, "gl.splines",
                           "warp::update : the four corners give no homography; the grid is drawn as a mesh.");
        }
    }
    if (!keystone) {
        std::vector<gl_vertex_t2f_v2f> vertices;
        vertices.reserve(mesh_.size());
        for (const mesh_vertex& m : mesh_)
            vertices.push_back({m.u, m.v, m.x, m.y});
        mesh_array_->update(vertices, GL_STREAM_DRAW);
        const double rows[4][4] = {{2, 0, 0, -1}, {0, 2, 0, -1}, {0, 0, -1, 0}, {0, 0, 0, 1}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix_[static_cast<size_t>(c * 4 + r)] = rows[r][c];
        strip_indices_.clear();
        const uint32_t mesh_columns = static_cast<uint32_t>(mesh_columns_);
        for (uint32_t r = 0; r + 1 < static_cast<uint32_t>(mesh_rows_); ++r) {
            if (r > 0) {
                strip_indices_.push_back(mesh_columns * (r + 1) - 1);
                strip_indices_.push_back(mesh_columns * r);
            }
            for (uint32_t k = 0; k < mesh_columns; ++k) {
                strip_indices_.push_back(k + mesh_columns * r);
                strip_indices_.push_back(k + mesh_columns * (r + 1));
            }
        }
    }

    std::vector<gl_vertex_c4f_v2f> point_vertices;
    point_vertices.reserve(control_points_.size());
    for (size_t k = 0; k < control_points_.size(); ++k) {
        const grid_point& p = control_points_[k];
        const int32_t row = static_cast<int32_t>(k) / columns;
        const int32_t column = static_cast<int32_t>(k) % columns;
        gl_vertex_c4f_v2f v;
        v.x = p.x;
        v.y = p.y;
        if (p.sel || row == sel_lx_index || column == sel_ly_index) {
            v.r = v.g = v.b = v.a = 1.0f;
        } else if (sigma > 0) {
            const float w =
                static_cast<float>(std::exp(-(static_cast<double>(p.dist) * p.dist) / (2.0 * sigma * sigma)));
            v.r = w;
            v.g = w;
            v.b = 0.0f;
            v.a = 0.5f * w + 0.5f;
        } else {
            v.r = 0.0f;
            v.g = 1.0f;
            v.b = 0.0f;
            v.a = 1.0f;
        }
        point_vertices.push_back(v);
    }
    point_array_->update(point_vertices, GL_STREAM_DRAW);

    std::vector<gl_vertex_c4f_v2f> line_vertices;
    auto line_vertex = [&](int32_t j, int32_t i) {
        const grid_point& p = control_points_[static_cast<size_t>(j + i * columns)];
        gl_vertex_c4f_v2f v;
        v.r = 0.0f;
        v.g = 1.0f;
        v.b = 0.0f;
        v.a = 1.0f;
        v.x = p.x;
        v.y = p.y;
        line_vertices.push_back(v);
    };
    for (int32_t i = 1; i <= ny; ++i)
        for (int32_t j = 1; j <= nx - 1; ++j) {
            line_vertex(j, i);
            line_vertex(j + 1, i);
        }
    for (int32_t j = 1; j <= nx; ++j)
        for (int32_t i = 1; i <= ny - 1; ++i) {
            line_vertex(j, i);
            line_vertex(j, i + 1);
        }
    line_array_->update(line_vertices, GL_STREAM_DRAW);
}

void warp::render(double sigma)
{
    update(sigma);
    float matrix[16];
    for (size_t k = 0; k < 16; ++k)
        matrix[k] = static_cast<float>(matrix_[k]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMultMatrixf(matrix);
    glColor4f(1, 1, 1, 1);
    mesh_array_->draw_elements(GL_TRIANGLE_STRIP, strip_indices_);
    glPopMatrix();
}

void warp::draw(double sigma, bool own_projection)
{
    update(sigma);
    if (own_projection) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
    }
    point_array_->draw_arrays(GL_POINTS, 0, point_array_->vertex_count());
    line_array_->draw_arrays(GL_LINES, 0, line_array_->vertex_count());
}

void warp::write_data(std::ostream& out) const
{
    const int32_t columns = x_axis_cp_ + 2;
    const int32_t rows = y_axis_cp_ + 2;
    out << " <data> ";
    for (int32_t i = 0; i < rows; ++i) {
        out << " <row> ";
        for (int32_t j = 0; j < columns; ++j) {
            const grid_point& p = control_points_[static_cast<size_t>(j + i * columns)];
            out << " <elem> ";
            out << " <x>\n" << string_utils::to_string<float>(p.x) << "\n</x> ";
            out << " <y>\n" << string_utils::to_string<float>(p.y) << "\n</y> ";
            out << " <sel>\n" << (p.sel ? 1 : 0) << "\n</sel> ";
            out << " </elem> ";
        }
        out << " </row> ";
    }
    out << " </data> ";
}

void warp::write_xml(std::ostream& out) const
{
    out << " <warp> "
        << " <divisors> ";
    out << " <x_axis_divisor>\n" << x_axis_divisor_ << "\n</x_axis_divisor> ";
    out << " <y_axis_divisor>\n" << y_axis_divisor_ << "\n</y_axis_divisor> ";
    out << " </divisors> "
        << " <control_points> ";
    out << " <x_axis_control_points>\n" << x_axis_cp_ << "\n</x_axis_control_points> ";
    out << " <y_axis_control_points>\n" << y_axis_cp_ << "\n</y_axis_control_points> ";
    out << " <cp_data> ";
    write_data(out);
    out << " </cp_data> "
        << "</control_points> ";
    out << " <is_active> " << (is_active ? 1 : 0) << " </is_active> ";
    out << "<sel_p_index> " << sel_p_index << " </sel_p_index> ";
    out << "<sel_lx_index> " << sel_lx_index << " </sel_lx_index> ";
    out << "<sel_ly_index> " << sel_ly_index << " </sel_ly_index> ";
    out << "</warp> ";
}

bool warp::read_data(const std::string& text)
{
    std::istringstream in(text);
    std::string token;
    if (!spline_text::read_token(in, token) || token != "<data>")
        return true;
    const int32_t columns = x_axis_cp_ + 2;
    const int32_t rows = y_axis_cp_ + 2;
    int32_t row = -1;
    int32_t column = -1;
    bool ok = true;
    grid_point scratch;
    while (spline_text::read_token(in, token) && token != "</data>") {
        if (token == "<row>") {
            ++row;
            column = -1;
            continue;
        }
        if (token == "<elem>") {
            ++column;
            continue;
        }
        const bool inside = row >= 0 && row < rows && column >= 0 && column < columns;
        grid_point& target = inside ? control_points_[static_cast<size_t>(column + row * columns)] : scratch;
        double value = 0;
        int flag = 0;
        std::string name;
        if (token == "<x>" || token == "<y>") {
            name = token.substr(1, 1);
            if (!spline_text::read_double(in, value)) {
                ok = false;
                break;
            }
            (name == "x" ? target.x : target.y) = static_cast<float>(value);
        } else if (token == "<sel>") {
            name = "sel";
            if (!spline_text::read_int(in, flag)) {
                ok = false;
                break;
            }
            target.sel = flag != 0;
        } else {
            continue;
        }
        spline_text::read_token(in, token);
        VESK_ASSERT(token == xml_utils::get_close_tag(name));
    }
    if (!ok)
        warp_detail::log_bad("a grid value is not a number");
    evaluate_mesh();
    dirty_ = true;
    return ok;
}

bool warp::read_xml(std::istream& in)
{
    using spline_text::read_int;
    using spline_text::read_token;
    using warp_detail::log_bad;
    const std::streampos start = in.tellg();
    std::string token;
    if (!read_token(in, token) || token != "<warp>") {
        in.clear();
        if (start != std::streampos(-1))
            in.seekg(start);
        return true;
    }
    bool ok = true;
    auto read_checked_int = [&](const std::string& name, int& value) {
        if (!read_int(in, value)) {
            log_bad("the value of <" + name + "> is not a number");
            ok = false;
            return false;
        }
        read_token(in, token);
        VESK_ASSERT(token == xml_utils::get_close_tag(name));
        return true;
    };
    auto mesh_fits = [&](int64_t nx, int64_t ny, int64_t x_divisor, int64_t y_divisor) {
        if (warp_detail::mesh_size(nx, ny, x_divisor, y_divisor) <= max_mesh_vertices)
            return true;
        log_bad("the grid would need more than " + std::to_string(max_mesh_vertices) + " mesh vertices");
        ok = false;
        return false;
    };

    while (ok && read_token(in, token) && token != "</warp>") {
        if (token == "<divisors>") {
            while (ok && read_token(in, token) && token != "</divisors>") {
                int value = 0;
                if (token == "<x_axis_divisor>") {
                    if (read_checked_int("x_axis_divisor", value) &&
                        mesh_fits(x_axis_cp_, y_axis_cp_, value, y_axis_divisor_))
                        set_x_axis_divisor(value);
                } else if (token == "<y_axis_divisor>") {
                    if (read_checked_int("y_axis_divisor", value) &&
                        mesh_fits(x_axis_cp_, y_axis_cp_, x_axis_divisor_, value))
                        set_y_axis_divisor(value);
                }
            }
            VESK_ASSERT(token == "</divisors>");
        } else if (token == "<control_points>") {
            while (ok && read_token(in, token) && token != "</control_points>") {
                int value = 0;
                const bool x_axis = token == "<x_axis_control_points>";
                if (x_axis || token == "<y_axis_control_points>") {
                    if (!read_checked_int(x_axis ? "x_axis_control_points" : "y_axis_control_points", value))
                        break;
                    if (value > max_axis_control_points) {
                        log_bad("the control point count " + std::to_string(value) + " is above " +
                                std::to_string(max_axis_control_points));
                        ok = false;
                        break;
                    }
                    if (x_axis)
                        set_x_axis_control_points(value);
                    else
                        set_y_axis_control_points(value);
                } else if (token == "<cp_data>") {
                    std::string text;
                    while (read_token(in, token) && token != "</cp_data>") {
                        text += token;
                        text += ' ';
                        if (text.size() > warp_detail::max_data_text) {
                            log_bad("the grid data is longer than any grid of this size");
                            ok = false;
                            break;
                        }
                    }
                    if (ok && !read_data(text))
                        ok = false;
                }
            }
            if (ok)
                VESK_ASSERT(token == "</control_points>");
        } else if (token == "<is_active>") {
            int value = 0;
            if (read_checked_int("is_active", value))
                is_active = value != 0;
        } else if (token == "<sel_p_index>") {
            int value = 0;
            if (read_checked_int("sel_p_index", value))
                select_index(value);
        } else if (token == "<sel_lx_index>") {
            int value = 0;
            if (read_checked_int("sel_lx_index", value))
                sel_lx_index = value;
        } else if (token == "<sel_ly_index>") {
            int value = 0;
            if (read_checked_int("sel_ly_index", value))
                sel_ly_index = value;
        }
    }
    if (ok && token != "</warp>") {
        log_bad("the text ends before \"</warp>\"");
        ok = false;
    }
    update_distances();
    return ok;
}

} // namespace vesk::gl::splines
