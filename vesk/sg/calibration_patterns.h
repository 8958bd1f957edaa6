#pragma once

// test_pattern_generator: the calibration test patterns (the renderer's grid-texture cache). In the
// calibration task every object is textured, and every projector output shows on every object, a pattern
// at the object's render resolution: coloured cells numbered "column-row" (from 1), thick black grid lines
// every `spacing` pixels, optional thin subdivision lines, and the mark picture ("logo.png" of the skins
// folder) at 20 % and 80 % of the width and height with alpha 0.4. One texture per resolution, shared by
// every object of that resolution; the stock picture "grid_color.png" is the alternative. A stock picture that
// cannot be read is tried again on each request, but the same file (name, size, time) is read and reported only
// once; the surfaces draw without it meanwhile.
//
// Cells: columns c = width / spacing, rows r = height / spacing; cells i = 0..r, j = 0..c (partial cells at
// the right and bottom edges); e = 1 - |2 j / c - 1| (c = 0: e = 1), f = (e + 1) / 2; colour by row mod 6:
// (e,e,1) (e,1,1) (e,1,e) (1,1,e) (1,f,e) (f,e,1), alpha 1. Labels in black, "flavin_bold.otf" (served by
// DejaVu Sans Bold) at the label size, centred on the cell.
//
// Threads: update and get may come from several drawing threads; the maps are locked, a pattern is drawn
// under the lock by the first thread that needs it (the framebuffer keeps one record per GL context).

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/gl_font.h"
#include "vesk/gl/texture_rectangle.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk::sg {

struct test_pattern_settings {
    int spacing = 200;
    int line_width = 20;
    int subdivision_width = 5;
    int label_font_size = 60;
};

struct pattern_size {
    int width = 0;
    int height = 0;
    auto operator<=>(const pattern_size&) const = default;
};

// A filled rectangle of the pattern, y growing downwards.
struct pattern_bar {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const pattern_bar&) const = default;
};

class test_pattern_generator {
public:
    explicit test_pattern_generator(const test_pattern_settings& settings = {});
    ~test_pattern_generator();
    test_pattern_generator(const test_pattern_generator&) = delete;
    test_pattern_generator& operator=(const test_pattern_generator&) = delete;

    // Registers the object's size and draws the pattern of that size when it has none (GL context current).
    // A change of `subdivisions` empties the cache first.
    void update(bool subdivisions, int32_t object_id, pattern_size size);
    // generated: the pattern of the object's size (an unknown id is registered with 0 x 0 and gets an empty
    // texture); otherwise the stock picture, loaded when it is not valid and its file changed since the last
    // try. Returned by value (a handle).
    gl::texture_rectangle get(bool generated, int32_t object_id);
    // Removes every size and pattern.
    void clear();
    void reset() { clear(); }

    // For inspection.
    size_t pattern_count() const;
    std::set<int32_t> objects_of(pattern_size size) const;
    bool cached_subdivisions() const;
    const test_pattern_settings& settings() const { return settings_; }

    // The drawing, as data (y downwards).
    static std::array<float, 4> cell_colour(int row, int column, int columns);
    static std::string cell_label(int column, int row);
    static std::vector<pattern_bar> grid_bars(bool subdivisions, pattern_size size, const test_pattern_settings& s);

private:
    struct entry {
        std::set<int32_t> objects;
        gl::texture_rectangle texture;
    };
    void draw_pattern(pattern_size size, gl::texture_rectangle& target);
    void draw_cells(pattern_size size);
    void draw_grid_lines(bool subdivisions, pattern_size size);
    void draw_marks(pattern_size size);
    void load_stock_picture(const std::string& file);

    const test_pattern_settings settings_;
    mutable std::mutex mutex_;
    gl::texture_rectangle stock_;
    std::string stock_state_tried_; // the file state of the last load of the stock picture
    gl::texture_rectangle mark_;
    bool mark_tried_ = false;
    std::unique_ptr<gl::font> label_font_; // the labels' glyphs (display lists of the share group)
    gl::framebuffer framebuffer_{0, true};
    bool cached_subdivisions_ = false;
    std::map<int32_t, pattern_size> sizes_by_object_;
    std::map<pattern_size, entry> patterns_by_size_;
};

} // namespace vesk::sg
