// The 3D viewer: camera geometry, the mouse and key mapping driven through the interface, the mode combo,
// and what it draws (background, frame, the owner's scene through the orbit camera, the zoom-mode capture).

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/viewer_3d_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vesk::vglui::test {

namespace {

using vec3 = viewer_3d_widget::vec3;

bool near_colour(const ::vesk::test::rgba8& pixel, int r, int g, int b)
{
    auto near = [](int a, int e) { return a >= e - 10 && a <= e + 10; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

void expect_near(const vec3& a, const vec3& b, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

class viewer_fixture : public interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        panel_ = new widget("viewer panel", 80, true, false, true, {20, 20});
        viewer_ = new viewer_3d_widget("viewer", 81);
        viewer_->set_size(160, 120);
        panel_->insert_item(viewer_);
        ui_->add_container(panel_);
        panel_->set_alpha(1.0f);
        at_ = viewer_->global_position();
    }

    // Interface position of a point local to the viewer.
    point at(int32_t x, int32_t y) const { return at_ + point{x, y}; }
    void drag(mouse_button button, point from, point to)
    {
        ui_->mouse_event(from.x, from.y, button, mouse_state::press);
        ui_->mouse_event(to.x, to.y, mouse_button::none, mouse_state::unset);
        ui_->mouse_event(to.x, to.y, button, mouse_state::release);
    }
    void wheel(bool forward)
    {
        const point p = at(80, 60);
        ui_->mouse_event(p.x, p.y, mouse_button::none,
                         forward ? mouse_state::wheel_forward : mouse_state::wheel_backward);
        ui_->update_mouse(p.x, p.y);
    }

    widget* panel_ = nullptr;
    viewer_3d_widget* viewer_ = nullptr;
    point at_;
};

} // namespace

TEST_F(viewer_fixture, camera_frame_and_look_at)
{
    EXPECT_EQ(viewer_->type(), type_viewer_3d);
    viewer_->look_at(vec3{{0, 0, 5}}, vec3{{0, 0, 0}});
    EXPECT_DOUBLE_EQ(viewer_->yaw, 0.0);
    EXPECT_DOUBLE_EQ(viewer_->pitch, 0.0);
    EXPECT_DOUBLE_EQ(viewer_->distance, 5.0);
    expect_near(viewer_->eye(), vec3{{0, 0, 5}});

    // Any eye comes back from the frame.
    const vec3 eye{{3, -2, 1.5}};
    const vec3 centre{{0.5, 1, -1}};
    viewer_->look_at(eye, centre);
    expect_near(viewer_->eye(), eye);
    const auto f = viewer_->frame();
    EXPECT_NEAR(f.right.dot(f.up), 0.0, 1e-9);
    EXPECT_NEAR(f.right.dot(f.back), 0.0, 1e-9);

    // Past 90 degrees of pitch the up vector follows and turns over.
    viewer_->reset_camera();
    viewer_->pitch = std::numbers::pi * 0.75;
    EXPECT_LT(viewer_->frame().up[1], 0.0);
    EXPECT_GT(viewer_->eye()[1], 0.0);
}

TEST_F(viewer_fixture, mouse_orbits_dollies_travels_and_pans)
{
    viewer_->look_at(vec3{{0, 0, 5}}, vec3{{0, 0, 0}});
    drag(mouse_button::left, at(20, 60), at(120, 60));
    EXPECT_NEAR(viewer_->yaw, -0.5, 1e-12);
    EXPECT_NEAR(viewer_->pitch, 0.0, 1e-12);
    drag(mouse_button::left, at(20, 20), at(20, 60));
    EXPECT_NEAR(viewer_->pitch, 0.2, 1e-12);

    // Wheel: divide by e^0.25 (Shift: e^0.025); Ctrl travels instead.
    viewer_->reset_camera();
    viewer_->distance = 5.0;
    wheel(true);
    EXPECT_NEAR(viewer_->distance, 5.0 / std::exp(0.25), 1e-12);
    wheel(false);
    EXPECT_NEAR(viewer_->distance, 5.0, 1e-12);
    modifiers_.shift = true;
    wheel(true);
    EXPECT_NEAR(viewer_->distance, 5.0 / std::exp(0.025), 1e-12);
    modifiers_ = {};
    viewer_->distance = 2.0;
    modifiers_.ctrl = true;
    wheel(true);
    modifiers_ = {};
    EXPECT_DOUBLE_EQ(viewer_->distance, 2.0);
    expect_near(viewer_->target, vec3{{0, 0, -0.5}}); // 0.25 x back (0, 0, 2), forwards

    // Right drag dollies by e^(-dy x 0.025), kept within the limits.
    viewer_->reset_camera();
    drag(mouse_button::right, at(80, 20), at(80, 60));
    EXPECT_NEAR(viewer_->distance, std::exp(-1.0), 1e-12);
    viewer_->distance = 0.000001;
    wheel(true);
    EXPECT_DOUBLE_EQ(viewer_->distance, 0.000001);

    // Middle drag pans along the frame, scaled by the distance.
    viewer_->reset_camera();
    viewer_->distance = 2.0;
    drag(mouse_button::middle, at(20, 60), at(120, 60));
    expect_near(viewer_->target, vec3{{-0.5, 0, 0}}); // -(100 x 0.0025) x right (2, 0, 0)
}

TEST_F(viewer_fixture, looking_around_keeps_the_eye)
{
    viewer_->look_at(vec3{{1, 2, 5}}, vec3{{0, 0, 0}});
    const vec3 eye = viewer_->eye();
    const double yaw = viewer_->yaw;
    modifiers_.ctrl = true;
    drag(mouse_button::left, at(20, 60), at(70, 80));
    modifiers_ = {};
    expect_near(viewer_->eye(), eye, 1e-9);
    EXPECT_NE(viewer_->yaw, yaw);
    EXPECT_NEAR(viewer_->distance, std::sqrt(30.0), 1e-9) << "the target turns around the eye";
}

TEST_F(viewer_fixture, clicks_events_callbacks_and_keys)
{
    // A left double click sends the viewer's kind-5 event; right presses are taken; a plain move is not.
    const point p = at(80, 60);
    EXPECT_TRUE(ui_->mouse_event(p.x, p.y, mouse_button::left, mouse_state::press));
    ui_->mouse_event(p.x, p.y, mouse_button::left, mouse_state::release);
    EXPECT_TRUE(ui_->mouse_event(p.x, p.y, mouse_button::left, mouse_state::double_click));
    ui_->mouse_event(p.x, p.y, mouse_button::left, mouse_state::release);
    ui_->process_pending_events();
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].type, type_viewer_3d);
    EXPECT_EQ(delivered_[0].event_type, event_mouse_double_click);
    EXPECT_EQ(delivered_[0].id, 81);
    EXPECT_TRUE(ui_->mouse_event(p.x, p.y, mouse_button::right, mouse_state::press));
    ui_->mouse_event(p.x, p.y, mouse_button::right, mouse_state::release);
    vglui::mouse_event move;
    move.state = mouse_state::hover;
    EXPECT_FALSE(viewer_->mouse_event(move));

    // The shown mode combo takes the press and opens its drop-down under itself; the list stays open after
    // the click, and choosing an entry sets the mode and hides the combo.
    viewer_->view_control_mode = viewer_3d_widget::orbit_mode;
    viewer_->mode_combo().set_position(10, 10);
    viewer_->mode_combo().set_size(120, 16);
    viewer_->mode_combo().set_visible(true);
    const point on_combo = at(15, 15);
    EXPECT_TRUE(ui_->mouse_event(on_combo.x, on_combo.y, mouse_button::left, mouse_state::press));
    ASSERT_NE(ui_->pop_up(), nullptr);
    // Under the combo, or above it when the list does not fit below.
    const point list_at = ui_->pop_up()->position();
    EXPECT_EQ(list_at.x, at(10, 10).x);
    EXPECT_TRUE(list_at.y == at(10, 26).y || list_at.y + ui_->pop_up()->height() <= at(10, 10).y) << list_at.y;
    ui_->mouse_event(on_combo.x, on_combo.y, mouse_button::left, mouse_state::release);
    ASSERT_NE(ui_->pop_up(), nullptr) << "a click leaves the list open";
    auto* drop_down = viewer_->mode_combo().get_drop_down();
    ASSERT_NE(drop_down, nullptr);
    const point dolly = drop_down->row_item(1)->global_position() + point{4, 4};
    ui_->mouse_event(dolly.x, dolly.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(dolly.x, dolly.y, mouse_button::left, mouse_state::release);
    ui_->process_events();
    EXPECT_EQ(viewer_->view_control_mode, viewer_3d_widget::dolly_mode);
    EXPECT_FALSE(viewer_->mode_combo().visible_flag());
    ui_->set_pop_up(nullptr, nullptr);

    // A mouse callback that takes the event keeps the camera still.
    int heard = 0;
    viewer_->mouse_callback = [&](const vglui::mouse_event&, int32_t w, int32_t h) {
        ++heard;
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 120);
        return true;
    };
    drag(mouse_button::left, at(20, 60), at(120, 60));
    EXPECT_DOUBLE_EQ(viewer_->yaw, 0.0);
    EXPECT_EQ(heard, 3);

    // "Reset View" asks the owner (a made-up double click of button 2) and leaves the camera alone.
    viewer_->distance = 7.0;
    vglui::mouse_event reset_request;
    viewer_->mouse_callback = [&](const vglui::mouse_event& mouse, int32_t, int32_t) {
        reset_request = mouse;
        return true;
    };
    viewer_->mode_combo().set_visible(true);
    viewer_->on_mode_event(event(type_combo, invalid_id, int(viewer_3d_widget::reset_view)));
    EXPECT_EQ(reset_request.state, mouse_state::double_click);
    EXPECT_EQ(reset_request.button, mouse_button::right);
    EXPECT_DOUBLE_EQ(viewer_->distance, 7.0);
    EXPECT_FALSE(viewer_->mode_combo().visible_flag());
    viewer_->mouse_callback = nullptr;
    viewer_->on_mode_event(event(type_combo, invalid_id, int(viewer_3d_widget::reset_view)));
    EXPECT_DOUBLE_EQ(viewer_->distance, 1.0);
    viewer_->on_mode_event(event(type_combo, invalid_id, int(viewer_3d_widget::pan_mode)));
    EXPECT_EQ(viewer_->view_control_mode, viewer_3d_widget::pan_mode);

    // 'R' resets the camera, unless a modifier is held.
    viewer_->distance = 3.0;
    modifiers_.ctrl = true;
    EXPECT_FALSE(viewer_->key_event('R', key_state::pressed));
    EXPECT_DOUBLE_EQ(viewer_->distance, 3.0);
    modifiers_ = {};
    EXPECT_TRUE(viewer_->key_event('R', key_state::pressed));
    EXPECT_DOUBLE_EQ(viewer_->distance, 1.0);

    // Hover and drop reach the owner with the captured matrices.
    point entered{-1, -1};
    bool left = false;
    viewer_->mouse_enter_callback = [&](point position, int32_t, int32_t) { entered = position; };
    viewer_->mouse_leave_callback = [&]() { left = true; };
    viewer_->mouse_enter({5, 6});
    viewer_->mouse_leave();
    EXPECT_EQ(entered, point(5, 6));
    EXPECT_TRUE(left);
    int32_t dropped_id = 0;
    point dropped_at;
    viewer_->drop_callback = [&](point position, int32_t id, const viewer_3d_widget::matrix4&,
                                 const viewer_3d_widget::matrix4&, const viewer_3d_widget::viewport4&) {
        dropped_at = position;
        dropped_id = id;
    };
    drag_data payload;
    payload.item_id = 42;
    viewer_->drop(payload, {30, 40});
    EXPECT_EQ(dropped_id, 42);
    EXPECT_EQ(dropped_at, point(30, 40));
}

TEST_F(viewer_fixture, the_orbit_changes_the_drawn_view)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());

    // Without a draw callback: the background only.
    EXPECT_TRUE(near_colour(frame_pixel(target, at(80, 60).x, at(80, 60).y), 102, 102, 102));
    viewer_->frame_shown = true;
    EXPECT_TRUE(near_colour(frame_pixel(target, at(0, 60).x, at(0, 60).y), 255, 255, 255));
    EXPECT_TRUE(near_colour(frame_pixel(target, at(1, 60).x, at(1, 60).y), 102, 102, 102));

    // A red square right of the origin, facing +z.
    point seen_size;
    viewer_->draw_callback = [&](int32_t w, int32_t h, float) {
        seen_size = {w, h};
        glColor4f(1, 0, 0, 1);
        glBegin(GL_QUADS);
        glVertex3f(0.5f, -0.5f, 0);
        glVertex3f(2, -0.5f, 0);
        glVertex3f(2, 0.5f, 0);
        glVertex3f(0.5f, 0.5f, 0);
        glEnd();
    };
    viewer_->look_at(vec3{{0, 0, 5}}, vec3{{0, 0, 0}});
    const point right_side = at(105, 60);
    const point left_side = at(55, 60);
    EXPECT_TRUE(near_colour(frame_pixel(target, right_side.x, right_side.y), 255, 0, 0))
        << frame_pixel(target, right_side.x, right_side.y);
    EXPECT_TRUE(near_colour(frame_pixel(target, left_side.x, left_side.y), 102, 102, 102));
    EXPECT_EQ(seen_size, point(160, 120));

    // Orbiting half a turn brings the camera behind the square: it moves to the other side.
    drag(mouse_button::left, at(10, 60), at(10 + 628, 60));
    EXPECT_NEAR(viewer_->yaw, -3.14, 1e-9);
    EXPECT_TRUE(near_colour(frame_pixel(target, left_side.x, left_side.y), 255, 0, 0))
        << frame_pixel(target, left_side.x, left_side.y);
    EXPECT_TRUE(near_colour(frame_pixel(target, right_side.x, right_side.y), 102, 102, 102));

    // The axes from the front: x (red) runs right from the centre, y (green) up.
    viewer_->reset_camera();
    viewer_->distance = 5.0;
    viewer_->axes_shown = true;
    viewer_->draw_callback = [](int32_t, int32_t, float) {};
    auto red_or_green_near = [&](int32_t x, int32_t y, int r, int g) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (near_colour(frame_pixel(target, at(x + dx, y + dy).x, at(x + dx, y + dy).y), r, g, 0))
                    return true;
        return false;
    };
    EXPECT_TRUE(red_or_green_near(90, 60, 255, 0)) << "x axis";
    EXPECT_TRUE(red_or_green_near(80, 50, 0, 255)) << "y axis";
    EXPECT_FALSE(red_or_green_near(70, 60, 255, 0)) << "the x axis starts at the origin";

    // The grid from above: dark lines one unit (about 21 pixels) apart, background between them.
    viewer_->axes_shown = false;
    viewer_->grid_shown = true;
    viewer_->pitch = std::numbers::pi / 2;
    int dark = 0;
    for (int32_t x = 84; x < 126; ++x)
        if (near_colour(frame_pixel(target, at(x, 30).x, at(x, 30).y), 26, 26, 26))
            ++dark;
    EXPECT_GE(dark, 2);
    EXPECT_LE(dark, 6);
    EXPECT_TRUE(near_colour(frame_pixel(target, at(90, 30).x, at(90, 30).y), 102, 102, 102));
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

TEST_F(viewer_fixture, zoom_mode_captures_the_view_and_orthographic_view_has_no_perspective)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    viewer_->draw_callback = [](int32_t, int32_t, float) {};
    viewer_->view_control_mode = viewer_3d_widget::zoom_mode;
    // The mouse outside the viewer: no magnifier, but the capture is taken.
    frame_pixel(target, 0, 0);
    ASSERT_TRUE(viewer_->capture_texture().is_valid());
    EXPECT_EQ(viewer_->capture_texture().width(), 160);
    EXPECT_EQ(viewer_->capture_texture().height(), 120);
    const auto viewport = viewer_->captured_viewport();
    EXPECT_EQ(viewport[0], at_.x);
    EXPECT_EQ(viewport[1], surface_height - at_.y - 120);
    EXPECT_EQ(viewport[2], 160);
    EXPECT_EQ(viewport[3], 120);
    EXPECT_NE(viewer_->captured_projection()[0], 0.0f);

    // With the mouse inside, the red lens outline is drawn around it.
    const point p = at(80, 60);
    ui_->mouse_event(p.x, p.y, mouse_button::right, mouse_state::press);
    ui_->mouse_event(p.x, p.y, mouse_button::right, mouse_state::release);
    EXPECT_EQ(viewer_->last_mouse_position(), point(80, 60));
    // Lens half width 0.06 x 160 = 9.6 pixels.
    const point edge = at(80 - 10, 60);
    EXPECT_TRUE(near_colour(frame_pixel(target, edge.x, edge.y), 255, 0, 0)) << frame_pixel(target, edge.x, edge.y);

    // Field of view 0: orthographic, x from -1 to 1 across the viewer.
    viewer_->view_control_mode = viewer_3d_widget::no_mode;
    viewer_->field_of_view = 0.0f;
    frame_pixel(target, 0, 0);
    viewer_->view_control_mode = viewer_3d_widget::zoom_mode;
    frame_pixel(target, 0, 0);
    EXPECT_FLOAT_EQ(viewer_->captured_projection()[11], 0.0f) << "no perspective divide";
    EXPECT_FLOAT_EQ(viewer_->captured_projection()[0], 1.0f);
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

} // namespace vesk::vglui::test
