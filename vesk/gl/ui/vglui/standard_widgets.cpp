#include "vesk/gl/ui/vglui/standard_widgets.h"

#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/color_curves_editor_widget.h"
#include "vesk/gl/ui/vglui/color_picker.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/icon.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/pan_zoom_slider.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/slider_2d.h"
#include "vesk/gl/ui/vglui/slider_ltc.h"
#include "vesk/gl/ui/vglui/tab_widget.h"
#include "vesk/gl/ui/vglui/time_bar_widget.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/tree_graph.h"
#include "vesk/gl/ui/vglui/widget_gl.h"

#include <mutex>

namespace vesk::vglui {

void register_standard_widgets()
{
    // The classes' own start-up registration lives in object files a static link may leave out: this call
    // pulls them all in.
    static std::once_flag once;
    std::call_once(once, [] {
        button::register_tags();
        label::register_tags();
        line::register_tags();
        icon::register_tags();
        toggle::register_tags();
        list_item::register_tags();
        list::register_tags();
        combo::register_tags();
        slider::register_tags();
        slider_2d::register_tags();
        slider_ltc::register_tags();
        pan_zoom_slider::register_tags();
        color_picker::register_tags();
        time_bar_widget::register_tags();
        tab_widget::register_tags();
        widget_gl::register_tags();
        tree_graph::register_tags();
        color_curves_editor_widget::register_tags();
        // Confirming buttons and combos ask through message boxes.
        install_confirmation_presenters();
    });
}

} // namespace vesk::vglui
