#include "vesk/gl/ui/vglui/combo.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/draw_sink.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace combo_detail {

point picture_size(int32_t element)
{
    const gl::texture_rectangle* picture = host().skin_texture(element, 1);
    return picture ? point{picture->width(), picture->height()} : point{0, 0};
}

void read_int(std::istream& in, int32_t& value, const char* close)
{
    int32_t number = 0;
    if (in >> number)
        value = number;
    xml_text::expect_close(in, close, __FILE__, __LINE__);
}

} // namespace combo_detail

// --- The drop-down ----------------------------------------------------------------------------------------

combo::combo_drop_down::combo_drop_down() : list("", invalid_id, true, false, true)
{
    set_margin(0);
}

bool combo::combo_drop_down::focus_gained(item* target)
{
    const bool result = list::focus_gained(target);
    if (target == this)
        hover_started_ = false;
    return result;
}

bool combo::combo_drop_down::mouse_event(const vglui::mouse_event& mouse)
{
    if (container::mouse_event(mouse))
        return true;
    int32_t index = -1;
    if (item* hit = get_item_at(mouse.local_position, item_filter{})) {
        const std::vector<list_item*> rows = row_items();
        const auto found = std::find(rows.begin(), rows.end(), hit);
        if (found != rows.end())
            index = int32_t(found - rows.begin());
    }
    switch (mouse.state) {
    case mouse_state::press:
    case mouse_state::drag:
    case mouse_state::release:
        // The release of the click that opened the list lands here too (the list took the focus on the
        // press): away from the entries and before any entry was touched, it leaves the list open, so a
        // plain click opens it and a later click on an entry chooses.
        if (mouse.state == mouse_state::release && index == -1 && !hover_started_)
            return true;
        if (index != -1 || hover_started_) {
            set_selected_index(index);
            hover_started_ = true;
        }
        if (mouse.state == mouse_state::release)
            send_list_event(event_selection_changed);
        return true;
    default: return false;
    }
}

// --- The combo --------------------------------------------------------------------------------------------

combo::combo(std::string name, int32_t id) : item(std::move(name), id)
{
    style_ = style_combo;
    set_size(size_.x, combo_detail::picture_size(arrow_element_).y);
    alignment_ = {1, 0};
    // The name is the tooltip; the shown text is the selected entry's.
    tooltip_ = label_;
    label_.clear();
    display_label_.clear();
}

combo::~combo()
{
    close_drop_down();
}

void combo::register_tags()
{
    register_item_creator("<combo>", []() -> item* { return new combo("", invalid_id); });
}

combo::confirmation_hook& combo::default_confirmation_hook()
{
    static confirmation_hook hook;
    return hook;
}

void combo::insert_item(const entry& value)
{
    entries_.push_back(value);
    if (selected_index_ < 0)
        selected_index_ = 0;
}

const combo::entry* combo::get_item(int32_t index) const
{
    if (index < 0 || index >= item_count())
        return nullptr;
    return &entries_[size_t(index)];
}

void combo::remove_item(int32_t index)
{
    if (!get_item(index))
        return;
    entries_.erase(entries_.begin() + index);
    if (index == selected_index_)
        set_selected_index(-1);
    else if (index < selected_index_)
        set_selected_index(selected_index_ - 1);
}

int32_t combo::selected_index() const
{
    return get_item(selected_index_) ? selected_index_ : -1;
}

int32_t combo::get_selected_value() const
{
    const entry* selected = get_item(selected_index_);
    return selected ? selected->value : -1;
}

std::string combo::get_selected_text() const
{
    const entry* selected = get_item(selected_index_);
    return selected ? selected->text : std::string();
}

void combo::set_selected_index(int32_t index)
{
    selected_index_ = index;
    const entry* selected = get_item(index);
    set_label(selected ? selected->text : std::string());
}

bool combo::set_selected_value(int32_t value)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].value == value) {
            set_selected_index(int32_t(i));
            return true;
        }
    set_selected_index(-1);
    return false;
}

bool combo::set_selected_entry(int32_t value, const std::string& text)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].value == value && entries_[i].text == text) {
            set_selected_index(int32_t(i));
            return true;
        }
    set_selected_index(-1);
    return false;
}

bool combo::set_selected_text(const std::string& text)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].text == text) {
            set_selected_index(int32_t(i));
            return true;
        }
    set_selected_index(-1);
    return false;
}

void combo::apply_style(const int32_t& style)
{
    style_ = style;
    const point picture = combo_detail::picture_size(arrow_element_);
    if (style == style_down_arrow)
        set_size(picture);
    else if (style == style_combo)
        set_size(size_.x, picture.y);
}

void combo::step_selection(bool next)
{
    previous_index_ = selected_index_;
    int32_t index = selected_index_ + (next ? 1 : -1);
    index = std::max(index, 0);
    index = std::min(index, item_count() - 1);
    highlighted_index_ = index;
    set_selected_index(index);
}

event combo::selection_event(int32_t index) const
{
    event value;
    value.type = type_combo;
    value.id = id_;
    value.string_id = string_id_;
    value.event_type = event_selection_changed;
    const entry* chosen = get_item(index);
    value.i_value = chosen ? chosen->value : -1;
    value.s_value = chosen ? chosen->text : std::string();
    value.a_data = index;
    return value;
}

void combo::commit_selection()
{
    if (ask_confirmation_) {
        const event confirm = selection_event(selected_index_);
        const event cancel = selection_event(previous_index_);
        // Only proposed: the shown selection stays as it was until the OK answer comes back as the confirm
        // event (process_event).
        set_selected_index(previous_index_);
        confirmation_hook& hook = confirmation_hook_ ? confirmation_hook_ : default_confirmation_hook();
        if (!hook) {
            log_error << log_module("vglui") << "combo \"" << tooltip_ << "\" (id " << id_
                      << "): no confirmation box is available, the change of selection was not applied; "
                         "install a confirmation hook or clear the combo's confirmation flag"
                      << log_end();
            return;
        }
        hook(confirmation_title, confirmation_message_, confirm, cancel);
        return;
    }
    event value = selection_event(selected_index_);
    if (undoable_) {
        value.undo_event = std::make_unique<event>(selection_event(previous_index_));
        value.redo_event = std::make_unique<event>(selection_event(selected_index_));
    }
    send_event(std::move(value));
}

void combo::process_event(const event& value)
{
    if (value.id == id_ && value.event_type == event_selection_changed)
        set_selected_index(int32_t(value.a_data));
}

void combo::open_drop_down()
{
    drop_down_window_ = std::make_unique<pop_up_widget>(this);
    pop_up_widget* window = drop_down_window_.get();
    window->set_margin(0);
    window->set_accept_focus(false);
    window->set_close_on_focus_loss(false);
    window->set_callback([this](const event& value) { on_drop_down_event(value); });

    auto* drop_down = new combo_drop_down();
    window->insert_item(drop_down);
    drop_down->set_max_size(drop_down->max_size().x, drop_down_max_height_);
    for (const entry& choice : entries_) {
        auto* row = new list_item(choice.text, -1);
        row->apply_style(style_none);
        row->set_alignment(alignment_.x, alignment_.y);
        row->set_min_size(std::max(width(), 120), row->min_size().y);
        drop_down->insert_item_at(row, drop_down->row_count(), 0);
    }
    drop_down->set_selected_index(selected_index_);
    drop_down->set_background_without_bar(true);
    drop_down->set_callback([this](const event& value) { on_drop_down_event(value); });
    drop_down_ = drop_down;

    const point at = global_position();
    const int32_t list_height = drop_down->height();
    if (at.y + height() + list_height < host().surface_size().y)
        window->set_position(at.x, at.y + height());
    else
        window->set_position(at.x, at.y - list_height);
    if (item_count() > 1)
        drop_down->set_vertical_scroll(double(drop_down->current_index()) / double(item_count() - 1));
    host().set_pop_up(window, this);
    host().set_focus(drop_down);
}

void combo::close_drop_down()
{
    if (!drop_down_window_)
        return;
    if (host().pop_up() == drop_down_window_.get())
        host().set_pop_up(nullptr, nullptr);
    drop_down_ = nullptr;
    drop_down_window_.reset();
}

void combo::on_drop_down_event(const event& value)
{
    if (value.event_type == event_selection_changed) {
        if (value.i_value != -1)
            set_selected_index(value.i_value);
        close_drop_down();
        if (!host().focused_item())
            host().set_focus(this);
        commit_selection();
    } else if (value.event_type == event_hide) {
        close_drop_down();
    }
}

bool combo::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.state == mouse_state::wheel_forward || mouse.state == mouse_state::wheel_backward) {
        if (!accept_scroll_event_)
            return false;
        step_selection(mouse.state == mouse_state::wheel_backward);
        commit_selection();
        return true;
    }
    if (mouse.button != mouse_button::left)
        return false;
    switch (mouse.state) {
    case mouse_state::press:
        if (drop_down_window_)
            close_drop_down();
        else
            open_drop_down();
        highlighted_index_ = previous_index_ = selected_index_;
        return true;
    case mouse_state::release:
    case mouse_state::drag: return true;
    default: return false;
    }
}

bool combo::key_event(int32_t key, vglui::key_state key_state)
{
    const bool handled = item::key_event(key, key_state);
    if (key_state != key_state::pressed || style_ != style_combo || (key != key_up && key != key_down))
        return handled;
    step_selection(key == key_down);
    commit_selection();
    return true;
}

void combo::invalidate_cache(point origin, float)
{
    geometry_cache_.clear();
    const int32_t x = origin.x;
    const int32_t y = origin.y;
    const int32_t w = width();
    const int32_t h = height();
    frame_ = {{x, y},         {x, y + h},         {x + w, y},         {x + w, y + h},
              {x + 1, y + 1}, {x + 1, y + h - 1}, {x + w - 1, y + 1}, {x + w - 1, y + h - 1}};
}

void combo::on_draw(point origin, float alpha)
{
    gl::engine* engine = gl::engine::instance();
    engine->push_debug_group("combo::on_draw()");
    item_host& h = host();
    invalidate_cache(origin, alpha);
    const float intensity = mouse_over_ ? 2.0f : 0.7f;
    const auto strip = [this](size_t first) {
        if (gl::draw_sink* sink = gl::draw_sink::current()) {
            float xyst[16] = {};
            for (size_t i = 0; i < 4; ++i) {
                xyst[4 * i] = float(frame_[first + i].x);
                xyst[4 * i + 1] = float(frame_[first + i].y);
            }
            if (sink->take_strip(0, xyst, 4))
                return;
        }
        glBegin(GL_TRIANGLE_STRIP);
        for (size_t i = first; i < first + 4; ++i)
            glVertex2f(float(frame_[i].x), float(frame_[i].y));
        glEnd();
    };
    const rgba interface_colour = h.color_factors(0);
    h.set_color(interface_colour, 3, alpha, intensity);
    strip(0);
    if (auto_color_)
        h.set_color(interface_colour, 3, alpha, 0.35f);
    else
        h.set_color(foreground_color_, 4, alpha, 1.0f);
    strip(4);
    const gl::texture_rectangle* picture = h.skin_texture(arrow_element_, 1);
    if (picture && picture->is_valid()) {
        gl::texture_rectangle arrow = *picture;
        if (arrow_element_ == style_down_arrow) {
            h.set_color({1, 1, 1, 1}, 5, alpha, intensity);
            arrow.draw(float(origin.x + width() - arrow.width()), float(origin.y + height() / 2 - arrow.height() / 2),
                       float(arrow.width()), float(arrow.height()));
        } else {
            h.set_color({1, 1, 1, 1}, 1, 1.0f, 1.0f);
            arrow.draw(float(origin.x), float(origin.y), float(width()), float(height()));
        }
    }
    if (style_ == style_combo && get_item(selected_index_) && arrow_element_ == style_down_arrow) {
        const int32_t w = width();
        const int32_t hh = height();
        int32_t dx = 4;
        if (alignment_.x == 0)
            dx = w / 2 - label_size_.x / 2;
        else if (alignment_.x == 2)
            dx = w - label_size_.x - 4;
        int32_t dy = font_height() / 2 + hh / 2;
        if (alignment_.y == 1)
            dy = hh - label_size_.y - 4;
        else if (alignment_.y == 2)
            dy = 4;
        h.draw_text(label_image_, origin.x + dx, origin.y + dy, display_label_, alpha, font_, zoomable_);
    }
    engine->pop_debug_group();
}

std::ostream& combo::save(std::ostream& out) const
{
    out << "<combo>\n<combo_item> ";
    item::save(out);
    out << " </combo_item> ";
    for (const entry& choice : entries_)
        out << "<ci> <name>\n" << choice.text << "\n</name>\n<id> " << choice.value << " </id> </ci> ";
    out << "<selected> " << selected_index_ << " </selected> <highlighted> " << highlighted_index_
        << " </highlighted> </combo>\n";
    return out;
}

std::istream& combo::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<combo>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    entries_.clear();
    while (in >> token && token != "</combo>") {
        if (token == "<combo_item>") {
            item::load(in);
            xml_text::expect_close(in, "</combo_item>", __FILE__, __LINE__);
        } else if (token == "<ci>") {
            entry choice;
            in >> token; // "<name>"
            std::string line;
            while (std::getline(in, line) && line.empty()) {
            }
            if (line != "</name>") {
                choice.text = line;
                in >> token;
                xml_text::check_close(token, "</name>", __FILE__, __LINE__);
            }
            in >> token; // "<id>"
            combo_detail::read_int(in, choice.value, "</id>");
            xml_text::expect_close(in, "</ci>", __FILE__, __LINE__);
            entries_.push_back(choice);
        } else if (token == "<selected>") {
            combo_detail::read_int(in, selected_index_, "</selected>");
        } else if (token == "<highlighted>") {
            combo_detail::read_int(in, highlighted_index_, "</highlighted>");
        }
    }
    if (in)
        xml_text::check_close(token, "</combo>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::vglui
