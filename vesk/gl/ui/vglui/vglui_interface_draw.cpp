// The interface's per-frame draw pass, its colour setters, the UI fragment program, the projection and the
// tooltip; the status-bar notice of the window layer's input lock.

#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"
#include "vesk/font/glyph_info.h"
#include "vesk/gl/buffer_deletion_list.h"
#include "vesk/gl/debug_group_scope.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/custom_item.h"
#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vesk::vglui {

namespace vglui_interface_draw_detail {

constexpr int32_t parameter_colorize = 1;
constexpr int32_t parameter_global_brightness = 2;
constexpr int32_t parameter_color_brightness = 3;
constexpr int32_t parameter_intensity = 4;
constexpr int32_t parameter_ignore_global_brightness = 5;

// Asks the next pass to apply its GL state again (a context was switched or reset).
bool reapply_ui_state = true;
std::optional<bool> last_multisample;

// The UI program's per-draw parameters as last set during the pass, so that an unchanged value costs no
// GL call (NaN: unknown, set it). Valid only while the draw batch accepts (inside the pass).
struct program_parameters {
    float mode = NAN;
    float intensity = NAN;
    float ignore = NAN;
};
program_parameters last_parameters;
// The colour brightness the UI program was loaded with (the program keeps it).
float loaded_colour_brightness = 1.0f;

// Sets the GL colour and the program's parameters as the interface's colour call does. The batched paths
// set the colour only: the program's parameters are the colour call's business, and the items sharing the
// batch make one before drawing anything directly.
void apply_ui_colour(gl::cg::fragment_program& program, const rgba& colour, int32_t mode, float alpha, float brightness,
                     bool ignore_global_brightness, bool program_too = true)
{
    glColor4d(brightness * colour[0], brightness * colour[1], brightness * colour[2], alpha * colour[3]);
    if (!program_too || !program.is_loaded())
        return;
    draw_batch& batch = draw_batch::instance();
    batch.note_parameters(mode, brightness, ignore_global_brightness);
    const bool known = batch.accepting();
    const float mode_value = float(mode);
    const float ignore_value = ignore_global_brightness ? 1.0f : 0.0f;
    if (!known || last_parameters.mode != mode_value)
        program.set_parameter1f(parameter_colorize, mode_value);
    if (!known || last_parameters.intensity != brightness)
        program.set_parameter1f(parameter_intensity, brightness);
    if (!known || last_parameters.ignore != ignore_value)
        program.set_parameter1f(parameter_ignore_global_brightness, ignore_value);
    last_parameters = {mode_value, brightness, ignore_value};
}

// The glyph quads of a text as the font manager lays them out (x0, y0, x1, y1, s0, t0, s1, t1 per byte with
// a glyph; a byte without one only moves nothing, as its degenerate triangles draw nothing), for the draw
// batch; false when the font is not loaded.
bool text_quads(const font::font_description& description, const std::string& text, std::vector<float>& out)
{
    font::font_data* font = font::font_manager::instance()->get_font(description);
    if (!font)
        return false;
    out.clear();
    out.reserve(text.size() * 8);
    const float line_height = static_cast<float>(font->line_height);
    float pen = 0;
    for (const char c : text) {
        const font::glyph_info* glyph = font->glyph_by_byte[static_cast<unsigned char>(c)];
        if (glyph == nullptr)
            continue;
        const float x0 = pen + static_cast<float>(glyph->bearing_x);
        const float x1 = x0 + static_cast<float>(glyph->width);
        const float y0 = static_cast<float>(glyph->top) - line_height;
        const float y1 = static_cast<float>(glyph->top + glyph->height) - line_height;
        const float s0 = static_cast<float>(glyph->x);
        const float s1 = static_cast<float>(glyph->x + glyph->width);
        const float t0 = static_cast<float>(glyph->y);
        const float t1 = static_cast<float>(glyph->y + glyph->height);
        out.insert(out.end(), {x0, y0, x1, y1, s0, t0, s1, t1});
        pen += static_cast<float>(glyph->advance);
    }
    return true;
}

// The tooltip's content: the tooltip text and picture of the item under the mouse.
struct tooltip_content {
    std::string text;
    gl::texture_rectangle picture{true};
    font::text_image image;
};

} // namespace vglui_interface_draw_detail

// --- Colours and the program ------------------------------------------------------------------------------

void vglui_interface::set_color(int32_t mode, float alpha, float brightness, bool ignore_global_brightness)
{
    set_color(factors_[0], mode, alpha, brightness, ignore_global_brightness);
}

void vglui_interface::set_color(const rgba& colour, int32_t mode, float alpha, float brightness)
{
    set_color(colour, mode, alpha, brightness, false);
}

void vglui_interface::set_color(const rgba& colour, int32_t mode, float alpha, float brightness,
                                bool ignore_global_brightness)
{
    // A colour call of an item that may draw in its own way comes before that drawing: what is batched goes
    // first. An item whose drawing is batched draws its shapes, pictures and texts through the batch (the
    // draw sink), which takes the colour and parameters set here.
    draw_batch& batch = draw_batch::instance();
    if (batch.accepting() && !batch.batching())
        batch.flush();
    vglui_interface_draw_detail::apply_ui_colour(ui_program_, colour, mode, alpha, brightness,
                                                 ignore_global_brightness);
}

void vglui_interface::load_ui_program()
{
    namespace d = vglui_interface_draw_detail;
    if (ui_program_.is_loaded())
        return;
    ui_program_.load(ui_fragment_program_text(), ui_fragment_program_entry);
    d::last_parameters = {};
    if (!ui_program_.is_loaded())
        return;
    ui_program_.set_parameter1f(d::parameter_global_brightness, std::max(global_brightness_, 1.0f));
    ui_program_.set_parameter1f(d::parameter_color_brightness, color_brightness_);
    d::loaded_colour_brightness = color_brightness_;
}

void vglui_interface::set_global_brightness(float value)
{
    global_brightness_ = value;
    draw_batch::instance().set_global_brightness(std::max(value, 1.0f));
    if (ui_program_.is_loaded())
        ui_program_.set_parameter1f(vglui_interface_draw_detail::parameter_global_brightness, std::max(value, 1.0f));
}

void vglui_interface::set_opacity(float value)
{
    opacity_ = std::clamp(value, 0.0f, 1.0f);
}

void vglui_interface::reload_skin(const std::string& folder)
{
    skin_.load(folder);
}

void vglui_interface::draw_text(font::text_image& image, int32_t x, int32_t y, const std::string& text, float alpha,
                                const font::font_description& font, bool)
{
    if (text.empty())
        return;
    draw_batch& batch = draw_batch::instance();
    if (image.text == text && image.vertices && image.texture.is_valid() && batch.worth_opening()) {
        // The image is current: its glyphs join the batch instead of a draw of their own.
        static std::vector<float> quads;
        if (vglui_interface_draw_detail::text_quads(font, text, quads)) {
            const draw_batch::colour_state state{text_color_, 5, alpha, 1.0f, false};
            batch.add_glyphs(image.texture.get_id(), state, quads.data(), int32_t(quads.size() / 8), float(x),
                             float(y));
            batch.apply_colour(state);
            return;
        }
    }
    set_color(text_color_, 5, alpha, 1.0f, false);
    // Drawn directly: what is batched goes first.
    batch.flush();
    font::font_manager* fonts = font::font_manager::instance();
    if (image.text == text && image.vertices) {
        fonts->draw_text_image(image, float(x), float(y));
        return;
    }
    image = fonts->render_text(text, x, y, font, font::font_manager::left_bottom);
}

void vglui_interface::set_drawing_disabled(bool value)
{
    drawing_disabled_ = value;
    for (container* c : containers_)
        c->set_alpha(0.0f);
    for (container* c : message_boxes_)
        c->set_alpha(0.0f);
}

// --- Projection -------------------------------------------------------------------------------------------

void vglui_interface::set_projection(int32_t width, int32_t height, bool with_zoom)
{
    // The batch takes the projection when it starts a run: what is pending is drawn under the old one.
    draw_batch::instance().flush();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glTranslated(width / 2, height / 2, 0);
    if (with_zoom) {
        glScaled(zoom_, zoom_, 1);
        glScaled(scale_, scale_, 1);
        glTranslated(-(width / 2), -(height / 2), 0);
        glTranslated(scale_offset_.x, scale_offset_.y, 0);
        glTranslated(pan_.x, pan_.y, 0);
    } else {
        glScaled(scale_, scale_, 1);
        glTranslated(-(width / 2), -(height / 2), 0);
        glTranslated(scale_offset_.x, scale_offset_.y, 0);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void vglui_interface::pop_projection()
{
    draw_batch::instance().flush();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// --- Draw pass --------------------------------------------------------------------------------------------

void vglui_interface::draw_layer(int32_t layer)
{
    // A container may remove itself while drawing: the walk uses a copy and skips the ones gone.
    const std::vector<container*> list = containers_;
    for (container* c : list) {
        if (c->layer() != layer || std::find(containers_.begin(), containers_.end(), c) == containers_.end())
            continue;
        // Plain containers and widgets are drawn by the toolkit's own container drawing, which keeps the
        // batch in order; any other top-level container draws with it emptied.
        draw_batch& batch = draw_batch::instance();
        const bool friendly = draw_batch::is_friendly(*c);
        if (!friendly)
            batch.flush();
        batch.set_friendly(friendly);
        c->draw(c->position(), 1.0f);
        batch.set_friendly(false);
    }
}

void vglui_interface::update_input_lock_status()
{
    const bool locked = gl::gl_window_manager::exists() && gl::gl_window_manager::instance()->is_input_locked();
    if (!status_bar_) {
        input_lock_shown_ = false;
        return;
    }
    item* middle = status_bar_->section(1);
    if (!middle)
        return;
    if (locked && !input_lock_shown_) {
        text_before_lock_ = middle->label();
        status_bar_->set_middle_text(input_locked_text);
        input_lock_shown_ = true;
    } else if (locked && middle->label() != input_locked_text) {
        // The application wrote its own text meanwhile: keep it for later, show the notice again.
        text_before_lock_ = middle->label();
        status_bar_->set_middle_text(input_locked_text);
    } else if (!locked && input_lock_shown_) {
        status_bar_->set_middle_text(text_before_lock_);
        input_lock_shown_ = false;
    }
}

void vglui_interface::draw_tooltip()
{
    using vglui_interface_draw_detail::tooltip_content;
    static tooltip_content content;
    if (!tooltip_) {
        tooltip_ = new widget(" ", invalid_id, false, false, true);
        tooltip_->set_margin(0);
        auto* body = new custom_item("tooltip label", invalid_id);
        body->set_draw_callback(
            [this](int32_t, const std::string&, int32_t x, int32_t y, int32_t, int32_t h, float alpha) {
                int32_t text_x = x + 2;
                if (content.picture.is_valid()) {
                    set_color({1, 1, 1, 1}, 0, alpha, 1.0f, false);
                    content.picture.draw(float(x), float(y), float(content.picture.width()),
                                         float(content.picture.height()));
                    text_x += content.picture.width();
                }
                draw_text(content.image, text_x, y + h - 3, content.text, alpha, default_font_, true);
            });
        tooltip_->insert_item(body);
        tooltip_time_ = double(now_ms());
    }
    const double now = double(now_ms());
    if (!tooltip_forced_ && now - tooltip_time_ < tooltip_delay_ms) {
        tooltip_->set_visible_in_place(false);
    } else if (!tooltip_forced_ && tooltip_evaluated_) {
        if (mouse_state_ != mouse_state::hover)
            tooltip_->set_visible_in_place(false);
    } else {
        item* under = get_item_at(item_filter{}, false);
        // Items carry a tooltip text; a tooltip picture has no source among them, so none is shown.
        content.text = under ? under->tooltip() : std::string();
        content.picture = gl::texture_rectangle(true);
        if (!content.text.empty()) {
            font::font_manager* fonts = font::font_manager::instance();
            const int32_t text_w = fonts->get_text_width(content.text, default_font_);
            const int32_t text_h = fonts->get_font_height(default_font_);
            const int32_t pic_w = content.picture.is_valid() ? content.picture.width() : 0;
            const int32_t pic_h = content.picture.is_valid() ? content.picture.height() : 0;
            const point extent{text_w + pic_w + 6, std::max(text_h, pic_h) + 4};
            item* body = tooltip_->item_at(0);
            if (body)
                body->set_size(extent);
            tooltip_->set_size(extent);
            point at = mouse_.position + point{0, 20};
            if (at.x + extent.x > width_)
                at.x = width_ - extent.x;
            if (at.y + extent.y > height_)
                at.y = height_ - extent.y;
            tooltip_->set_position(at);
            tooltip_->set_visible_in_place(true);
            tooltip_->set_alpha(1.0f);
        } else {
            tooltip_->set_visible_in_place(false);
        }
        tooltip_evaluated_ = true;
        if (!tooltip_forced_ && mouse_state_ != mouse_state::hover)
            tooltip_->set_visible_in_place(false);
    }
    if (tooltip_->visible_flag())
        tooltip_->draw(tooltip_->position(), 1.0f);
}

void vglui_interface::draw()
{
    namespace d = vglui_interface_draw_detail;
    gl::debug_group_scope group("vglui_interface::draw()");
    ++frame_count_;

    // Queued events are delivered before anything is drawn, never dropped.
    process_pending_events();
    update_input_lock_status();

    load_ui_program();
    if (drawing_disabled_)
        return;

    gl::engine* engine = gl::engine::instance();
    engine->set_lighting(false);
    if (!d::last_multisample)
        d::last_multisample = multisample_;
    if (multisample_ && (!*d::last_multisample || d::reapply_ui_state))
        engine->set_multisample(true);
    else if (!multisample_ && (*d::last_multisample || d::reapply_ui_state))
        engine->set_multisample(false);
    d::last_multisample = multisample_;

    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_blend_src(gl::graphic_state::blend_src);
    gl::state_keeper keep_blend_dst(gl::graphic_state::blend_dst);
    engine->set_depth_test(false);
    engine->set_blend(true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ui_program_.bind();
    set_color(2, 1.0f, 1.0f, false);

    const float remembered = global_brightness_;
    if (ui_program_.is_loaded()) {
        d::last_parameters = {};
        draw_batch::instance().begin(
            [this](const draw_batch::colour_state& state) {
                vglui_interface_draw_detail::apply_ui_colour(ui_program_, state.colour, state.mode, state.alpha,
                                                             state.brightness, state.ignore_global_brightness, false);
            },
            std::max(remembered, 1.0f), d::loaded_colour_brightness);
    }
    auto pass_brightness = [this](float value) {
        draw_batch::instance().set_global_brightness(value);
        if (ui_program_.is_loaded())
            ui_program_.set_parameter1f(vglui_interface_draw_detail::parameter_global_brightness, value);
    };
    if (modal_) {
        if (dim_ < 0.7f)
            dim_ += 0.1f;
        pass_brightness((1.0f - dim_) * std::max(remembered, 1.0f));
    } else if (dim_ > 0.0f) {
        dim_ -= 0.1f;
        pass_brightness((1.0f - std::max(dim_, 0.0f)) * std::max(remembered, 1.0f));
    }

    gl::buffer_deletion_list::instance().flush();

    set_projection(width_, height_, true);
    {
        gl::debug_group_scope layer_group("vglui_interface::draw() - background containers");
        draw_layer(layer_background);
    }
    {
        gl::debug_group_scope layer_group("vglui_interface::draw() - normal containers");
        draw_layer(layer_normal);
    }
    {
        gl::debug_group_scope layer_group("vglui_interface::draw() - foreground containers");
        draw_layer(layer_foreground);
    }

    auto closed = [](const container* box) { return !box->visible_flag() && box->alpha() <= 0.0f; };
    for (size_t i = 0; i < message_boxes_.size();) {
        if (modal_ && i + 1 == message_boxes_.size())
            break;
        container* box = message_boxes_[i];
        if (closed(box)) {
            message_boxes_.erase(message_boxes_.begin() + std::ptrdiff_t(i));
            message_box_modal_.erase(box);
            delete box;
            continue;
        }
        box->draw(box->position(), 1.0f);
        ++i;
    }

    pass_brightness(std::max(remembered, 1.0f));

    if (modal_) {
        container* top = message_boxes_.empty() ? nullptr : message_boxes_.back();
        if (top && closed(top)) {
            message_boxes_.pop_back();
            message_box_modal_.erase(top);
            delete top;
            if (message_boxes_.empty()) {
                modal_ = false;
            } else {
                container* next = message_boxes_.back();
                modal_ = message_box_modal_[next];
                if (focused_item_ != next) {
                    item* old = focused_item_;
                    focused_item_ = next;
                    if (old)
                        old->focus_lost(next);
                    next->focus_gained(next);
                }
            }
        } else if (top) {
            top->draw(top->position(), 1.0f);
        } else {
            modal_ = false;
        }
    }

    if (pop_up_ && pop_up_->is_zoomable())
        pop_up_->draw(pop_up_->position(), 1.0f);

    draw_tooltip();

    if (dragging_) {
        const gl::texture_rectangle* picture = skin_texture(drag_.picture_style, drop_accepted_ ? 3 : 1);
        if (picture && picture->is_valid()) {
            gl::texture_rectangle copy = *picture;
            set_color({1, 1, 1, 1}, 0, 1.0f, 1.0f, false);
            copy.draw(float(mouse_.position.x - copy.width() - 4), float(mouse_.position.y), float(copy.width()),
                      float(copy.height()));
        }
    }

    if (menu_bar_ || status_bar_ || pop_up_) {
        pop_projection();
        set_projection(width_, height_, false);
        if (menu_bar_)
            menu_bar_->draw(menu_bar_->position(), 1.0f);
        if (pop_up_ && !pop_up_->is_zoomable())
            pop_up_->draw(pop_up_->position(), 1.0f);
        if (status_bar_)
            status_bar_->draw(status_bar_->position(), 1.0f);
    }

    draw_batch::instance().end();
    ui_program_.disable();
    pop_projection();
    if (global_brightness_ < 1.0f) {
        // Brightness below 1 darkens the whole interface with a black veil over the whole surface.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width_, height_, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f - std::max(global_brightness_, 0.0f));
        engine->draw_filled_rectangle(0.0f, 0.0f, float(width_), float(height_));
        pop_projection();
    }
    d::reapply_ui_state = false;
}

} // namespace vesk::vglui
