#include "products/sorvel/app/mouse_input.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/ui_options.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/mouse_data_xml.h"
#include "vesk/timing/clock/clocks.h"

#include <sstream>

namespace sorvel {

namespace mouse_input_detail {

namespace gl = vesk::gl;
constexpr const char* module = "sorvel.mouse";

bool in_block(int32_t id, int32_t first, int32_t last)
{
    return id >= first && id <= last;
}

std::string record_text(const vesk::vglui::mouse_data& record)
{
    std::ostringstream text;
    vesk::vglui::write_mouse_data(text, record);
    return text.str();
}

} // namespace mouse_input_detail

mouse_call translate_mouse_message(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam,
                                   int32_t window_left, int32_t window_top)
{
    namespace gl = vesk::gl;
    mouse_call call;
    call.x = gl::get_x_lparam(lparam);
    call.y = gl::get_y_lparam(lparam);
    call.what = mouse_call::kind::dispatch;
    switch (message) {
    case gl::wm_lbuttondown: call.button = 0, call.state = 0; break;
    case gl::wm_lbuttonup: call.button = 0, call.state = 1; break;
    case gl::wm_lbuttondblclk: call.button = 0, call.state = 4; break;
    case gl::wm_mbuttondown: call.button = 1, call.state = 0; break;
    case gl::wm_mbuttonup: call.button = 1, call.state = 1; break;
    case gl::wm_rbuttondown: call.button = 2, call.state = 0; break;
    case gl::wm_rbuttonup: call.button = 2, call.state = 1; break;
    case gl::wm_mousewheel:
        call.x -= window_left;
        call.y -= window_top;
        call.button = 1;
        call.state = gl::get_wheel_delta(wparam) > 0 ? 5 : 6;
        break;
    case gl::wm_mousemove:
        if (wparam & (gl::mk_lbutton | gl::mk_mbutton | gl::mk_rbutton)) {
            call.button = -1;
            call.state = -1;
        } else {
            call.what = mouse_call::kind::move;
        }
        break;
    default: call.what = mouse_call::kind::none; break;
    }
    return call;
}

void redirect_mouse_data(vesk::vglui::mouse_data& record, int32_t canvas_layout,
                         const std::function<int32_t(int32_t index)>& media_type_of)
{
    bool redirect = false;
    if (record.mouse_item_id == mouse_items::canvas_view) {
        if (canvas_layout == ui_options::canvas_3d) {
            redirect = true;
        } else if (canvas_layout == ui_options::canvas_split) {
            record.mouse_x -= record.mouse_width / 2;
            record.mouse_width /= 2;
            redirect = true;
        }
    } else if (record.mouse_item_id == mouse_items::show_media_list) {
        // A text that is not a number reads as 0, as the show's lists count from there.
        int32_t index = 0;
        try {
            index = std::stoi(record.mouse_string_id);
        } catch (const std::exception&) {
            index = 0;
        }
        redirect = media_type_of && media_type_of(index) == 2;
    }
    if (redirect) {
        record.mouse_item_id = mouse_items::scene_view;
        record.mouse_ctrl_down = true;
    }
}

void mouse_data_dispatch::dispatch(const vesk::vglui::mouse_data& record)
{
    using namespace mouse_input_detail;
    const int32_t id = record.mouse_item_id;
    if (in_block(id, mouse_items::show_first, mouse_items::show_last)) {
        if (!show_) {
            unhandled("show's controllers", record);
            return;
        }
        const bool accepted = show_(record);
        if (id == mouse_items::show_relayed_item) {
            if (senders_.mouse)
                senders_.mouse(record_text(record));
            return;
        }
        const bool left_release = record.mouse_state == 1 && record.mouse_button == 0;
        const bool list_double_click =
            in_block(id, mouse_items::show_double_click_first, mouse_items::show_double_click_last) &&
            record.mouse_state == 4 && record.mouse_button == 0;
        if (accepted && (left_release || list_double_click) && senders_.show)
            senders_.show();
        return;
    }
    if (in_block(id, mouse_items::scene_editor_first, mouse_items::scene_editor_last)) {
        // (The scene transforms go to the remote clients from the scene editor's handler once it exists.)
        if (!scene_editor_)
            unhandled("scene editor", record);
        else
            scene_editor_(record);
        return;
    }
    if (in_block(id, mouse_items::io_panels_first, mouse_items::io_panels_last)) {
        if (!io_panels_) {
            unhandled("I/O manager", record);
            return;
        }
        io_panels_(record);
        if (senders_.mouse)
            senders_.mouse(record_text(record));
    }
}

void mouse_data_dispatch::unhandled(const char* owner, const vesk::vglui::mouse_data& record)
{
    ++unhandled_count_;
    ++unhandled_since_log_;
    const uint64_t now = clock_ ? clock_() : vesk::timing::get_milliseconds64();
    if (unhandled_logged_ && now - last_unhandled_log_ms_ < unhandled_log_period_ms)
        return;
    std::ostringstream text;
    text << "Mouse record on item " << record.mouse_item_id << " (state " << record.mouse_state << ", button "
         << record.mouse_button << ") is unhandled: the " << owner << " does not exist in this version";
    if (unhandled_since_log_ > 1)
        text << " (" << unhandled_since_log_ << " since the last report)";
    vesk::log_info << vesk::log_module(mouse_input_detail::module) << text.str() << "." << vesk::log_end();
    unhandled_logged_ = true;
    last_unhandled_log_ms_ = now;
    unhandled_since_log_ = 0;
}

// --- The model's mouse-data dispatch --------------------------------------------------------------------------

void sorvel_model::on_mouse_data(const vesk::vglui::mouse_data& record)
{
    if (!mouse_dispatch_wired_) {
        mouse_dispatch_wired_ = true;
        mouse_data_dispatch::senders senders;
        senders.mouse = [this](const std::string& text) { broadcast_mouse(text); };
        senders.show = [this] { broadcast_show(); };
        mouse_dispatch_.set_senders(std::move(senders));
    }
    mouse_dispatch_.dispatch(record);
}

} // namespace sorvel
