#pragma once

// The start-up splash: an undecorated window in the middle of the primary display that shows a picture
// (a PNG file) with named text items drawn over it, fades in when shown and out when closed.
//
// The picture and the texts are composed on the CPU (the texts with FreeType through the font component,
// antialiased, premultiplied over the picture) and drawn with GL into a window of the GL layer's native
// window system, with a GL context of its own that shares nothing: the splash exists before the
// application's windows and goes while they stay. X11 without a compositor has no per-window opacity, so a
// fade is drawn as the picture's brightness over black.
//
// Fades are timed: show and close return after fade_duration_ms (300 by default) of 10 ms steps, or at the
// latest one second later on a busy machine; nothing waits without a bound. Failures (no picture, no window
// system, no font) are logged once each and the splash carries on without the failed part: start-up never
// stops because of it.
//
// Threads: the main thread (the one that runs the start-up).

#include "vesk/core/singleton.h"
#include "vesk/picture/picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::splash {

class splash_window;

// Text alignment in an item's rectangle, with the design's numbers.
enum class text_horizontal : int32_t { left = 0, center = 1, right = 2 };
enum class text_vertical : int32_t { bottom = 0, center = 1, top = 2 };

struct text_item {
    std::string name;
    std::string text;
    std::string face;
    int32_t height = 0;
    bool bold = false;
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    int32_t x = 0; // rectangle in picture pixels, from the top-left corner
    int32_t y = 0;
    int32_t width = 0;
    int32_t height_px = 0;
    text_horizontal horizontal = text_horizontal::center;
    text_vertical vertical = text_vertical::center;
    bool word_wrap = false; // false: one line, ended with "..." when it does not fit
    bool visible = true;
};

class splash_screen : public singleton<splash_screen> {
    friend class singleton<splash_screen>;

public:
    static constexpr int32_t default_fade_duration_ms = 300;
    static constexpr int32_t fade_step_ms = 10;
    // How much longer than its duration a fade may take before it ends where it is.
    static constexpr int32_t fade_slack_ms = 1000;
    // Style bits of add_text_item.
    static constexpr int32_t style_bold = 1;

    // Loads the picture (PNG); false with a log line when it cannot be read (the splash then draws black).
    bool load_image(const std::string& png_file);
    // Appends an item. colour components 0..1; style: style_bold.
    void add_text_item(const std::string& name, double red, double green, double blue, const std::string& face,
                       int32_t height, int32_t x, int32_t y, int32_t width, int32_t height_px,
                       text_horizontal horizontal, text_vertical vertical, bool word_wrap, int32_t style);
    // Sets the text of the first item with that name and redraws; an unknown name changes nothing.
    void set_item_text(const std::string& name, const std::string& text);

    // Makes the window when needed and fades it in; returns when the fade is done (bounded, see above).
    void show();
    // Fades out and removes the window; returns at once when the splash was never shown.
    void close();

    // Composes the picture with the texts and draws it at the current alpha; false when there is no window.
    bool redraw();

    void set_fade_duration_ms(int32_t duration_ms) { fade_duration_ms_ = duration_ms < 0 ? 0 : duration_ms; }
    int32_t alpha() const { return alpha_; }
    bool is_shown() const { return window_ != nullptr; }
    // The last composed picture (top row first, RGBA, alpha 255): what the window shows at alpha 255.
    const picture::picture_rgba& composed() const { return composed_; }
    const std::vector<text_item>& items() const { return items_; }
    // The window's place on the screen; false when there is no window.
    bool window_rectangle(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

    // Composes a picture with its text items (top row first); the splash's own drawing, for tests too.
    static picture::picture_rgba compose(const picture::picture_rgba& image, const std::vector<text_item>& items);

private:
    splash_screen();
    ~splash_screen();

    // Runs a fade from alpha `from` to `to` over the fade duration (scaled by the distance), bounded.
    void fade(int32_t from, int32_t to);

    picture::picture_rgba image_; // top row first
    picture::picture_rgba composed_;
    std::vector<text_item> items_;
    std::unique_ptr<splash_window> window_;
    int32_t fade_duration_ms_ = default_fade_duration_ms;
    int32_t alpha_ = 0;
};

} // namespace vesk::splash
