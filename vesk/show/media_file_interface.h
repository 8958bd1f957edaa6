#pragma once

// media_file_interface: the controller module of the "File Manager" panel (type id 3). Its section of the show
// XML is an empty <mfi>. Bit 3 has no refresh step of its own.
//
// Threads: main thread.

#include "vesk/show/show_controller_module.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {
class container;
class item;
} // namespace vesk::vglui

namespace vesk::show {

class media_file_interface : public show_controller_module {
public:
    int32_t get_type_id() const override { return module_media_file_interface; }

    // Reads <mfi> and skips its content up to </mfi>; the stream is put back when <mfi> does not come.
    bool read_xml(std::istream& in);
    void write_xml(std::ostream& out) const;

    // Nothing while the panel is absent; showing it asks for its own refresh (kind 1).
    void set_panel_visible(bool show);
    bool is_panel_visible() const { return has_panel && panel_visible; }
    void refresh_panel();

    bool has_panel = false;
    bool panel_visible = false;
    // The "File Manager" panel once built (null until then) and whether it is in front
    // (show_module_panels.cpp).
    vglui::container* panel = nullptr;
    bool is_panel_in_front() const;

protected:
    const char* module_name() const override { return "File Manager"; }
};

} // namespace vesk::show
