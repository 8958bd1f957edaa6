#include "products/sorvel/app/views.h"

#include "products/sorvel/app/projector_view.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_dialog.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/sorvel_data.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/system/os_display_layout.h"
#include "vesk/system/os_window_system.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace sorvel {

namespace views_detail {

// The projector width codes of three outputs ("1280x768 T", "1280x1024 T", "1024x768 T") stand for the
// width of one of the three.
int triple_head_width(int projector_width)
{
    if (projector_width == 12803)
        return 1280;
    if (projector_width == 10243)
        return 1024;
    return projector_width;
}

// A display as one rectangle: the sum of its tiles' widths, the height and position of its last tile.
struct display_box {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

display_box box_of(const vesk::system::display_layout& display)
{
    display_box box;
    for (const vesk::system::display_part& part : display.parts)
        box.width += part.width;
    if (!display.parts.empty()) {
        box.height = display.parts.back().height;
        box.x = display.parts.back().x;
        box.y = display.parts.back().y;
    }
    return box;
}

bool controller_present(sorvel_controller* controller)
{
    return vesk::assert_check(controller != nullptr, "sorvel_controller_ != 0", __FILE__, __LINE__, nullptr);
}

} // namespace views_detail

using namespace views_detail;

views::views()
{
    view_.set_local_data_source([this] { return local_data(); });
}

views::~views()
{
    const uint64_t start_ms = vesk::timing::get_milliseconds64();
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_threaded_draw(false);
    delete_projector_views();
    for (auto& dialog : sorvel_dialog_list_)
        dialog.reset();
    sorvel_dialog_list_.clear();
    offscreen_window_.reset();
    dummy_window_.reset();
    const uint64_t elapsed_ms = vesk::timing::get_milliseconds64() - start_ms;
    std::cout << "~views()"
              << " duration : " << double(elapsed_ms) / 1000.0 << " sec" << std::endl;
}

sorvel_data* views::local_data()
{
    if (!vesk::assert_check(sorvel_model_ != nullptr, "sorvel_model_ != 0", __FILE__, __LINE__, nullptr))
        return nullptr;
    return &sorvel_model_->local_data();
}

dialog_frame_state views::frame_state()
{
    dialog_frame_state state;
    if (sorvel_model_ == nullptr)
        return state;
    // The model's GL sync options; the show clock that counts the swap group's frames joins once the model
    // holds one.
    const sorvel_model::display_options options = sorvel_model_->get_display_options();
    state.gl_threaded = options.gl_threaded;
    state.alt_tab_fix = options.alt_tab_fix;
    state.gsync_time = options.gsync_time;
    state.gsync_flash = options.gsync_flash;
    state.interface_lock_mode = sorvel_model_->interface_lock_mode();
    const sorvel_data& data = sorvel_model_->local_data();
    state.canvas_beside_outputs = !data.auto_window_creation && data.ui_options.draw_canvas_view;
    // While the show's picture moves the dialogs draw every frame.
    state.picture_changing = sorvel_model_->show_picture_changing();
    return state;
}

void views::set_model(sorvel_model* model)
{
    sorvel_model_ = model;
    view_.set_model(model);
}

void views::set_controller(sorvel_controller* controller)
{
    sorvel_controller_ = controller;
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_controller(controller);
}

void views::set_vsync(bool vsync)
{
    vsync_ = vsync;
    for (auto& dialog : sorvel_dialog_list_) {
        vesk::gl::gl_context* context = dialog->get_context();
        if (dialog->is_threaded_draw() || !context->make_current())
            continue;
        if (context->get_vsync() != vsync)
            context->set_vsync(vsync);
    }
}

std::unique_ptr<sorvel_dialog> views::make_dialog(int index)
{
    return std::make_unique<sorvel_dialog>(nullptr, nullptr, sorvel_controller_, index, render_settings_);
}

void views::delete_dialogs_from(size_t first)
{
    while (sorvel_dialog_list_.size() > first) {
        sorvel_dialog_list_.back()->set_threaded_draw(false);
        sorvel_dialog_list_.pop_back();
    }
}

void views::init(bool auto_window_creation)
{
    if (sorvel_model_ != nullptr)
        view_.set_model(sorvel_model_);
    if (const sorvel_data* data = local_data())
        view_.set_ui_size(data->ui_options.controller_resolution_x, data->ui_options.controller_resolution_y);
    create_projector_views(auto_window_creation);
    create_dialogs(auto_window_creation);
    set_dialog_layout(auto_window_creation);
}

void views::create_projector_views(bool per_display)
{
    const std::vector<vesk::system::display_layout> displays =
        per_display ? vesk::system::get_display_descriptions() : std::vector<vesk::system::display_layout>();
    if (displays.empty()) {
        create_default_projector_views();
        return;
    }
    const sorvel_data* data = local_data();
    const bool canvas = data == nullptr || data->ui_options.draw_canvas_view;
    projector_view_list_.clear();
    int k = 0;
    for (size_t d = 0; d < displays.size(); ++d) {
        std::vector<int> indices;
        int width = 0;
        for (size_t t = 0; t < displays[d].parts.size(); ++t) {
            if (d == 0 && t == 0 && canvas)
                continue; // the UI fills the first tile of the first display
            indices.push_back(k++);
            width += displays[d].parts[t].width;
        }
        auto view = std::make_unique<projector_view>(indices);
        view->width = width;
        view->height = displays[d].parts.empty() ? 0 : displays[d].parts.back().height;
        view->sorvel_model_ = sorvel_model_;
        view->sorvel_controller_ = sorvel_controller_;
        view->set_local_data_source([this] { return local_data(); });
        projector_view_list_.push_back(std::move(view));
    }
}

void views::create_default_projector_views()
{
    projector_view_list_.clear();
    const sorvel_data* data = local_data();
    if (data == nullptr)
        return;
    const int n = data->output_count();
    const bool canvas = data->ui_options.draw_canvas_view;
    const int pw =
        n == 3 ? triple_head_width(data->ui_options.projector_resolution_x) : data->ui_options.projector_resolution_x;
    const int ph = data->ui_options.projector_resolution_y;
    auto add = [&](std::vector<int> indices, int width) {
        auto view = std::make_unique<projector_view>(indices);
        view->width = width;
        view->height = ph;
        view->sorvel_model_ = sorvel_model_;
        view->sorvel_controller_ = sorvel_controller_;
        view->set_local_data_source([this] { return local_data(); });
        projector_view_list_.push_back(std::move(view));
    };
    auto range = [](int first, int last) {
        std::vector<int> indices;
        for (int i = first; i < last; ++i)
            indices.push_back(i);
        return indices;
    };
    if (!canvas || n == 1 || n == 2) {
        add(range(0, n), pw * n);
    } else if (n == 3) {
        add({}, pw);
        add(range(0, 3), 3 * pw);
    } else if (n == 4) {
        add(range(0, 2), 2 * pw);
        add(range(2, 4), 2 * pw);
    }
}

void views::delete_projector_views()
{
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_projector_view(nullptr);
    projector_view_list_.clear();
}

void views::create_dialogs(bool per_display)
{
    if (dummy_window_ == nullptr) {
        dummy_window_ = std::make_unique<vesk::gl::gl_window>(dummy_window_title, 0, 0, dummy_window_size,
                                                              dummy_window_size, vesk::gl::ws_popup, false);
        dummy_window_->create(false, vesk::gl::context_type_default, true);
    }
    if (vesk::gl::gl_context::get_current_context() != nullptr)
        vesk::gl::tex_manager::instance()->release_context();
    delete_dialogs_from(0);

    const std::vector<vesk::system::display_layout> displays = vesk::system::get_display_descriptions();
    const sorvel_data* data = local_data();
    const bool canvas = data == nullptr || data->ui_options.draw_canvas_view;
    const bool by_display = per_display && !displays.empty();
    const size_t count = by_display ? displays.size() : (canvas ? 2 : 1);
    for (size_t i = 0; i < count; ++i)
        sorvel_dialog_list_.push_back(make_dialog(int(i)));
    if (by_display)
        set_dialog_layout(true);
    else
        set_default_dialog_layout();

    const int pixel_format_type = msaa_ && context_type_ == 0 ? vesk::gl::context_type_multisample : context_type_;
    for (size_t i = 0; i < sorvel_dialog_list_.size(); ++i) {
        sorvel_dialog& dialog = *sorvel_dialog_list_[i];
        dialog.create(vsync_, pixel_format_type, true);
        if (!dummy_window_->get_context()->share_lists(dialog.get_context()))
            vesk::log_error << "Share Context with display " << int(i) << "FAILED"
                            << "[" << errno << "]" << vesk::log_end();
    }
    if (vesk::gl::gl_context* context = get_shared_gl_context())
        context->make_current();
}

void views::set_dialog_layout(bool per_display)
{
    const std::vector<vesk::system::display_layout> displays =
        per_display ? vesk::system::get_display_descriptions() : std::vector<vesk::system::display_layout>();
    if (displays.empty()) {
        set_default_dialog_layout();
        return;
    }
    sorvel_data* data = local_data();
    if (data == nullptr)
        return;
    data->ui_options.displays = displays;
    const bool canvas = data->ui_options.draw_canvas_view;
    const bool controller_mode = data->sorvel_type == sorvel_type_controller;
    auto projector_entry = [this](size_t k) {
        return k < projector_view_list_.size() ? projector_view_list_[k].get() : nullptr;
    };
    for (size_t i = displays.size(); i-- > 0;) {
        if (i >= sorvel_dialog_list_.size())
            continue;
        sorvel_dialog& dialog = *sorvel_dialog_list_[i];
        const display_box box = box_of(displays[i]);
        if (i == 0) {
            dialog.set_view(&view_);
            const bool ui_only =
                canvas && ((displays[0].parts.size() == 1 && displays[0].span_mode != 3) || controller_mode);
            dialog.set_projector_view(ui_only ? nullptr : projector_entry(0));
            dialog.set_canvas_view(canvas);
            const int split = controller_mode ? 1 : displays[0].span_mode + 1;
            view_.set_ui_size(box.width / split, box.height);
        } else if (!controller_mode) {
            dialog.set_projector_view(projector_entry(i));
            dialog.set_view(nullptr);
            dialog.set_canvas_view(false);
        }
        dialog.set_position(box.x, box.y, box.width, box.height, show_window_flag);
    }
    for (size_t i = sorvel_dialog_list_.size(); i-- > 0;)
        sorvel_dialog_list_[i]->set_visible(initialized_);
}

void views::set_default_dialog_layout()
{
    if (sorvel_dialog_list_.empty())
        return;
    const sorvel_data* data = local_data();
    if (data == nullptr)
        return;
    const ui_options& options = data->ui_options;
    const bool canvas = options.draw_canvas_view;
    int n = data->sorvel_type == sorvel_type_controller ? 0 : data->output_count();
    if (n > 0 && projector_view_list_.empty()) {
        vesk::log_error << "views::set_default_dialog_layout() - no projector window" << vesk::log_end();
        n = 0;
    }
    const int pw = options.projector_resolution_x;
    const int ph = options.projector_resolution_y;
    const int cw = canvas ? options.controller_resolution_x : pw;
    const int ch = canvas ? options.controller_resolution_y : ph;
    view_.set_ui_size(cw, ch);

    sorvel_dialog* d0 = sorvel_dialog_list_[0].get();
    sorvel_dialog* d1 = sorvel_dialog_list_.size() > 1 ? sorvel_dialog_list_[1].get() : nullptr;
    auto projector_entry = [this](size_t k) {
        return k < projector_view_list_.size() ? projector_view_list_[k].get() : nullptr;
    };
    auto set = [](sorvel_dialog* dialog, sorvel_view* view, projector_view* projector, bool canvas_view) {
        if (dialog == nullptr)
            return;
        dialog->set_view(view);
        dialog->set_projector_view(projector);
        dialog->set_canvas_view(canvas_view);
    };
    auto place = [](sorvel_dialog* dialog, int x, int y, int width, int height) {
        if (dialog != nullptr)
            dialog->set_position(x, y, width, height, show_window_flag);
    };

    if (!canvas) {
        const int pw3 = triple_head_width(pw);
        switch (n) {
        case 0:
            set(d0, &view_, nullptr, true);
            place(d0, 0, 0, cw, ch);
            break;
        case 1:
        case 2:
        case 4:
            set(d0, &view_, projector_entry(0), false);
            place(d0, 0, 0, n * pw, ph);
            break;
        case 3:
            set(d0, &view_, projector_entry(0), false);
            place(d0, 0, 0, 3 * pw3, ph);
            break;
        default: break; // more than four outputs: the windows stay as they are
        }
        return;
    }
    switch (n) {
    case 1:
        set(d0, &view_, nullptr, true);
        set(d1, nullptr, projector_entry(0), false);
        if (d1 != nullptr)
            d1->set_visible(initialized_);
        place(d1, cw, 0, pw, ph);
        place(d0, 0, 0, cw, ch);
        break;
    case 2:
        set(d0, &view_, nullptr, true);
        set(d1, nullptr, projector_entry(0), false);
        place(d1, options.projector_x_offset != 0 ? cw : 0, 0, 2 * pw, ph);
        place(d0, 0, 0, cw, ch);
        break;
    case 3:
        set(d0, &view_, nullptr, true);
        set(d1, nullptr, projector_entry(1), false);
        place(d1, cw, 0, 3 * triple_head_width(pw), ph);
        place(d0, 0, 0, cw, ch);
        break;
    case 4:
        set(d0, &view_, projector_entry(0), false);
        set(d1, nullptr, projector_entry(1), false);
        place(d1, 2 * pw, 0, 2 * pw, ph);
        place(d0, 0, 0, 2 * pw, ph);
        break;
    default: // no output (or no projector view for them): the UI window alone
        set(d0, &view_, nullptr, true);
        place(d0, 0, 0, cw, ch);
        set(d1, nullptr, nullptr, false);
        if (d1 != nullptr)
            d1->set_visible(false);
        break;
    }
}

void views::reset_dialogs(bool auto_window_creation)
{
    single_window_ = !auto_window_creation;
    // No render thread may use a window that is about to change.
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_threaded_draw(false);
    delete_projector_views();

    const sorvel_data* data = local_data();
    if (auto_window_creation) {
        create_projector_views(true);
        create_dialogs(true);
    } else if (data != nullptr) {
        delete_dialogs_from(1);
        const ui_options& options = data->ui_options;
        const bool canvas = options.draw_canvas_view;
        const int n = data->output_count();
        const int cw = options.controller_resolution_x;
        const int ch = options.controller_resolution_y;
        view_.set_ui_size(cw, ch);

        const int pw = n == 3 ? triple_head_width(options.projector_resolution_x) : options.projector_resolution_x;
        const int ph = options.projector_resolution_y;
        int t = 0;
        int o = 0;
        if (!options.custom_projector_resolution) {
            t = n * pw;
            o = std::max(ph, 0);
        } else {
            for (const sorvel_output& output : data->outputs) {
                const int w = output.c_width > 0 ? output.c_width : pw;
                const int h = output.c_height > 0 ? output.c_height : ph;
                t = output.o_x < 0 ? t + w : std::max(t, output.o_x + w);
                o = output.o_y < 0 ? std::max(o, h) : std::max(o, output.o_y + h);
            }
        }
        int window_width = 0;
        int window_height = 0;
        if (!canvas && n > 0 && data->sorvel_type != sorvel_type_controller) {
            window_width = t;
            window_height = o;
        } else {
            window_width = options.custom_projector_resolution ? std::max(cw, t) : cw + t;
            window_height = std::max(ch, o);
        }

        std::vector<int> indices;
        for (int i = 0; i < n; ++i)
            indices.push_back(i);
        auto view = std::make_unique<projector_view>(indices);
        view->width = t;
        view->height = o;
        view->sorvel_model_ = sorvel_model_;
        view->sorvel_controller_ = sorvel_controller_;
        view->set_local_data_source([this] { return local_data(); });
        projector_view_list_.push_back(std::move(view));

        if (sorvel_dialog_list_.empty()) {
            // Before the first build: the window gets its context here, sharing like every other.
            create_dialogs(false);
            delete_dialogs_from(1);
        }
        sorvel_dialog& d0 = *sorvel_dialog_list_[0];
        d0.set_projector_view(projector_view_list_.back().get());
        d0.set_view(&view_);
        d0.set_canvas_view(canvas);
        d0.set_position(0, 0, window_width, window_height, show_window_flag);
    }

    set_screen_areas(view_.ui_width, view_.ui_height);
    if (!sorvel_dialog_list_.empty() && !sorvel_dialog_list_[0]->is_foreground())
        sorvel_dialog_list_[0]->set_focus();
}

void views::set_screen_areas(int width, int height)
{
    vesk::vglui::vglui_interface* ui = vesk::vglui::vglui_interface::instance();
    ui->clear_screens();
    const int half = width / 2;
    ui->add_screen({0, 0, half, height});
    ui->add_screen({0, 0, width, height});
    ui->add_screen({half, 0, half, height});
}

void views::show_dialogs(bool visible)
{
    const sorvel_data* data = local_data();
    const bool outputs_shown =
        data != nullptr && data->sorvel_type != sorvel_type_controller && data->output_count() > 0;
    for (size_t i = sorvel_dialog_list_.size(); i-- > 0;)
        sorvel_dialog_list_[i]->set_visible(i == 0 ? visible : visible && outputs_shown);
}

void views::adjust_controller_resolution()
{
    sorvel_data* data = local_data();
    auto system = vesk::system::os_window_system::installed();
    if (data == nullptr || system == nullptr)
        return;
    const std::vector<vesk::system::display_mode> displays = system->attached_displays();
    if (displays.empty() || displays[0].width == 0 || displays[0].height == 0)
        return;
    data->ui_options.controller_resolution_x = displays[0].width;
    data->ui_options.controller_resolution_y = displays[0].height;
}

void views::update_views()
{
    const dialog_frame_state state = frame_state();
    for (auto& dialog : sorvel_dialog_list_)
        dialog->draw(state);
    if (!sorvel_dialog_list_.empty() && sorvel_dialog_list_.back()->is_threaded_draw()) {
        vesk::gl::gl_context* shared_gl_context = get_shared_gl_context();
        if (vesk::assert_check(shared_gl_context != nullptr, "shared_gl_context != 0", __FILE__, __LINE__, nullptr))
            shared_gl_context->make_current();
    }
    if (!fade_started_) {
        fade_started_ = true;
        if (sorvel_model_ != nullptr)
            sorvel_model_->fade_to(1.0);
    }
}

vesk::gl::gl_context* views::get_shared_gl_context()
{
    if (!vesk::assert_check(!sorvel_dialog_list_.empty(), "!sorvel_dialog_list_.empty()", __FILE__, __LINE__, nullptr))
        return nullptr;
    if (!sorvel_dialog_list_.back()->is_threaded_draw() && single_window_)
        return sorvel_dialog_list_[0]->get_context();
    if (!offscreen_window_taken_) {
        offscreen_window_taken_ = true;
        offscreen_window_.reset(vesk::gl::gl_window::create_offscreen_window(vesk::gl::context_type_default, true));
    }
    return offscreen_window_ != nullptr ? offscreen_window_->get_context() : nullptr;
}

vesk::gl::window_handle views::get_hwnd(int index) const
{
    const sorvel_dialog* dialog = get_dialog(index);
    return dialog != nullptr ? dialog->get_hwnd() : nullptr;
}

sorvel_dialog* views::get_dialog(int index) const
{
    if (index < 0 || index >= number_of_dialogs())
        return nullptr;
    return sorvel_dialog_list_[size_t(index)].get();
}

bool views::is_foreground() const
{
    if (sorvel_dialog_list_.empty())
        return vesk::gl::native::focused_window() == nullptr;
    return sorvel_dialog_list_[0]->is_foreground();
}

bool views::is_fullscreen() const
{
    if (sorvel_dialog_list_.empty() || sorvel_dialog_list_[0]->get_hwnd() == nullptr)
        return false;
    auto system = vesk::system::os_window_system::installed();
    if (system == nullptr)
        return false;
    const std::vector<vesk::system::display_mode> displays = system->attached_displays();
    if (displays.empty())
        return false;
    // The desktop: the rectangle around every attached display.
    int left = displays[0].x;
    int top = displays[0].y;
    int right = displays[0].x + displays[0].width;
    int bottom = displays[0].y + displays[0].height;
    for (const vesk::system::display_mode& mode : displays) {
        left = std::min(left, mode.x);
        top = std::min(top, mode.y);
        right = std::max(right, mode.x + mode.width);
        bottom = std::max(bottom, mode.y + mode.height);
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    sorvel_dialog_list_[0]->get_position(x, y, width, height);
    return x == left && y == top && width == right - left && height == bottom - top;
}

bool views::set_foreground()
{
    if (sorvel_dialog_list_.empty() || sorvel_dialog_list_[0]->get_hwnd() == nullptr)
        return false;
    auto system = vesk::system::os_window_system::installed();
    if (system != nullptr)
        system->send_key(vesk::gl::vk_menu, true);
    sorvel_dialog_list_[0]->bring_to_foreground();
    if (system != nullptr)
        system->send_key(vesk::gl::vk_menu, false);
    return sorvel_dialog_list_[0]->is_foreground();
}

void views::update_mouse_cursor()
{
    if (!sorvel_dialog_list_.empty())
        sorvel_dialog_list_[0]->update_cursor();
}

void views::set_fade(double level)
{
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_fade(level);
}

void views::request_redraw()
{
    for (auto& dialog : sorvel_dialog_list_)
        dialog->request_redraw();
}

void views::controller_update()
{
    if (controller_present(sorvel_controller_))
        sorvel_controller_->update();
}

void views::vglui_load_workspace(int slot)
{
    if (controller_present(sorvel_controller_))
        sorvel_controller_->vglui_load_workspace(slot);
}

void views::vglui_save_workspace(int slot)
{
    if (controller_present(sorvel_controller_))
        sorvel_controller_->vglui_save_workspace(slot);
}

bool views::load_ui(const std::string& path)
{
    return controller_present(sorvel_controller_) && sorvel_controller_->load_ui(path);
}

bool views::save_ui(const std::string& path)
{
    return controller_present(sorvel_controller_) && sorvel_controller_->save_ui(path);
}

void views::update_vglui(int event_id)
{
    if (controller_present(sorvel_controller_))
        sorvel_controller_->update_vglui(event_id);
}

void views::update_vglui()
{
    if (controller_present(sorvel_controller_))
        sorvel_controller_->update_vglui();
}

std::string views::get_ui_data(const std::vector<int>& container_ids)
{
    if (sorvel_controller_ == nullptr)
        return std::string();
    return sorvel_controller_->get_ui_data(container_ids);
}

} // namespace sorvel
