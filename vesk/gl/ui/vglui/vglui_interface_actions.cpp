// Event delivery (item callbacks, the application's handler, deferred events), undo of UI actions and the
// value queries by item id.

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/undo_action.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <exception>

namespace vesk::vglui {

namespace vglui_interface_actions_detail {

constexpr const char* action_name = "vglui_action";
constexpr const char* undo_data_tag = "vglui_event_text";

// Runs one delivery; a throwing handler is logged and the delivery of the other events goes on.
template <class F>
bool guarded_delivery(const event& value, const char* who, F&& deliver)
{
    try {
        deliver();
        return true;
    } catch (const std::exception& error) {
        log_error << log_module("gl.ui") << "vglui_interface::process_pending_events : " << who
                  << " failed on the event of id " << value.id << " (kind " << value.event_type << "): " << error.what()
                  << "; the event was dropped and the UI goes on" << log_end();
    } catch (...) {
        log_error << log_module("gl.ui") << "vglui_interface::process_pending_events : " << who
                  << " failed on the event of id " << value.id << " (kind " << value.event_type
                  << "); the event was dropped and the UI goes on" << log_end();
    }
    return false;
}

} // namespace vglui_interface_actions_detail

void vglui_interface::call_handler(const event& value)
{
    using vglui_interface_actions_detail::guarded_delivery;
    const bool ok = guarded_delivery(value, "the event handler", [&]() {
        if (event_function_)
            event_function_(value);
        else if (event_callback_)
            event_callback_(value);
    });
    if (!ok)
        ++failed_deliveries_;
}

void vglui_interface::record_undo(const event& value)
{
    if (value.cue_trigger || !value.undo_event || !value.redo_event)
        return;
    undo_manager* manager = undo_manager::instance();
    if (!is_undo_enabled() || !manager->is_enable_)
        return;
    auto action = std::make_unique<undo_action>(this, vglui_interface_actions_detail::action_name, value.event_name);
    action->set_undo_data(
        xml_stream::create(vglui_interface_actions_detail::undo_data_tag, to_text(*value.undo_event)));
    action->set_redo_data(
        xml_stream::create(vglui_interface_actions_detail::undo_data_tag, to_text(*value.redo_event)));
    manager->push_action(std::move(action));
}

void vglui_interface::send_event(event value)
{
    if (value.id == invalid_id)
        return;
    if (value.event_type == event_maximize_request) {
        for (container* c : containers_)
            if (c->id() == value.id) {
                dock(c, 0);
                break;
            }
    }
    call_handler(value);
    record_undo(value);
}

void vglui_interface::process_pending_events()
{
    using vglui_interface_actions_detail::guarded_delivery;
    forgotten_.clear();

    // Item callbacks first, each followed by what it queued meanwhile. An entry whose owner went away during
    // the delivery is dropped (forget_item also removes queued entries of items destroyed earlier).
    std::vector<internal_event> callbacks;
    callbacks.swap(internal_events_);
    for (internal_event& entry : callbacks) {
        if (entry.owner && forgotten(entry.owner))
            continue;
        if (entry.callback &&
            !guarded_delivery(entry.value, "an item callback", [&]() { entry.callback(entry.value); }))
            ++failed_deliveries_;
        std::vector<internal_event> raised;
        raised.swap(internal_events_);
        for (internal_event& inner : raised) {
            if (inner.owner && forgotten(inner.owner))
                continue;
            if (inner.callback &&
                !guarded_delivery(inner.value, "an item callback", [&]() { inner.callback(inner.value); }))
                ++failed_deliveries_;
        }
    }

    bool restore_due = false;
    if (!deferred_events_.empty() && !is_fullscreen_left()) {
        for (event& deferred : deferred_events_)
            pending_events_.push_back(std::move(deferred));
        deferred_events_.clear();
        restore_due = true;
    }

    std::vector<event> pending;
    pending.swap(pending_events_);
    for (const event& value : pending) {
        send_event(value);
        std::vector<event> raised;
        raised.swap(pending_events_);
        for (const event& inner : raised)
            send_event(inner);
    }

    if (restore_due)
        restore_fullscreen();
}

void vglui_interface::apply_event(event value)
{
    VESK_ASSERT(value.id != invalid_id, "e.id != ::vesk::vglui::invalid_id");
    for (item* it : find_items(value.id, 0)) {
        if (it->string_id() != value.string_id)
            continue;
        it->process_event(value);
    }
    record_undo(value);
}

container* vglui_interface::top_container_of(item* it)
{
    if (!it)
        return nullptr;
    item* top = it;
    while (top->get_parent())
        top = top->get_parent();
    return top->kind() == 2 ? static_cast<container*>(top) : nullptr;
}

std::unique_ptr<undo_action> vglui_interface::make_inverse_action(const undo_action& action)
{
    auto inverse =
        std::make_unique<undo_action>(this, vglui_interface_actions_detail::action_name, action.description());
    inverse->set_undo_data(action.redo_data());
    inverse->set_redo_data(action.undo_data());
    return inverse;
}

void vglui_interface::undo(const undo_action& action)
{
    if (!action.undo_data()) {
        log_warning << log_module("gl.ui") << "vglui_interface::undo : the action holds no event; nothing undone"
                    << log_end();
        return;
    }
    event stored;
    if (!from_text(action.undo_data()->value(), stored)) {
        log_error << log_module("gl.ui") << "vglui_interface::undo : the stored event cannot be read; nothing undone"
                  << log_end();
        return;
    }
    if (item* found = get_item(stored.id, 0)) {
        container* top = top_container_of(found);
        if (top && std::find(containers_.begin(), containers_.end(), top) != containers_.end())
            set_foreground_container(top);
        else if (!top)
            VESK_ASSERT(top != nullptr, "top_container != 0");
    }
    apply_event(stored);
    send_event(stored);
}

// --- Value queries ----------------------------------------------------------------------------------------

bool vglui_interface::read_value(int32_t id, const std::string& string_id, int32_t type, event& value)
{
    const auto reader = value_readers_.find(type);
    if (reader == value_readers_.end() || !reader->second)
        return false;
    for (item* it : find_items(id, type)) {
        if (!string_id.empty() && it->string_id() != string_id)
            continue;
        if (reader->second(*it, value))
            return true;
    }
    return false;
}

namespace vglui_interface_actions_detail {

event query_event(int32_t id, const std::string& string_id)
{
    event asked;
    asked.id = id;
    asked.string_id = string_id;
    return asked;
}

} // namespace vglui_interface_actions_detail

bool vglui_interface::get_slider_value(int32_t id, const std::string& string_id, double& value)
{
    event asked = vglui_interface_actions_detail::query_event(id, string_id);
    if ((value_resolver_ && value_resolver_(asked)) || read_value(id, string_id, type_slider, asked)) {
        value = asked.d_value;
        return true;
    }
    return false;
}

bool vglui_interface::get_toggle_value(int32_t id, const std::string& string_id, bool& value)
{
    event asked = vglui_interface_actions_detail::query_event(id, string_id);
    if ((value_resolver_ && value_resolver_(asked)) || read_value(id, string_id, type_toggle, asked)) {
        value = asked.b_value;
        return true;
    }
    return false;
}

bool vglui_interface::get_slider_ltc_value(int32_t id, const std::string& string_id, double& value)
{
    event asked = vglui_interface_actions_detail::query_event(id, string_id);
    if (read_value(id, string_id, type_slider_ltc, asked) || (value_resolver_ && value_resolver_(asked))) {
        value = asked.d_value;
        return true;
    }
    return false;
}

bool vglui_interface::get_slider_2d_value(int32_t id, const std::string& string_id, double& x, double& y)
{
    event asked = vglui_interface_actions_detail::query_event(id, string_id);
    if (read_value(id, string_id, type_slider_2d, asked) || (value_resolver_ && value_resolver_(asked))) {
        x = asked.a_data;
        y = asked.b_data;
        return true;
    }
    return false;
}

} // namespace vesk::vglui
