#include "vesk/gl/ui/vglui/auto_parameter_visitor_handler.h"

#include "vesk/core/assert.h"
#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_callback.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_fill.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_update.h"
#include "vesk/gl/ui/vglui/color_picker.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <charconv>

namespace vesk::vglui::auto_parameter_handler {

namespace auto_parameter_handler_detail {

// Opens the interface's shared colour window.
void open_shared_color_picker(const std::string& title, const rgba& colour, int32_t id, const std::string& string_id)
{
    vglui_interface::instance()->show_color_picker(title, colour, id, string_id);
}

} // namespace auto_parameter_handler_detail

std::unique_ptr<widget> fill_editor(auto_parameter* parameter, int32_t base_id, int32_t width)
{
    if (!parameter)
        return nullptr;
    auto_parameter_fill_vglui_visitor visitor(base_id, width);
    parameter->accept(visitor);
    std::unique_ptr<widget> group = visitor.take_result();
    // Folding leaves only the title bar; a group without one would vanish with no way to open it again.
    if (group && group->bar_visible()) {
        if (parameter->is_expandable)
            group->restore();
        else
            group->minimize();
    }
    return group;
}

void update_editor(auto_parameter* parameter, int32_t index, container* editor, int32_t id_offset,
                   const std::string& string_id)
{
    if (!parameter || !editor)
        return;
    auto_parameter_update_vglui_visitor visitor(index, editor, id_offset, string_id);
    parameter->accept(visitor);
    const int32_t id = index + id_offset;
    item* control = string_id.empty() ? editor->get_item(id, type_any) : editor->get_item(id, string_id, type_any);
    if (!control)
        return;
    control->set_enabled(parameter->is_enabled);
    if (control->kind() == 2)
        static_cast<container*>(control)->set_children_enabled(parameter->is_enabled);
    control->set_visible(parameter->is_visible);
}

void apply_event(auto_parameter* parameter, int32_t index, const event& value)
{
    if (!parameter)
        return;
    auto_parameter_vglui_callback_visitor visitor(index, value);
    parameter->accept(visitor);
}

color_picker_presenter& color_picker_hook()
{
    static color_picker_presenter presenter = auto_parameter_handler_detail::open_shared_color_picker;
    return presenter;
}

void show_color_picker(const std::string& title, const rgba& colour, int32_t id, const std::string& string_id)
{
    if (const color_picker_presenter& presenter = color_picker_hook())
        presenter(title, colour, id, string_id);
}

void set_text_filter(label& target, const std::string& expression)
{
    target.set_validation_pattern(expression);
    target.set_text_mode(text_pattern);
    const std::string current = target.text();
    target.set_text(current);
}

bool parse_int(const std::string& text, int32_t& value)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    const size_t end = text.find_last_not_of(" \t\r\n") + 1;
    if (text[begin] == '+' && begin + 1 < end && text[begin + 1] != '-')
        ++begin;
    int32_t parsed = 0;
    const auto result = std::from_chars(text.data() + begin, text.data() + end, parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + end)
        return false;
    value = parsed;
    return true;
}

} // namespace vesk::vglui::auto_parameter_handler
