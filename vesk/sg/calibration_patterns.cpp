#include "vesk/sg/calibration_patterns.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_font.h"
#include "vesk/picture/png_io.h"

#include <GL/glew.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace vesk::sg {

namespace calibration_patterns_detail {

void fill(const pattern_bar& bar)
{
    glRectd(bar.x, bar.y, bar.x + bar.width, bar.y + bar.height);
}

// A file's name, size and modification time ("missing" when it is not there): what a read depends on.
std::string file_state(const std::string& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return file + " missing";
    const auto time = std::filesystem::last_write_time(file, error);
    return file + " " + std::to_string(size) + " " + std::to_string(time.time_since_epoch().count());
}

} // namespace calibration_patterns_detail

using namespace calibration_patterns_detail;

test_pattern_generator::test_pattern_generator(const test_pattern_settings& settings) : settings_(settings) {}

test_pattern_generator::~test_pattern_generator() = default;

std::array<float, 4> test_pattern_generator::cell_colour(int row, int column, int columns)
{
    // A pattern narrower than one cell has one column: full intensity.
    const float e =
        columns > 0 ? 1.f - std::abs(2.f * static_cast<float>(column) / static_cast<float>(columns) - 1.f) : 1.f;
    const float f = (e + 1.f) / 2.f;
    switch (row % 6) {
    case 0: return {e, e, 1, 1};
    case 1: return {e, 1, 1, 1};
    case 2: return {e, 1, e, 1};
    case 3: return {1, 1, e, 1};
    case 4: return {1, f, e, 1};
    default: return {f, e, 1, 1};
    }
}

std::string test_pattern_generator::cell_label(int column, int row)
{
    return std::to_string(column + 1) + "-" + std::to_string(row + 1);
}

std::vector<pattern_bar> test_pattern_generator::grid_bars(bool subdivisions, pattern_size size,
                                                           const test_pattern_settings& s)
{
    std::vector<pattern_bar> bars;
    const double spacing = s.spacing;
    const double line = s.line_width;
    const double fine = s.subdivision_width;
    if (spacing <= 0)
        return bars;
    for (double y = 0; y < size.height; y += spacing) {
        bars.push_back({0, y - line / 2, double(size.width), line});
        if (subdivisions)
            for (double k : {0.25, 0.5, 0.75})
                bars.push_back({0, y + spacing * k - fine / 2, double(size.width), fine});
    }
    bars.push_back({0, size.height - line / 2, double(size.width), line});
    for (double x = 0; x < size.width; x += spacing) {
        bars.push_back({x - line / 2, 0, line, double(size.height)});
        if (subdivisions)
            for (double k : {0.25, 0.5, 0.75})
                bars.push_back({x + spacing * k - fine / 2, 0, fine, double(size.height)});
    }
    bars.push_back({size.width - line, 0, line, double(size.height)});
    return bars;
}

void test_pattern_generator::update(bool subdivisions, int32_t object_id, pattern_size size)
{
    std::lock_guard lock(mutex_);
    if (subdivisions != cached_subdivisions_) {
        sizes_by_object_.clear();
        patterns_by_size_.clear();
        cached_subdivisions_ = subdivisions;
    }
    const auto known = sizes_by_object_.find(object_id);
    if (known != sizes_by_object_.end()) {
        if (known->second == size)
            return;
        const auto old = patterns_by_size_.find(known->second);
        if (old != patterns_by_size_.end()) {
            old->second.objects.erase(object_id);
            if (old->second.objects.empty())
                patterns_by_size_.erase(old);
        }
    }
    entry& e = patterns_by_size_[size];
    e.objects.insert(object_id);
    sizes_by_object_[object_id] = size;
    if (e.texture.is_valid() || size.width <= 0 || size.height <= 0)
        return;
    draw_pattern(size, e.texture);
}

gl::texture_rectangle test_pattern_generator::get(bool generated, int32_t object_id)
{
    std::lock_guard lock(mutex_);
    if (generated) {
        auto known = sizes_by_object_.find(object_id);
        if (known == sizes_by_object_.end())
            known = sizes_by_object_.emplace(object_id, pattern_size{}).first;
        entry& e = patterns_by_size_[known->second];
        e.objects.insert(object_id);
        return e.texture;
    }
    if (!stock_.is_valid()) {
        // Asked for every frame and tried again each time, so a picture put in place shows at once; the same
        // file that failed (same name, size and time) is not decoded and reported again.
        const std::string file = directory_manager::instance()->get_directory(skins_directory) + "grid_color.png";
        const std::string state = file_state(file);
        if (state != stock_state_tried_) {
            stock_state_tried_ = state;
            load_stock_picture(file);
        }
    }
    return stock_;
}

void test_pattern_generator::clear()
{
    std::lock_guard lock(mutex_);
    sizes_by_object_.clear();
    patterns_by_size_.clear();
}

size_t test_pattern_generator::pattern_count() const
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [size, e] : patterns_by_size_)
        if (e.texture.is_valid())
            ++count;
    return count;
}

std::set<int32_t> test_pattern_generator::objects_of(pattern_size size) const
{
    std::lock_guard lock(mutex_);
    const auto it = patterns_by_size_.find(size);
    return it == patterns_by_size_.end() ? std::set<int32_t>{} : it->second.objects;
}

bool test_pattern_generator::cached_subdivisions() const
{
    std::lock_guard lock(mutex_);
    return cached_subdivisions_;
}

void test_pattern_generator::load_stock_picture(const std::string& file)
{
    picture::picture_rgb image;
    if (picture::load_png(file, image, false) && image.width() > 0 && image.height() > 0)
        stock_.put_data(image.width(), image.height(), image.data(), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    else
        log_warning << log_module("sg_renderer") << "The calibration grid picture " << file
                    << " could not be read: surfaces show no stock pattern. Reinstall the skins folder." << log_end();
}

void test_pattern_generator::draw_pattern(pattern_size size, gl::texture_rectangle& target)
{
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    target.put_data(size.width, size.height, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, size.width, size.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    framebuffer_.bind();
    framebuffer_.attach(target, 0);
    framebuffer_.push_viewport(0, 0, size.width, size.height);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_cells(size);
    draw_grid_lines(cached_subdivisions_, size);
    draw_marks(size);
    glPopAttrib();
    framebuffer_.resolve();
    framebuffer_.pop_viewport();
    framebuffer_.unbind();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void test_pattern_generator::draw_cells(pattern_size size)
{
    const int spacing = settings_.spacing;
    if (spacing <= 0)
        return;
    const int columns = size.width / spacing;
    const int rows = size.height / spacing;
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const std::array<float, 4> c = cell_colour(i, j, columns);
            glColor4f(c[0], c[1], c[2], c[3]);
            fill({double(j * spacing), double(i * spacing), double(spacing), double(spacing)});
        }
    // The labels, in black, centred on their cells.
    if (!label_font_)
        label_font_ = std::make_unique<gl::font>("flavin_bold.otf", settings_.label_font_size, 700, true);
    gl::font* label_font = label_font_.get();
    glColor4f(0, 0, 0, 1);
    glEnable(GL_TEXTURE_RECTANGLE);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const std::string label = cell_label(j, i);
            const float width = static_cast<float>(label_font->text_width(label));
            label_font->draw_text((j + 0.5f) * spacing - width / 2,
                                  (i + 0.5f) * spacing + settings_.label_font_size / 3.f, label);
        }
    glDisable(GL_TEXTURE_RECTANGLE);
}

void test_pattern_generator::draw_grid_lines(bool subdivisions, pattern_size size)
{
    glColor4f(0, 0, 0, 1);
    for (const pattern_bar& bar : grid_bars(subdivisions, size, settings_))
        fill(bar);
}

void test_pattern_generator::draw_marks(pattern_size size)
{
    if (!mark_tried_) {
        mark_tried_ = true;
        const std::string file = directory_manager::instance()->get_directory(skins_directory) + "logo.png";
        picture::picture_rgba image;
        if (picture::load_png(file, image, false) && image.width() > 0 && image.height() > 0)
            mark_.put_data(image.width(), image.height(), image.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    if (!mark_.is_valid())
        return;
    glColor4f(1, 1, 1, 0.4f);
    for (double fx : {0.2, 0.8})
        for (double fy : {0.2, 0.8})
            mark_.draw(static_cast<float>(size.width * fx - mark_.width() / 2.0),
                       static_cast<float>(size.height * fy - mark_.height() / 2.0), static_cast<float>(mark_.width()),
                       static_cast<float>(mark_.height()), true);
}

} // namespace vesk::sg
