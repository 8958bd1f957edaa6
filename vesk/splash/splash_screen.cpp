#include "vesk/splash/splash_screen.h"

#include "vesk/core/log_stream.h"
#include "vesk/font/freetype_bitmap_source.h"
#include "vesk/picture/png_io.h"
#include "vesk/splash/linux/splash_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vesk::splash {

namespace {

constexpr uint32_t splash_first_character = 32;
constexpr uint32_t splash_character_count = 224;
// The window's size without a picture.
constexpr int32_t splash_default_size = 800;

struct splash_font {
    std::vector<gl::bitmap_glyph> glyphs;
    int32_t ascent = 0;
    int32_t line_height = 0;

    const gl::bitmap_glyph* glyph(unsigned char c) const
    {
        if (c < splash_first_character || c - splash_first_character >= glyphs.size())
            return nullptr;
        const auto& found = glyphs[c - splash_first_character];
        return found.loaded ? &found : nullptr;
    }
    int32_t advance(unsigned char c) const
    {
        const auto* found = glyph(c);
        return found != nullptr ? found->metrics.cell_inc_x : 0;
    }
    int32_t width_of(const std::string& text) const
    {
        int32_t width = 0;
        for (const char c : text)
            width += advance(static_cast<unsigned char>(c));
        return width;
    }
};

splash_font splash_load_font(const text_item& item)
{
    splash_font font;
    font::freetype_bitmap_source source;
    if (!source.render_glyphs(item.face, item.height, item.bold ? 700 : 400, splash_first_character,
                              splash_character_count, font.glyphs))
        return font;
    int32_t descent = 0;
    for (const auto& glyph : font.glyphs) {
        if (!glyph.loaded)
            continue;
        font.ascent = std::max(font.ascent, glyph.metrics.origin_y);
        descent = std::max(descent, static_cast<int32_t>(glyph.metrics.black_box_y) - glyph.metrics.origin_y);
    }
    font.line_height = std::max(font.ascent + descent, std::abs(item.height));
    return font;
}

// The item's lines: wrapped at blanks to its width, or one line ended with "..." when it is too wide.
std::vector<std::string> splash_lines(const text_item& item, const splash_font& font)
{
    std::vector<std::string> lines;
    if (!item.word_wrap) {
        std::string line = item.text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        if (font.width_of(line) > item.width) {
            while (!line.empty() && font.width_of(line + "...") > item.width)
                line.pop_back();
            line += "...";
        }
        lines.push_back(line);
        return lines;
    }
    size_t begin = 0;
    while (begin <= item.text.size()) {
        const size_t end = std::min(item.text.find('\n', begin), item.text.size());
        const std::string paragraph = item.text.substr(begin, end - begin);
        std::string line;
        size_t word_begin = 0;
        while (word_begin <= paragraph.size()) {
            const size_t word_end = std::min(paragraph.find(' ', word_begin), paragraph.size());
            const std::string word = paragraph.substr(word_begin, word_end - word_begin);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.width_of(longer) > item.width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            word_begin = word_end + 1;
        }
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

// Blends the glyph's coverage in the item's colour over the picture (premultiplied: colour times coverage
// plus the picture times what is left), clipped to the picture.
void splash_draw_glyph(picture::picture_rgba& out, const gl::bitmap_glyph& glyph, int32_t pen_x, int32_t baseline,
                       const text_item& item)
{
    const int32_t left = pen_x + glyph.metrics.origin_x;
    const int32_t top = baseline - glyph.metrics.origin_y;
    const auto box_width = static_cast<int32_t>(glyph.metrics.black_box_x);
    const auto box_height = static_cast<int32_t>(glyph.metrics.black_box_y);
    for (int32_t row = 0; row < box_height; ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= out.height())
            continue;
        for (int32_t column = 0; column < box_width; ++column) {
            const int32_t x = left + column;
            if (x < 0 || x >= out.width())
                continue;
            const uint32_t d =
                glyph.coverage[static_cast<size_t>(row) * static_cast<size_t>(box_width) + static_cast<size_t>(column)];
            if (d == 0)
                continue;
            uint8_t* pixel =
                out.data() + (static_cast<size_t>(y) * static_cast<size_t>(out.width()) + static_cast<size_t>(x)) * 4;
            const uint8_t colour[3] = {item.red, item.green, item.blue};
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t source = (colour[channel] * d + 127) / 255;
                pixel[channel] =
                    static_cast<uint8_t>(std::min<uint32_t>(255, source + ((pixel[channel] * (255 - d) + 127) / 255)));
            }
            pixel[3] = 255;
        }
    }
}

} // namespace

splash_screen::splash_screen() = default;

splash_screen::~splash_screen() = default;

bool splash_screen::load_image(const std::string& png_file)
{
    picture::picture_rgba loaded;
    if (!picture::load_png(png_file, loaded, false) || loaded.empty()) {
        log_error << log_module("splash") << "splash_screen : the splash picture " << png_file
                  << " cannot be read; the splash shows its texts on black. Check the program's assets folder."
                  << log_end();
        image_ = picture::picture_rgba();
        return false;
    }
    image_ = std::move(loaded);
    return true;
}

void splash_screen::add_text_item(const std::string& name, double red, double green, double blue,
                                  const std::string& face, int32_t height, int32_t x, int32_t y, int32_t width,
                                  int32_t height_px, text_horizontal horizontal, text_vertical vertical, bool word_wrap,
                                  int32_t style)
{
    const auto to_byte = [](double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5); };
    text_item item;
    item.name = name;
    item.face = face;
    item.height = height;
    item.bold = (style & style_bold) != 0;
    item.red = to_byte(red);
    item.green = to_byte(green);
    item.blue = to_byte(blue);
    item.x = x;
    item.y = y;
    item.width = width;
    item.height_px = height_px;
    item.horizontal = horizontal;
    item.vertical = vertical;
    item.word_wrap = word_wrap;
    items_.push_back(item);
}

void splash_screen::set_item_text(const std::string& name, const std::string& text)
{
    const auto found =
        std::find_if(items_.begin(), items_.end(), [&](const text_item& item) { return item.name == name; });
    if (found == items_.end())
        return;
    found->text = text;
    redraw();
}

picture::picture_rgba splash_screen::compose(const picture::picture_rgba& image, const std::vector<text_item>& items)
{
    picture::picture_rgba out = image;
    for (const auto& item : items) {
        if (!item.visible || item.text.empty())
            continue;
        if (item.width <= 0 || item.height_px <= 0) {
            log_error << log_module("splash") << "splash_screen : the text item \"" << item.name
                      << "\" has an empty rectangle and is not drawn." << log_end();
            continue;
        }
        const splash_font font = splash_load_font(item);
        if (font.glyphs.empty())
            continue;
        const auto lines = splash_lines(item, font);
        const int32_t total = font.line_height * static_cast<int32_t>(lines.size());
        int32_t top = item.y;
        if (item.vertical == text_vertical::center)
            top = item.y + (item.height_px - total) / 2;
        else if (item.vertical == text_vertical::bottom)
            top = item.y + item.height_px - total;
        for (size_t index = 0; index < lines.size(); ++index) {
            const std::string& line = lines[index];
            const int32_t width = font.width_of(line);
            int32_t pen = item.x;
            if (item.horizontal == text_horizontal::center)
                pen = item.x + (item.width - width) / 2;
            else if (item.horizontal == text_horizontal::right)
                pen = item.x + item.width - width;
            const int32_t baseline = top + static_cast<int32_t>(index) * font.line_height + font.ascent;
            for (const char c : line) {
                if (const auto* glyph = font.glyph(static_cast<unsigned char>(c)); glyph != nullptr)
                    splash_draw_glyph(out, *glyph, pen, baseline, item);
                pen += font.advance(static_cast<unsigned char>(c));
            }
        }
    }
    return out;
}

bool splash_screen::redraw()
{
    if (window_ == nullptr)
        return false;
    composed_ = compose(image_, items_);
    return window_->draw(composed_, alpha_);
}

bool splash_screen::window_rectangle(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    if (window_ == nullptr)
        return false;
    window_->rectangle(x, y, width, height);
    return true;
}

void splash_screen::fade(int32_t from, int32_t to)
{
    using clock = std::chrono::steady_clock;
    const auto distance = std::abs(to - from);
    const auto duration = std::chrono::milliseconds(fade_duration_ms_ * distance / 255);
    const auto start = clock::now();
    const auto deadline = start + duration + std::chrono::milliseconds(fade_slack_ms);
    // The picture with its texts is composed once per fade; each step only draws it at another alpha.
    composed_ = compose(image_, items_);
    while (alpha_ != to) {
        const auto now = clock::now();
        const auto elapsed = now - start;
        if (duration.count() == 0 || elapsed >= duration || now >= deadline) {
            alpha_ = to;
        } else {
            const double done = std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(duration);
            alpha_ = from + static_cast<int32_t>(std::lround((to - from) * done));
        }
        if (window_ != nullptr)
            window_->draw(composed_, alpha_);
        if (alpha_ != to)
            std::this_thread::sleep_for(std::chrono::milliseconds(fade_step_ms));
    }
}

void splash_screen::show()
{
    if (window_ == nullptr) {
        if (image_.empty())
            image_.resize(splash_default_size, splash_default_size); // black: the texts alone
        auto window = std::make_unique<splash_window>(image_.width(), image_.height());
        if (!window->is_open()) {
            log_error << log_module("splash")
                      << "splash_screen : no splash window (no window system); the start goes on without it."
                      << log_end();
            return;
        }
        window_ = std::move(window);
    }
    fade(alpha_, 255);
}

void splash_screen::close()
{
    if (window_ == nullptr)
        return;
    fade(alpha_, 0);
    window_.reset();
}

} // namespace vesk::splash
