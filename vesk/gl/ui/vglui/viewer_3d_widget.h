#pragma once

// vglui::viewer_widget: the common base of the viewers (a container that adds nothing).
// vglui::viewer_3d_widget (type 36): a 3D view drawn straight into the UI's frame. It owns an orbit camera
// that the user steers with the mouse, optional grid and axes, a magnifier (zoom mode 6, or while something
// is dragged over it), and callbacks through which its owner draws the scene and hears of mouse, drop and
// hover. The owner sets the callbacks, the flags and the camera fields directly.
//
// Camera: yaw a, pitch b and distance r give the frame right = r (cos a, 0, -sin a),
// up = r (-sin a sin b, cos b, -cos a sin b), back = r (sin a cos b, sin b, cos a cos b); eye = target + back.
// y is up; yaw and pitch have no limits (past 90 degrees of pitch the picture turns over).
//
// Mouse (after the container, the mode combo and the owner's mouse callback): left drag orbits (with Ctrl
// looks around), right drag dollies (with Ctrl travels), middle drag pans, the wheel dollies (with Ctrl
// travels), Shift makes every step ten times finer; a left double click sends the viewer's kind-5 event.
// The key 'R' without modifiers resets the camera. Nothing of the camera is saved.
//
// The mode combo ("View Control Mode") is a member, not a child: the owner shows and places it; choosing
// "Reset View" asks the owner to reset through the mouse callback (a made-up double click of button 2), or
// resets the camera when there is no callback.
//
// Threads: the thread that runs the UI, with the UI's GL context current.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/math/vector/vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vesk::vglui {

class viewer_widget : public container {
public:
    using container::container;
    ~viewer_widget() override;
};

class viewer_3d_widget : public viewer_widget {
public:
    using vec3 = math::vector<3, double>;
    using matrix4 = std::array<float, 16>;
    using viewport4 = std::array<int32_t, 4>;

    enum view_control : int32_t {
        no_mode = 0,
        look_at_mode = 1,
        orbit_mode = 2,
        travel_mode = 3,
        dolly_mode = 4,
        pan_mode = 5,
        zoom_mode = 6,
        reset_view = 7,
    };

    static constexpr int32_t key_r = 'R';
    static constexpr double min_distance = 0.000001;
    static constexpr double max_distance = 1000000.0;

    // The camera frame: columns right, up, back (each scaled by the distance) and the target.
    struct camera_frame {
        vec3 right;
        vec3 up;
        vec3 back;
        vec3 target;
    };

    viewer_3d_widget(std::string name, int32_t id);
    ~viewer_3d_widget() override;

    int32_t type() const override { return type_viewer_3d; }
    void init_vertex_buffer() override {}
    void invalidate_cache(point, float) override {}
    void on_draw(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void drag_enter(const drag_data& drag, point local) override;
    void drop(const drag_data& drag, point local) override;

    // Places the camera at eye looking at target (distance, yaw and pitch from eye - target, unclamped).
    void look_at(const vec3& eye, const vec3& target_position);
    // Field of view 60, yaw 0, pitch 0, distance 1, target at the origin.
    void reset_camera();
    camera_frame frame() const;
    vec3 eye() const;
    // The mode combo's selection (value from the event's i_value).
    void on_mode_event(const event& value);
    combo& mode_combo() { return mode_combo_; }
    point last_mouse_position() const { return last_mouse_; }
    const gl::texture_rectangle& capture_texture() const { return capture_; }
    const matrix4& captured_modelview() const { return captured_modelview_; }
    const matrix4& captured_projection() const { return captured_projection_; }
    const viewport4& captured_viewport() const { return captured_viewport_; }

    // --- Camera and switches, set by the owner directly ---
    float field_of_view = 60.0f; // degrees; 0 draws orthographically (-1..1)
    double yaw = 0.0;            // radians
    double pitch = 0.0;          // radians
    double distance = 1.0;
    vec3 target{};
    float far_plane = 500.0f;
    int32_t view_control_mode = no_mode;
    bool frame_shown = false;
    bool grid_shown = false;
    bool axes_shown = false;
    bool use_3d_camera = true;
    rgba background_color = {0.4, 0.4, 0.4, 1.0};

    // --- Callbacks, set by the owner directly ---
    std::function<void(int32_t width, int32_t height, float alpha)> draw_callback;
    std::function<void(point position, int32_t item_id, const matrix4& modelview, const matrix4& projection,
                       const viewport4& viewport)>
        drop_callback;
    // True: the owner took the event.
    std::function<bool(const vglui::mouse_event& mouse, int32_t width, int32_t height)> mouse_callback;
    std::function<void(point position, int32_t width, int32_t height)> mouse_enter_callback;
    std::function<void()> mouse_leave_callback;

private:
    void pan(double a, double b);
    void travel(double s);
    void look_around(double a, double b);
    void dolly(double s);
    bool built_in_control(const vglui::mouse_event& mouse, point delta);
    // The movement since the interface's previous mouse position.
    point mouse_delta(const vglui::mouse_event& mouse);
    void draw_grid(float alpha);
    void draw_axes(float alpha);
    void draw_magnifier();

    gl::texture_rectangle capture_{true};
    point last_mouse_;
    point last_window_position_;
    bool have_window_position_ = false;
    matrix4 captured_modelview_{};
    matrix4 captured_projection_{};
    viewport4 captured_viewport_{};
    combo mode_combo_;
};

} // namespace vesk::vglui
