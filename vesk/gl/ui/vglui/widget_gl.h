#pragma once

// vglui::widget_gl (type 17): an off-screen OpenGL canvas inside the UI. Its owner renders into the widget's
// own framebuffer whenever it likes (a live input, an output screen, an effect preview) between
// start_rendering and stop_rendering; the widget keeps the resulting picture and shows it as its content
// each time the UI is drawn. Child items are not drawn.
//
// Orientation: with flip off the owner draws with y upwards (GL's habit, y = 0 at the bottom of the canvas);
// with flip on, y runs downwards like the UI. Either way the picture shows upright in the UI.
//
// Canvas: the content rectangle, width - 2 x margin by height - 2 x margin - title-bar height. The colour
// texture is reallocated only when that size changes; the picture stays until the owner renders again.
//
// Text form: "<widget_gl>" wrapping "<container_widget>" and the container's block.
//
// Threads: the thread that runs the UI, with the UI's GL context current.

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/container.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace vesk::vglui {

class widget_gl : public container {
public:
    static constexpr int32_t default_width = 320;
    static constexpr int32_t default_height = 240;
    static constexpr int32_t samples = 4;

    widget_gl(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position = {});
    ~widget_gl() override;

    int32_t type() const override { return type_widget_gl; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    // Left press: the widget's kind-1 event; left double click: its kind-5 event (after the container's own
    // handling); anything else is not handled.
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_leave() override;
    void compute_layout() override;
    // Draws the picture over the content rectangle; child items are not drawn.
    void draw_children(point origin, float alpha) override;

    // A non-zero mode keeps the interface's global brightness from dimming the picture.
    void set_gl_mode(int32_t mode) { gl_mode_ = mode; }
    int32_t gl_mode() const { return gl_mode_; }

    // Binds the canvas as the render target (texture sized to the canvas, RGB, with a depth buffer), pushes
    // the viewport and an orthographic projection in canvas pixels, and clears colour and depth with the
    // current clear colour. False (nothing changed) when the canvas has no area or rendering already runs.
    bool start_rendering(bool flip);
    // Pops the matrices, resolves the multisampled picture into the texture, restores the viewport and the
    // previous framebuffer. False when no rendering runs.
    bool stop_rendering();
    bool is_rendering() const { return rendering_; }

    point canvas_size() const { return content_size_; }
    // The last rendered picture (empty before the first rendering).
    const gl::texture_rectangle& picture() const { return colour_; }

    static void register_tags();

private:
    int32_t gl_mode_ = 1;
    gl::texture_rectangle colour_{true};
    std::unique_ptr<gl::framebuffer> framebuffer_;
    bool rendering_ = false;
    bool scissor_was_enabled_ = false;
};

} // namespace vesk::vglui
