#include "vesk/gl/splines/panel/curve_editor_panel_item.h"

#include "vesk/gl/ui/vglui/vglui_interface.h"

namespace vesk::gl::splines {

curve_editor_panel_item::curve_editor_panel_item(const std::string& name, int32_t id,
                                                 std::shared_ptr<curve_editor_panel_link> link)
    : vglui::item(name, id), model_(name, id), link_(std::move(link))
{
    model_.set_event_sink([this](const curve_editor_event& value) { forward(value); });
    const vglui::point extent = size();
    model_.set_size(extent.x, extent.y);
}

curve_editor_panel_item::~curve_editor_panel_item()
{
    if (link_ && link_->owner && link_->owner->widget() == &model_)
        link_->owner->attach_widget(nullptr);
}

void curve_editor_panel_item::set_size(int32_t width, int32_t height)
{
    vglui::item::set_size(width, height);
    const vglui::point extent = size();
    model_.set_size(extent.x, extent.y);
}

void curve_editor_panel_item::on_draw(vglui::point origin, float alpha)
{
    const vglui::point extent = size();
    model_.set_size(extent.x, extent.y);
    model_.set_global_position(origin.x, origin.y);
    // The editor draws with plain vertex colours: the UI program stays out of its way.
    auto* ui = dynamic_cast<vglui::vglui_interface*>(&vglui::host());
    const bool program_on = ui && ui->ui_program_loaded();
    if (program_on)
        ui->ui_program().disable();
    model_.on_draw(origin.x, origin.y, alpha);
    if (program_on)
        ui->ui_program().bind();
}

bool curve_editor_panel_item::mouse_event(const vglui::mouse_event& mouse)
{
    curve_editor_mouse_event record;
    record.press_x = mouse.press_position.x;
    record.press_y = mouse.press_position.y;
    record.current_x = mouse.position.x;
    record.current_y = mouse.position.y;
    record.local_x = mouse.local_position.x;
    record.local_y = mouse.local_position.y;
    // The same numbers on both sides.
    record.action = static_cast<curve_editor_mouse_action>(vglui::to_code(mouse.state));
    record.button = static_cast<curve_editor_mouse_button>(vglui::to_code(mouse.button));
    record.ctrl = mouse.ctrl;
    record.alt = mouse.alt;
    record.shift = mouse.shift;
    return model_.mouse_event(record);
}

void curve_editor_panel_item::mouse_enter(vglui::point local)
{
    vglui::item::mouse_enter(local);
    model_.mouse_enter();
}

void curve_editor_panel_item::mouse_leave()
{
    vglui::item::mouse_leave();
    model_.mouse_leave();
}

void curve_editor_panel_item::forward(const curve_editor_event& value)
{
    vglui::event raised;
    raised.type = value.type;
    raised.event_type = value.event_type;
    raised.id = id();
    raised.string_id = value.string_id.empty() ? string_id() : value.string_id;
    raised.i_value = value.i_value;
    raised.value_type = vglui::value_integer;
    raised.d_value = value.i_value;
    raised.s_value = value.s_value;
    raised.b_value = value.b_value;
    raised.a_data = value.a_data;
    raised.b_data = value.b_data;
    send_event(std::move(raised));
}

} // namespace vesk::gl::splines
