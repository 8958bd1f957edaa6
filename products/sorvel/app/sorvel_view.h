#pragma once

// The main view: the one view that turns the show and the scene into pixels once per frame, inside the
// context of the dialog that shows the user interface (sorvel_dialog). It renders the show, updates and
// renders the scene, and, where the dialog shows the canvas view, draws the current screen of the show,
// the 3D view or both side by side, with the skin's background picture over the bottom-right corner.
//
// The show renders once per frame (render_show: the show's frame at the Controller's low resolution when
// it applies) and the canvas shows the current screen's picture. The scene render is a slot (render_scene,
// draw_3d_view) that draws nothing until the scene lands.
//
// Threads: draw on the thread that draws the dialog (the main thread, or the dialog's render thread while
// the main thread waits for it); the setters on the main thread.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/picture/picture.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

class sorvel_data;
class sorvel_model;

// Where the views' drawing reads the local server's record: the model's (views::local_data); null while
// there is none, and then nothing is drawn.
using local_data_source = std::function<sorvel_data*()>;

class sorvel_view {
public:
    // The canvas view modes of the UI options: the show's screen, the 3D view, both side by side.
    static constexpr int32_t canvas_full = 1;
    static constexpr int32_t canvas_3d = 3;
    static constexpr int32_t canvas_split = 5;
    static constexpr int32_t canvas_split_inverted = 7;
    static constexpr const char* background_file_name = "background.png";

    // Reads "background.png" of the skins folder (the picture stays empty when the file is missing or
    // unreadable); the texture is made on the first draw that needs it.
    sorvel_view();
    ~sorvel_view();
    sorvel_view(const sorvel_view&) = delete;
    sorvel_view& operator=(const sorvel_view&) = delete;

    // One frame: show render, scene, and with canvas_view the canvas. Nothing without the local record.
    void draw(bool canvas_view);
    // The current screen of the show into that viewport (nothing without a current screen).
    void draw_show_canvas(int x, int y, int width, int height);
    // Releases the background texture (on the thread whose context is current).
    void release_gl_objects();

    void set_model(sorvel_model* model) { sorvel_model_ = model; }
    sorvel_model* get_model() const { return sorvel_model_; }
    // The size of the UI area of the main window (the canvas size).
    void set_ui_size(int width, int height)
    {
        ui_width = width;
        ui_height = height;
    }

    // Set by the views with the model.
    void set_local_data_source(local_data_source source) { local_data_ = std::move(source); }

    const vesk::picture::picture_rgba& background_picture() const { return background_; }
    // Replaces the background picture (the texture is made again on the next draw).
    void set_background_picture(vesk::picture::picture_rgba picture);

    sorvel_model* sorvel_model_ = nullptr;
    int ui_width = 1920;
    int ui_height = 1080;

private:
    // The show's frame; then slots of the scene render, which draw nothing yet.
    void render_show(bool low_resolution);
    void render_scene();
    void draw_3d_view(int width, int height);
    bool show_renders_to_file() const;
    void draw_background(int width);
    void draw_canvas(int32_t canvas_mode, int width, int height);

    local_data_source local_data_;
    vesk::picture::picture_rgba background_;
    vesk::gl::texture_rectangle background_texture_;
    bool background_uploaded_ = false;
};

} // namespace sorvel
