// Container layout: content size, stacked, row and grid placement, anchored children, the title, scroll
// bars and their offsets, and the rendering of a container into a PNG file.

#include "vesk/gl/ui/vglui/container.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/picture/png_io.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::vglui {

namespace container_layout_detail {

int32_t half(int32_t value)
{
    return value / 2;
}

} // namespace container_layout_detail

void container::compute_size()
{
    if (size_locked_)
        return;
    size_locked_ = true;
    compute_layout();
    update_scroll_offsets();
    update_label();
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
    size_locked_ = false;
}

void container::update_bar_width()
{
    if (!bar_visible_)
        return;
    const int32_t label_width = text_width(label_);
    bar_size_.x = std::max(0, label_width + 40);
    if (title_icon_.is_valid())
        bar_size_.x += font_height() + 5;
}

slider* container::make_scroll_bar(bool vertical)
{
    auto* bar = new slider("", invalid_id, 0.0, 0.0, 1.0);
    configure_scroll_bar(*bar, vertical);
    bar->parent_ = this;
    return bar;
}

void container::configure_scroll_bar(slider& bar, bool vertical)
{
    const double value = bar.value();
    bar.set_minimum(0.0);
    bar.set_maximum(1.0);
    bar.set_value(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0);
    bar.set_accept_scroll_event(true);
    bar.apply_style(style_widget_scroll);
    bar.set_show_value(false);
    bar.set_editable(false);
    bar.set_vertical(vertical);
    // Stored as (length, thickness) in both orientations.
    bar.set_size(bar.length(), 10);
    bar.set_accept_focus(true);
    // The interface hands the bar's mouse records on to the container, which moves the children.
    bar.set_forward_mouse_event_to_parent_flag(true);
}

void container::compute_layout()
{
    const int32_t m = margin_;
    const int32_t s = item_spacing_;
    const int32_t bar_height = bar_size().y;
    update_bar_width();
    content_size_ = {m, m};
    int32_t top = 0;
    if (menu_bar_) {
        menu_bar_->set_auto_size(true);
        content_size_.x = std::max(menu_bar_->width(), content_size_.x);
        top = menu_bar_->height() + 4;
    }
    const int32_t y0 = top + bar_height + m;

    std::vector<item*> automatic;
    for (item* child : items_) {
        if (!child->visible_flag())
            continue;
        if (child->position_policy() == policy_layout) {
            automatic.push_back(child);
            continue;
        }
        const point extent = child->position_policy() == policy_absolute
                                 ? child->position() + child->size()
                                 : point(m + child->width(), y0 + child->height());
        content_size_.x = std::max(content_size_.x, extent.x);
        content_size_.y = std::max(content_size_.y, extent.y);
    }
    const int32_t n = static_cast<int32_t>(automatic.size());
    switch (layout_) {
    case layout_vertical: {
        int64_t sum = y0;
        for (item* child : automatic) {
            content_size_.x = std::max(content_size_.x, child->width() + m);
            sum += child->height();
        }
        if (n > 1)
            sum += int64_t(n - 1) * s;
        content_size_.x += m;
        content_size_.y = static_cast<int32_t>(std::max<int64_t>(content_size_.y, sum) + m);
        break;
    }
    case layout_horizontal: {
        int64_t row = m;
        for (item* child : automatic) {
            row += child->width();
            content_size_.y = std::max(content_size_.y, y0 + child->height());
        }
        if (n > 1)
            row += int64_t(n - 1) * s;
        content_size_.x = static_cast<int32_t>(std::max<int64_t>(content_size_.x, row) + m);
        content_size_.y += m;
        break;
    }
    case layout_grid: {
        if (n == 0)
            break;
        point cell{1, 1};
        for (item* child : automatic) {
            cell.x = std::max(cell.x, child->width());
            cell.y = std::max(cell.y, child->height());
        }
        int64_t fill = auto_size_ ? max_size_.x : size_.x;
        fill -= 2 * m + 2;
        fill -= vertical_bar_ ? vertical_bar_->width() : 120;
        int64_t columns = fill / cell.x;
        while (columns > 1 && columns * cell.x + (columns - 1) * s > fill)
            --columns;
        columns = std::clamp<int64_t>(columns, 1, n);
        const int64_t rows = n / columns + (n % columns ? 1 : 0);
        const int64_t needed_width = m + columns * cell.x + (columns - 1) * s;
        const int64_t needed_height = rows * cell.y + top + (rows - 1) * s + 2 * m + bar_height;
        content_size_.x = static_cast<int32_t>(std::max<int64_t>(content_size_.x, needed_width) + m);
        content_size_.y = static_cast<int32_t>(std::max<int64_t>(content_size_.y, needed_height) + m);
        int32_t x = m;
        int32_t y = bar_height + top + m;
        int64_t in_row = 0;
        for (item* child : automatic) {
            child->set_position(x, y);
            child->set_position_policy(policy_layout);
            x += cell.x + s;
            if (++in_row == columns) {
                in_row = 0;
                x = m;
                y += cell.y + s;
            }
        }
        break;
    }
    default: break;
    }

    if (auto_size_) {
        size_ = content_size_;
        size_.x = std::min(std::max(size_.x, min_size_.x), max_size_.x);
        size_.y = std::min(std::max(size_.y, min_size_.y), max_size_.y);
    }

    // Scroll bars: mode 2 always, 0 when the content does not fit, anything else never.
    auto wanted = [](int32_t mode, int32_t content, int32_t extent) {
        return mode == scroll_bar_always || (mode == scroll_bar_automatic && content > extent);
    };
    horizontal_bar_shown_ = false;
    vertical_bar_shown_ = false;
    auto show_horizontal = [&]() {
        if (!horizontal_bar_)
            horizontal_bar_ = make_scroll_bar(false);
        const int32_t thick = horizontal_bar_->height();
        content_size_.y += thick + 2;
        if (auto_size_)
            size_.y = static_cast<int32_t>(std::min<int64_t>(int64_t(size_.y) + thick + 2, max_size_.y));
        horizontal_bar_shown_ = true;
    };
    if (wanted(horizontal_bar_mode_, content_size_.x, size_.x))
        show_horizontal();
    if (wanted(vertical_bar_mode_, content_size_.y, size_.y)) {
        if (!vertical_bar_)
            vertical_bar_ = make_scroll_bar(true);
        const int32_t thick = vertical_bar_->width();
        content_size_.x += thick + 2;
        if (auto_size_)
            size_.x = static_cast<int32_t>(std::min<int64_t>(int64_t(size_.x) + thick + 2, max_size_.x));
        vertical_bar_shown_ = true;
    }
    if (!horizontal_bar_shown_ && wanted(horizontal_bar_mode_, content_size_.x, size_.x))
        show_horizontal();
    if (horizontal_bar_shown_) {
        const int32_t reserve = (resizable_ || vertical_bar_shown_) ? icon_size_.x : 0;
        if (size_.x - reserve - 4 > 0)
            horizontal_bar_->set_length(size_.x - reserve - 4);
        horizontal_bar_->position_ = {2, size_.y - horizontal_bar_->height()};
    }
    if (vertical_bar_shown_) {
        const int32_t reserve = (resizable_ || horizontal_bar_shown_) ? icon_size_.y : 0;
        const int32_t length = size_.y - top - bar_height - reserve - 4;
        if (length > 0)
            vertical_bar_->set_length(length);
        vertical_bar_->position_ = {size_.x - vertical_bar_->width(), top + bar_height + 2};
    }

    if (!auto_size_) {
        content_size_.x = std::max(content_size_.x, size_.x);
        content_size_.y = std::max(content_size_.y, size_.y);
    }
    bar_size_.x = size_.x;
    if (menu_bar_) {
        menu_bar_->set_size(size_.x, menu_bar_->height());
        menu_bar_->set_position(0, bar_height);
    }
    compute_children_positions();
}

void container::compute_children_positions()
{
    using container_layout_detail::half;
    const int32_t m = margin_;
    const int32_t left = m;
    int32_t top = bar_size().y + m;
    if (menu_bar_)
        top += menu_bar_->height() + 4;
    const int32_t w_all = std::max(content_size_.x, size_.x);
    const int32_t h_all = std::max(content_size_.y, size_.y);
    const int32_t vb = vertical_bar_shown_ ? vertical_bar_->width() + 2 : 0;
    const int32_t hb = horizontal_bar_shown_ ? horizontal_bar_->height() + 2 : 0;

    for (item* child : items_) {
        const int32_t policy = child->position_policy();
        if (!child->visible_flag() || policy == policy_absolute || policy == policy_layout)
            continue;
        const int32_t w = child->width();
        const int32_t h = child->height();
        const int32_t centre_x = half(w_all - m - left - vb) - half(w) + left;
        const int32_t middle_y = half(h_all - m - top - hb) - half(h) + top;
        const int32_t right_x = w_all - m - vb - w;
        const int32_t bottom_y = h_all - m - hb - h;
        point place{left, top};
        switch (policy) {
        case policy_top_centre: place = {centre_x, top}; break;
        case policy_top_right: place = {right_x, top}; break;
        case policy_middle_left: place = {left, middle_y}; break;
        case policy_centre: place = {centre_x, middle_y}; break;
        case policy_middle_right: place = {right_x, middle_y}; break;
        case policy_bottom_left: place = {left, bottom_y}; break;
        case policy_bottom_centre: place = {centre_x, bottom_y}; break;
        case policy_bottom_right: place = {right_x, bottom_y}; break;
        default: break;
        }
        child->set_position(place);
        child->set_position_policy(policy);
    }

    if (layout_ == layout_vertical) {
        int32_t y = top;
        for (item* child : items_) {
            if (!child->visible_flag() || child->position_policy() != policy_layout)
                continue;
            const int32_t w = child->width();
            int32_t x = m;
            if (items_alignment_ == align_centre)
                x = std::max(m, half(size_.x - w) - half(vb));
            else if (items_alignment_ == align_right)
                x = std::max(m, size_.x - w - m - vb);
            child->set_position(x, y);
            child->set_position_policy(policy_layout);
            y += child->height() + item_spacing_;
        }
    } else if (layout_ == layout_horizontal) {
        int32_t x = m;
        for (item* child : items_) {
            if (!child->visible_flag() || child->position_policy() != policy_layout)
                continue;
            child->set_position(x, top);
            child->set_position_policy(policy_layout);
            x += child->width() + item_spacing_;
        }
    }
}

void container::update_label()
{
    if (!bar_visible_) {
        display_label_.clear();
        label_size_ = {0, 0};
        return;
    }
    display_label_ = label_;
    label_size_ = {text_width(display_label_), font_height()};
    int32_t available = size_.x;
    if (closable_)
        available -= icon_size_.x;
    if (minimizable_)
        available -= icon_size_.x;
    if (info_button_)
        available -= icon_size_.x;
    if (title_icon_.is_valid())
        available -= label_size_.y + 5;
    const int32_t limit = available - 10;
    const int32_t ellipsis = text_width("...");
    if (label_size_.x > limit && ellipsis <= limit) {
        int32_t measured = label_size_.x;
        while (!display_label_.empty() && measured + ellipsis > limit) {
            display_label_.pop_back();
            measured = text_width(display_label_);
        }
        display_label_ += "...";
        label_size_.x = measured + ellipsis;
    } else if (!display_label_.empty() && ellipsis > limit) {
        display_label_.clear();
        label_size_.x = 0;
    }
}

// --- Scrolling ---------------------------------------------------------------------------------------------

double container::horizontal_scroll() const
{
    return horizontal_bar_shown_ ? horizontal_bar_->value() : 0.0;
}

double container::vertical_scroll() const
{
    return vertical_bar_shown_ ? vertical_bar_->value() : 0.0;
}

void container::set_horizontal_scroll(double value)
{
    if (!horizontal_bar_shown_)
        return;
    horizontal_bar_->set_value(std::isfinite(value) ? value : 0.0);
    update_scroll_offsets();
}

void container::set_vertical_scroll(double value)
{
    if (!vertical_bar_shown_)
        return;
    vertical_bar_->set_value(std::isfinite(value) ? value : 0.0);
    update_scroll_offsets();
}

void container::update_scroll_offsets()
{
    const point extent = size_;
    const int32_t dx = horizontal_bar_shown_
                           ? static_cast<int32_t>(double(content_size_.x - extent.x) * -horizontal_bar_->value())
                           : 0;
    const int32_t dy =
        vertical_bar_shown_ ? static_cast<int32_t>(double(content_size_.y - extent.y) * -vertical_bar_->value()) : 0;
    for (item* child : items_)
        child->scroll_offset_ = {dx, dy};
}

void update_scroll_position(container* target, int32_t entry, int32_t count)
{
    if (!target || count == 1)
        return;
    target->set_vertical_scroll(double(entry) / double(count - 1));
}

// --- Rendering into a file ---------------------------------------------------------------------------------

void container::render_to_image(const std::string& prefix)
{
    std::string name = label_;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    const std::string path = prefix + "_" + name + ".png";
    compute_size();
    const point extent = size();
    if (extent.x < 1 || extent.y < 1) {
        log_error << log_module("gl.ui") << "container::render_to_image : " << label_
                  << " has no size; nothing written to " << path << log_end();
        return;
    }
    GLint previous_framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
    GLint previous_viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, previous_viewport);
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, extent.x, extent.y);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // The scissor rectangle belongs to the window: an image is drawn without it.
        gl::scissor_state* scissor = gl::scissor_state::instance();
        gl::scissor_rectangle saved_rectangle;
        bool saved_enabled = false;
        scissor->get(saved_rectangle, saved_enabled);
        glViewport(0, 0, extent.x, extent.y);
        gl::engine* engine = gl::engine::instance();
        engine->push_projection_matrix(true);
        engine->ortho(0, extent.x, extent.y, 0, -1, 1);
        engine->push_modelview_matrix(true);
        scissor->set_enabled(false);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        draw({0, 0}, 1.0f);
        picture::picture_rgb image(extent.x, extent.y);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, extent.x, extent.y, GL_RGB, GL_UNSIGNED_BYTE, image.data());
        engine->pop_modelview_matrix();
        engine->pop_projection_matrix();
        glMatrixMode(GL_MODELVIEW);
        scissor->set_rectangle(saved_rectangle.x, saved_rectangle.y, saved_rectangle.width, saved_rectangle.height);
        scissor->set_enabled(saved_enabled);
        // The read rows run bottom up: the file gets them top down.
        const size_t row = size_t(extent.x) * 3;
        std::vector<uint8_t> flipped(image.data(), image.data() + row * size_t(extent.y));
        for (int32_t y = 0; y < extent.y; ++y)
            std::copy(flipped.begin() + std::ptrdiff_t(row * size_t(extent.y - 1 - y)),
                      flipped.begin() + std::ptrdiff_t(row * size_t(extent.y - y)), image.data() + row * size_t(y));
        if (!picture::save_png(path, image))
            log_error << log_module("gl.ui") << "container::render_to_image : cannot write " << path
                      << "; check that the folder exists and can be written" << log_end();
    } else {
        log_error << log_module("gl.ui") << "container::render_to_image : no framebuffer for " << path << log_end();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
    glViewport(previous_viewport[0], previous_viewport[1], previous_viewport[2], previous_viewport[3]);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
}

} // namespace vesk::vglui
