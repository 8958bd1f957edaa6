#pragma once

// warp: deforms the unit square with a grid of control points joined by Catmull-Rom splines: the geometry
// of the grid-warp effect, of the warp grid of every projector animation key and of the scene editor's
// warp editing. x_axis_cp_ x y_axis_cp_ control points plus a border ring one grid step outside (so every
// spline segment has four neighbours); from them a display mesh of ((x_axis_cp_ - 1) x_axis_divisor + 1) x
// ((y_axis_cp_ - 1) y_axis_divisor + 1) vertices, drawn as one indexed triangle strip. With exactly 2 x 2
// control points the texture is drawn as one quad through the homography of the four points (keystone).
// The warp also keeps the editing state: selected points, one selected grid line, the last mouse
// position and each point's falloff distance (in rest units) from the last picked point.
//
// Coordinates and mouse positions are floats in the unit square. Grid element (column j, row i) is index
// j + i (x_axis_cp_ + 2); rows and columns 0 and the last are the border.
//
// Text form: write_xml / read_xml (" <warp> ... </warp> ") with the grid data block of write_data /
// read_data. Reading outside text: bad numbers, counts above max_axis_control_points, divisors that
// would make a mesh above max_mesh_vertices and overlong data are logged as errors and give false;
// data beyond the grid is ignored; the warp never grows past those bounds.
//
// Threads: owned by value by its effect or key; one thread at a time. render and draw need a current GL
// context (compatibility profile: matrix stack and client arrays).

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vesk::gl::splines {

class warp {
public:
    struct grid_point {
        float x = 0, y = 0;   // current position
        float x0 = 0, y0 = 0; // rest position
        float dist = 0;       // falloff distance from the last picked point, in rest units
        bool sel = false;
    };
    struct mesh_vertex {
        float x = 0, y = 0; // warped position
        float u = 0, v = 0; // texture coordinate
    };

    static constexpr int32_t max_axis_control_points = 256;
    static constexpr int64_t max_mesh_vertices = 1 << 21;

    warp();
    ~warp();
    // Copies the grid and the editing state; the copy builds its own GPU arrays on its first draw.
    warp(const warp& other);
    warp& operator=(const warp& other);

    // --- size and mesh ---------------------------------------------------------------------------------
    // Counts below 2 do nothing. Without reset the grid is resampled from the current warp (the
    // deformation stays); a divisor of -1 (or below 1) becomes 128 / count, at least 1.
    void set_grid_size(int32_t x_count, int32_t y_count, int32_t x_divisor, int32_t y_divisor, bool reset);
    void set_x_axis_control_points(int32_t size);
    void set_y_axis_control_points(int32_t size);
    void set_x_axis_divisor(int32_t value);
    void set_y_axis_divisor(int32_t value);
    // The identity grid (counts and divisors unchanged).
    void reset();
    int32_t get_x_axis_control_points() const { return x_axis_cp_; }
    int32_t get_y_axis_control_points() const { return y_axis_cp_; }
    int32_t get_x_axis_divisor() const { return x_axis_divisor_; }
    int32_t get_y_axis_divisor() const { return y_axis_divisor_; }

    // The warped position of (u, v) (each clamped to [0, 1], 1 taken as 0.9999).
    std::array<float, 2> evaluate(float u, float v) const;
    // A new grid of x_resolution x y_resolution control points lying on the current warp.
    std::vector<grid_point> resample(int32_t x_resolution, int32_t y_resolution) const;
    static double catmull_rom(float t, float p0, float p1, float p2, float p3);

    // --- drawing ---------------------------------------------------------------------------------------
    // The bound texture through the warp, multiplying the warp's matrix onto the projection (the matrix
    // mode stays GL_PROJECTION).
    void render(double sigma);
    // The grid points and lines; with own_projection a (0, 1) x (0, 1) orthographic projection is loaded.
    void draw(double sigma, bool own_projection);
    // Rebuilds the GPU arrays and the matrix when something changed.
    void update(double sigma);

    // --- editing ---------------------------------------------------------------------------------------
    void select_point(float x, float y, bool toggle);
    // The line select_line picks: none, the column through the nearest point, or its row.
    static constexpr int32_t line_none = 0;
    static constexpr int32_t line_column = 1;
    static constexpr int32_t line_row = 2;
    void select_line(float x, float y, int32_t kind);
    // Which line index set_selected_line sets: sel_lx_index or sel_ly_index.
    static constexpr int32_t selected_line_x = 1;
    static constexpr int32_t selected_line_y = 2;
    void set_selected_line(int32_t index, int32_t which);
    void select_index(int32_t index);
    void drag_selected_relative(float x, float y, double sigma);
    void apply_gaussian_offset(float dx, float dy, double sigma);
    // A negative coordinate keeps that axis still.
    void drag_lines(float x, float y);
    void update_distances();

    // --- text form -------------------------------------------------------------------------------------
    void write_xml(std::ostream& out) const;
    bool read_xml(std::istream& in);
    void write_data(std::ostream& out) const;
    bool read_data(const std::string& text);

    // --- state -----------------------------------------------------------------------------------------
    const std::vector<grid_point>& control_points() const { return control_points_; }
    std::vector<grid_point>& control_points() { return control_points_; }
    const std::vector<mesh_vertex>& mesh() const { return mesh_; }
    int32_t mesh_columns() const { return mesh_columns_; }
    int32_t mesh_rows() const { return mesh_rows_; }
    const std::array<double, 16>& matrix() const { return matrix_; } // column-major
    const std::vector<uint32_t>& strip_indices() const { return strip_indices_; }
    const gl_vertex_array<gl_vertex_c4f_v2f>& point_array() const { return *point_array_; }
    const gl_vertex_array<gl_vertex_c4f_v2f>& line_array() const { return *line_array_; }
    bool is_dirty() const { return dirty_; }
    std::array<float, 2> last_mouse() const { return {last_mouse_x_, last_mouse_y_}; }

    int32_t sel_p_index = -1;  // index of the last picked point
    int32_t sel_lx_index = -1; // selected horizontal line (a row)
    int32_t sel_ly_index = -1; // selected vertical line (a column)
    bool is_active = false;

private:
    void make_identity(int32_t x_count, int32_t y_count);
    static std::vector<grid_point> identity_grid(int32_t x_count, int32_t y_count);
    void resize_mesh();
    void evaluate_mesh();
    size_t nearest_point(float x, float y) const;
    void move_points(float dx, float dy, double sigma);
    void copy_state(const warp& other);

    std::vector<grid_point> control_points_;
    std::vector<mesh_vertex> mesh_;
    float last_mouse_x_ = 0;
    float last_mouse_y_ = 0;
    int32_t x_axis_divisor_ = 10;
    int32_t y_axis_divisor_ = 10;
    int32_t mesh_columns_ = 21;
    int32_t mesh_rows_ = 21;
    int32_t x_axis_cp_ = 3;
    int32_t y_axis_cp_ = 3;
    int32_t target_resolution_x_ = 128;
    int32_t target_resolution_y_ = 128;
    double last_sigma_ = 0;
    bool dirty_ = true;
    std::array<double, 16> matrix_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<uint32_t> strip_indices_;
    std::unique_ptr<gl_vertex_array<gl_vertex_t2f_v2f>> mesh_array_;
    std::unique_ptr<gl_vertex_array<gl_vertex_c4f_v2f>> point_array_;
    std::unique_ptr<gl_vertex_array<gl_vertex_c4f_v2f>> line_array_;
};

} // namespace vesk::gl::splines
