#include "vesk/gl/ui/vglui/slider_common.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"
#include "vesk/system/os_cursor_manager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vesk::vglui::slider_common {

void fill(float x, float y, float width, float height)
{
    if (width > 0 && height > 0)
        gl::engine::instance()->draw_filled_rectangle(x, y, width, height);
}

bool opens_value_editor(int32_t key, vglui::key_state key_state, bool editable)
{
    if (key_state != key_state::pressed || key != key_f2 || !editable)
        return false;
    const system::key_modifiers_state modifiers = host().key_modifiers();
    return !modifiers.ctrl && !modifiers.alt && !modifiers.shift;
}

void open_line_editor(item& owner, std::unique_ptr<pop_up_widget>& holder, const std::string& text, int32_t text_mode,
                      const event_callback& on_editor)
{
    auto* editor = new vglui::label("", invalid_id);
    editor->set_editable(true);
    editor->set_cursor(cursor_text);
    font::font_description editor_font("default_font", owner.font().size);
    editor_font.colour = {1, 1, 1, 1};
    editor->set_font(editor_font);
    editor->set_text(text);
    editor->set_auto_size(false);
    editor->set_text_mode(text_mode);
    editor->set_text(text);
    editor->set_position_policy(policy_centre);
    editor->set_callback(on_editor);

    pop_up_widget& pop_up = create_editor_pop_up(owner, holder, on_editor);
    pop_up.set_min_size(owner.width(), pop_up.min_size().y);
    const point at = owner.global_position();
    pop_up.set_position(at.x, at.y + owner.height() / 2 - editor->height() / 2);
    show_editor(owner, pop_up, editor);
}

pop_up_widget& create_editor_pop_up(item& owner, std::unique_ptr<pop_up_widget>& holder,
                                    const event_callback& on_editor)
{
    holder = std::make_unique<pop_up_widget>(&owner);
    holder->set_callback(on_editor);
    holder->set_margin(0);
    return *holder;
}

void show_editor(item& owner, pop_up_widget& pop_up, vglui::label* editor)
{
    pop_up.insert_item(editor);
    item_host& h = host();
    h.set_pop_up(&pop_up, &owner);
    h.set_focus(editor);
    editor->set_editing(true);
}

void close_editor(std::unique_ptr<pop_up_widget>& holder)
{
    if (!holder)
        return;
    item_host& h = host();
    if (h.pop_up() == holder.get())
        h.set_pop_up(nullptr, nullptr);
    holder.reset();
}

void refocus(item& owner)
{
    if (!host().focused_item())
        host().set_focus(&owner);
}

bool read_number(const std::string& text, double& value)
{
    std::istringstream in(text);
    return static_cast<bool>(in >> value) && std::isfinite(value);
}

void put_pointer_at(const item& owner, point ui)
{
    const point window = host().to_window(ui, owner.is_zoomable());
    system::cursor_manager::instance()->set_cursor_position_in_window(window.x, window.y, nullptr);
}

int32_t pointer_offset(double value, double min_value, double span, int32_t length)
{
    if (!(span > 0.0) || length <= 0 || !std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp((value - min_value) / span * double(length), 0.0, double(length)));
}

int32_t fill_pixels(double value, double min_value, double max_value, int32_t inside)
{
    const int32_t top = std::max(0, inside);
    int32_t fill = inside;
    const double span = max_value - min_value;
    if (value < max_value && span > 0.0 && std::isfinite(value))
        fill = static_cast<int32_t>(std::clamp((value - min_value) / span * double(inside), -1.0, double(top)));
    return std::clamp(fill, 0, top);
}

event value_changed_event(const item& owner)
{
    event result;
    result.id = owner.id();
    result.string_id = owner.string_id();
    result.type = owner.type();
    result.event_type = event_value_changed;
    return result;
}

void send_value(item& owner, event value, bool need_remote_update, bool b_value, const event* undo, const event* redo)
{
    value.b_value = b_value;
    value.need_remote_update = need_remote_update;
    if (undo)
        value.undo_event = std::make_unique<event>(*undo);
    if (redo)
        value.redo_event = std::make_unique<event>(*redo);
    owner.send_event(std::move(value));
}

bool open_element(std::istream& in, const char* tag)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != tag) {
        in.clear();
        in.seekg(start);
        return false;
    }
    return true;
}

void read_flag(std::istream& in, bool& flag)
{
    int value = flag ? 1 : 0;
    if (in >> value)
        flag = value != 0;
}

} // namespace vesk::vglui::slider_common
