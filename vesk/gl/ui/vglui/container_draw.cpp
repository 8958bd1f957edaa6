// Container drawing: the fade, the cached image, the background, the clipped children, the scroll bars,
// the title bar with its icon, text and buttons, and the resize grip.

#include "vesk/gl/ui/vglui/container.h"

#include "vesk/gl/debug_group_scope.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/slider.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

namespace container_draw_detail {

// The UI fragment program's colour mode for untextured fills (mode 0 samples the texture).
constexpr int32_t vertex_colour_mode = 4;

int32_t half(int32_t value)
{
    return value / 2;
}

// Draws a skin picture (a handle sharing the skin's texture) over a rectangle.
bool draw_skin(int32_t element, int32_t state, float x, float y, float width, float height, bool flipped = false,
               bool transposed = false)
{
    const gl::texture_rectangle* picture = host().skin_texture(element, state);
    if (!picture || !picture->is_valid())
        return false;
    gl::texture_rectangle handle = *picture;
    const bool was_flipped = handle.is_flipped();
    handle.set_flipped(flipped);
    handle.draw(x, y, width, height, false, false, transposed);
    handle.set_flipped(was_flipped);
    return true;
}

} // namespace container_draw_detail

void container::init_vertex_buffer()
{
    background_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(false);
    background_->resize(5, GL_STREAM_DRAW);
}

void container::invalidate_cache(point origin, float alpha)
{
    item::invalidate_cache(origin, alpha);
    if (cache_enabled_)
        draw_cache_.reset();
}

bool container::is_front() const
{
    return host().front_container() == this;
}

void container::on_draw(point origin, float alpha)
{
    gl::debug_group_scope group("container::on_draw()");
    item_host& h = host();
    const bool shown = visible();
    if (!shown && alpha_ <= 0.0f)
        return;
    const uint64_t now = h.now_ms();
    visibility_time_ = std::max(visibility_time_, h.shown_changed_time_ms());
    const double elapsed = now >= visibility_time_ ? double(now - visibility_time_) : 0.0;
    if ((!shown || minimized_) && alpha_ > 0.0f)
        alpha_ = static_cast<float>(std::max(0.0, 1.0 - elapsed / fade_duration_ms));
    else if (shown && !minimized_ && alpha_ < 1.0f)
        alpha_ = static_cast<float>(std::min(1.0, elapsed / fade_duration_ms));
    bar_size_.x = std::max(bar_size_.x, size_.x);
    if (!cache_enabled_ || alpha_ < 0.99f) {
        container_draw(origin, alpha);
        return;
    }
    if (!draw_cache_.is_valid()) {
        container_draw(origin, alpha);
        // The image is read from the window: what is batched must be there first.
        draw_batch::instance().flush();
        // The drawn window region becomes the cached image (window rows counted from the bottom).
        const point extent = size();
        const point a = h.to_window(origin, zoomable_);
        const point b = h.to_window(origin + extent, zoomable_);
        const point surface = h.surface_size();
        const int32_t left = std::max(0, a.x);
        const int32_t right = std::min(surface.x, b.x);
        const int32_t top = std::max(0, a.y);
        const int32_t bottom = std::min(surface.y, b.y);
        if (right - left > 0 && bottom - top > 0)
            draw_cache_.read_gl_buffer(left, surface.y - bottom, right - left, bottom - top, GL_RGB8, GL_RGB,
                                       GL_UNSIGNED_BYTE);
        return;
    }
    h.set_color({1, 1, 1, 1}, 0, alpha, 1.0f);
    const point extent = size();
    draw_cache_.draw(float(origin.x), float(origin.y), float(extent.x), float(extent.y));
}

void container::container_draw(point origin, float alpha)
{
    using container_draw_detail::half;
    const point extent = size();
    const int32_t w = extent.x;
    const int32_t h_extent = extent.y;
    if (w < 1 || h_extent < 1)
        return;
    item_host& h = host();
    const bool front = is_front();
    const float a = std::min(alpha, alpha_);
    const float t = visible() ? alpha : a;
    const int32_t bar_height = bar_size().y;

    if (!minimized_) {
        if (bar_visible_ || background_without_bar_) {
            rgba colour = {0.1, 0.1, 0.1, 1};
            if (auto_color_) {
                if (front) {
                    const rgba factors = h.color_factors(0);
                    colour = {factors[0] * 0.1, factors[1] * 0.1, factors[2] * 0.1, 1};
                }
            } else {
                colour = {foreground_color_[0] * 0.1, foreground_color_[1] * 0.1, foreground_color_[2] * 0.1, 1};
            }
            const float background_alpha = a * h.widget_opacity();
            const int32_t top = bar_visible_ ? origin.y + half(bar_height) : origin.y;
            if (style_ == style_rounded_background) {
                draw_rounded_rectangle({origin.x, top}, {colour[0], colour[1], colour[2], background_alpha});
            } else {
                draw_batch& batch = draw_batch::instance();
                if (batch.batching()) {
                    // The vertex colours win over the colour call's: the quad carries them.
                    const draw_batch::colour_state fill{
                        {colour[0], colour[1], colour[2], 1}, 4, background_alpha, 1.0f, false};
                    batch.add_quad(0, fill, float(origin.x), float(top), float(origin.x + w),
                                   float(origin.y + h_extent), 0, 0, 0, 0);
                    batch.apply_colour({{1, 1, 1, 1}, 4, background_alpha, 1.0f, false});
                } else {
                    if (!background_)
                        init_vertex_buffer();
                    gl::gl_vertex_c4f_v2f* vertices = background_->map_buffer();
                    if (vertices) {
                        const float corners[4][2] = {{float(origin.x), float(top)},
                                                     {float(origin.x), float(origin.y + h_extent)},
                                                     {float(origin.x + w), float(top)},
                                                     {float(origin.x + w), float(origin.y + h_extent)}};
                        for (int i = 0; i < 4; ++i)
                            vertices[i] = {float(colour[0]), float(colour[1]), float(colour[2]),
                                           background_alpha, corners[i][0],    corners[i][1]};
                    }
                    background_->unmap_buffer();
                    h.set_color({1, 1, 1, 1}, container_draw_detail::vertex_colour_mode, background_alpha, 1.0f);
                    background_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
                }
            }
        }

        // Children, clipped to the content rectangle (and to the clip of the containers around).
        gl::scissor_state* scissor = gl::scissor_state::instance();
        gl::scissor_rectangle saved;
        bool saved_enabled = false;
        scissor->get(saved, saved_enabled);
        gl::scissor_rectangle current = saved;
        const point surface = h.surface_size();
        if (!saved_enabled || hit_everywhere_)
            current = {0, 0, surface.x, surface.y};
        const int32_t inset = std::min(margin_, 1);
        const int32_t left = origin.x + inset;
        const int32_t top = origin.y + inset + bar_height;
        int32_t right = origin.x + w - inset;
        int32_t bottom = origin.y + h_extent - inset;
        if (vertical_bar_shown_)
            right -= vertical_bar_->width() + 2;
        if (horizontal_bar_shown_)
            bottom -= horizontal_bar_->height() + 2;
        const point window_a = h.to_window({left, top}, zoomable_);
        const point window_b = h.to_window({right, bottom}, zoomable_);
        const int32_t x0 = std::max(current.x, window_a.x);
        const int32_t x1 = std::min(current.x + current.width, window_b.x);
        const int32_t y0 = std::max(current.y, surface.y - window_b.y);
        const int32_t y1 = std::min(current.y + current.height, surface.y - window_a.y);
        // The batch keeps the clip of each part of what it holds: it is told when the clip changes.
        draw_batch& batch = draw_batch::instance();
        if (x1 - x0 > 0 && y1 - y0 > 0) {
            scissor->set_rectangle(x0, y0, x1 - x0, y1 - y0);
            scissor->set_enabled(true);
            batch.clip_changed();
            draw_children(origin, a);
        }
        scissor->set_rectangle(saved.x, saved.y, saved.width, saved.height);
        scissor->set_enabled(saved_enabled);
        batch.clip_changed();

        // The menu bar and the scroll bars draw in ways of their own: nothing of theirs is batched.
        const bool friendly = batch.friendly();
        if (menu_bar_ || horizontal_bar_shown_ || vertical_bar_shown_)
            batch.flush();
        batch.set_friendly(false);
        if (menu_bar_)
            menu_bar_->draw(origin + menu_bar_->position(), a);
        if (horizontal_bar_shown_ &&
            (horizontal_bar_mode_ == scroll_bar_automatic || horizontal_bar_mode_ == scroll_bar_always))
            horizontal_bar_->draw(origin + horizontal_bar_->position(), a * 0.2f);
        if (vertical_bar_shown_ &&
            (vertical_bar_mode_ == scroll_bar_automatic || vertical_bar_mode_ == scroll_bar_always))
            vertical_bar_->draw(origin + vertical_bar_->position(), a * 0.2f);
        else if (vertical_bar_ && !vertical_bar_shown_ && vertical_bar_->value() != 0.0)
            vertical_bar_->set_value(0.0);
        batch.set_friendly(friendly);
    }

    if (bar_visible_ || background_without_bar_)
        draw_title_area(origin, t, a);

    if (visible() && !minimized_ && resizable_) {
        const float brightness = grip_brightness();
        const int32_t iw = icon_size_.x;
        const int32_t ih = icon_size_.y;
        point place{origin.x + w + 2 - iw, origin.y + h_extent + 2 - ih};
        bool flipped = false;
        bool transposed = false;
        switch (resize_corner_) {
        case policy_bottom_left:
            place = {origin.x, origin.y + h_extent + 2 - ih};
            transposed = true;
            break;
        case policy_top_left:
            place = {origin.x, origin.y};
            flipped = true;
            transposed = true;
            break;
        case policy_top_right:
            place = {origin.x + w + 2 - iw, origin.y};
            flipped = true;
            break;
        default: break;
        }
        h.set_color({1, 1, 1, 1}, 0, a, brightness);
        container_draw_detail::draw_skin(style_widget_resize, state_free, float(place.x), float(place.y), float(iw - 4),
                                         float(ih - 4), flipped, transposed);
    }
}

float container::grip_brightness() const
{
    float brightness = resizing_ ? 0.8f : 0.6f;
    if (mouse_over_) {
        const point mouse = host().mouse_position() - global_position();
        const point extent = size();
        if (mouse.x >= extent.x - icon_size_.x + 2 && mouse.x <= extent.x - 2 &&
            mouse.y >= extent.y - icon_size_.y + 2 && mouse.y <= extent.y - 2)
            brightness += 0.2f;
    }
    return brightness;
}

void container::draw_title_area(point origin, float t, float a)
{
    using container_draw_detail::half;
    item_host& h = host();
    gl::engine* engine = gl::engine::instance();
    const point extent = size();
    const int32_t w = extent.x;
    const int32_t h_extent = extent.y;
    const bool front = is_front();
    (void)a;
    if (front && !parent_) {
        const rgba factors = h.color_factors(1);
        h.set_color(factors, container_draw_detail::vertex_colour_mode, alpha_ * 0.5f, 1.0f);
        engine->draw_filled_rectangle(float(origin.x), float(origin.y), 1.0f, float(h_extent));
        engine->draw_filled_rectangle(float(origin.x + 1), float(origin.y + h_extent - 1), float(w - 2), 1.0f);
        engine->draw_filled_rectangle(float(origin.x + w - 1), float(origin.y), 1.0f, float(h_extent));
        engine->draw_filled_rectangle(float(origin.x + 1), float(origin.y), float(w - 2), 1.0f);
    }
    if (!bar_visible_)
        return;
    const point bar = bar_size();
    if (front && !parent_) {
        const rgba first = h.color_factors(0);
        h.set_color({first[0] * 0.4, first[1] * 0.4, first[2] * 0.4, 1}, container_draw_detail::vertex_colour_mode, t,
                    1.0f);
        engine->draw_filled_rectangle(float(origin.x), float(origin.y), float(bar.x), float(bar.y));
        const rgba second = h.color_factors(1);
        const rgba gradient = h.gradient_color();
        // The gradient is drawn directly: what is batched goes first.
        draw_batch::instance().flush();
        glBegin(GL_TRIANGLE_STRIP);
        glColor4d(second[0] * 0.8, second[1] * 0.8, second[2] * 0.8, second[3] * t);
        glVertex2f(float(origin.x), float(origin.y));
        glColor4d(second[0] * 0.8, second[1] * 0.8, second[2] * 0.8, t);
        glVertex2f(float(origin.x), float(origin.y + bar.y));
        glColor4d(gradient[0] * 0.8, gradient[1] * 0.8, gradient[2] * 0.8, gradient[3] * t);
        glVertex2f(float(origin.x + w), float(origin.y));
        glColor4d(gradient[0] * 0.8, gradient[1] * 0.8, gradient[2] * 0.8, t);
        glVertex2f(float(origin.x + w), float(origin.y + bar.y));
        glEnd();
    } else if (flat_bar_) {
        h.set_color({0.26, 0.26, 0.26, 1}, container_draw_detail::vertex_colour_mode, t, 1.0f);
        engine->draw_filled_rectangle(float(origin.x), float(origin.y), float(bar.x), float(bar.y));
    } else {
        h.set_color({1, 1, 1, 1}, 0, t, parent_ ? 0.55f : 0.9f);
        container_draw_detail::draw_skin(style_widget_bar, (moving_ || front) ? state_selected : state_free,
                                         float(origin.x), float(origin.y), float(bar.x), float(bar.y));
    }

    int32_t text_offset = 5;
    if (title_icon_.is_valid()) {
        const int32_t side = label_size_.y;
        h.set_color({1, 1, 1, 1}, 0, t, 1.0f);
        gl::texture_rectangle icon = title_icon_;
        icon.draw(float(origin.x + 5), float(origin.y + half(bar.y - side)), float(side), float(side));
        text_offset = side + 10;
    }
    if (!display_label_.empty()) {
        const int32_t baseline = origin.y + half(font_height()) + half(bar.y);
        h.draw_text(label_image_, origin.x + text_offset, baseline, display_label_, t, font_, zoomable_);
    }

    // Title-bar buttons from the right edge leftwards, in the order the hit test uses (close, maximise,
    // minimise, info, fold); a button whose picture is missing leaves its place empty.
    const point mouse = host().mouse_position() - global_position();
    const std::vector<int32_t> buttons = enabled_title_buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int32_t local_x = bar.x - int32_t(i + 1) * icon_size_.x;
        int32_t element = close_style_;
        int32_t state = state_free;
        bool pressed = close_pressed_;
        switch (buttons[i]) {
        case 2:
            element = style_widget_maximize;
            pressed = maximize_pressed_;
            break;
        case 3:
            element = style_widget_minimize;
            state = minimized_ ? state_selected : state_free;
            pressed = minimize_pressed_;
            break;
        case 4:
            element = style_widget_info;
            pressed = info_pressed_;
            break;
        case 5:
            element = folded_ ? style_fold_closed : style_fold_open;
            pressed = fold_pressed_;
            break;
        default: break;
        }
        float brightness = pressed ? 0.8f : 1.0f;
        if (mouse_over_ && mouse.x >= local_x && mouse.x <= local_x + icon_size_.x && mouse.y >= 0 &&
            mouse.y <= icon_size_.y)
            brightness -= 0.2f;
        h.set_color({1, 1, 1, 1}, 0, t, brightness);
        container_draw_detail::draw_skin(element, state, float(origin.x + local_x), float(origin.y),
                                         float(icon_size_.x), float(icon_size_.y));
    }
}

void container::draw_children(point origin, float alpha)
{
    if (items_.empty())
        return;
    // A bar can change without the container seeing the record (the wheel stops at the bar that takes it).
    update_scroll_offsets();
    item_host& h = host();
    const point extent = size();
    int32_t box_left = 0;
    int32_t box_top = 0;
    int32_t box_right = extent.x;
    int32_t box_bottom = extent.y;
    gl::scissor_rectangle clip;
    bool clip_enabled = false;
    gl::scissor_state::instance()->get(clip, clip_enabled);
    if (clip_enabled) {
        const point surface = h.surface_size();
        const point a = h.from_window({clip.x, surface.y - (clip.y + clip.height)}, zoomable_);
        const point b = h.from_window({clip.x + clip.width, surface.y - clip.y}, zoomable_);
        box_left = a.x - origin.x;
        box_top = a.y - origin.y;
        box_right = b.x - origin.x;
        box_bottom = b.y - origin.y;
    }
    // Children whose drawing may be batched share the batch; any other child starts with it emptied and
    // draws directly. A container of another kind draws on after its children: the batch is emptied for it.
    draw_batch& batch = draw_batch::instance();
    const bool was_friendly = batch.friendly();
    const bool own_drawing = was_friendly && draw_batch::is_friendly(*this);
    // A child may remove itself or a sibling while it draws: the loop walks a copy and skips the gone.
    const std::vector<item*> children = items_;
    for (item* child : children) {
        if (std::find(items_.begin(), items_.end(), child) == items_.end())
            continue;
        if (!child->visible_flag())
            continue;
        const point p = child->position() + child->scroll_offset();
        const point size = child->size();
        if (p.x + size.x < box_left || p.x > box_right || p.y + size.y < box_top || p.y > box_bottom)
            continue;
        const bool friendly = own_drawing && draw_batch::is_friendly(*child);
        if (!friendly)
            batch.flush();
        batch.set_friendly(friendly);
        child->draw(origin + p, child->enabled() ? alpha : alpha * 0.5f);
    }
    if (!own_drawing)
        batch.flush();
    batch.set_friendly(was_friendly);
}

void container::draw_rounded_rectangle(point origin, const rgba& colour)
{
    const point extent = size();
    const float x = float(origin.x);
    const float y = float(origin.y);
    const float width = float(extent.x);
    const float height = float(extent.y);
    const float r = float(static_cast<int32_t>(extent.x * 0.15));
    gl::engine* engine = gl::engine::instance();
    // The stencil shape and the masked fill need the stencil and colour mask state the batch does not keep:
    // drawn directly, after what is batched.
    gl::draw_sink_pause direct;
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, 1, 255);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    glStencilMask(255);
    glClear(GL_STENCIL_BUFFER_BIT);
    engine->draw_filled_rectangle(x + r, y, width - 2 * r, height);
    engine->draw_filled_rectangle(x, y + r, width, height - 2 * r);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, 1, 255);
    GLfloat previous[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, previous);
    host().set_color(colour, container_draw_detail::vertex_colour_mode, float(colour[3]), 1.0f);
    engine->draw_filled_rectangle(x, y, width, height);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(255);
    const int32_t ri = static_cast<int32_t>(r);
    engine->draw_circle_sector(static_cast<int32_t>(x + width - r), static_cast<int32_t>(y + r), ri, 10, 0, 90);
    engine->draw_circle_sector(static_cast<int32_t>(x + r), static_cast<int32_t>(y + r), ri, 10, 90, 180);
    engine->draw_circle_sector(static_cast<int32_t>(x + r), static_cast<int32_t>(y + height - r), ri, 10, 180, 270);
    engine->draw_circle_sector(static_cast<int32_t>(x + width - r), static_cast<int32_t>(y + height - r), ri, 10, 270,
                               360);
    glColor4fv(previous);
}

} // namespace vesk::vglui
