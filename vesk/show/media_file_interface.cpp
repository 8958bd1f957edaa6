#include "vesk/show/media_file_interface.h"

#include "vesk/show/state_xml.h"

namespace vesk::show {

namespace {
constexpr const char* mfi_source = "vesk/show/media_file_interface_impl";
}

bool media_file_interface::read_xml(std::istream& in)
{
    // The section has no content of its own: whatever stands inside is skipped.
    return state_xml::read_element(in, "<mfi>", "</mfi>", mfi_source, [](std::string&) {});
}

void media_file_interface::write_xml(std::ostream& out) const
{
    out << "<mfi>\n</mfi>\n";
}

void media_file_interface::set_panel_visible(bool show)
{
    if (!has_panel)
        return;
    panel_visible = show;
    if (show)
        call_update_callback(type::update_modules);
}

void media_file_interface::refresh_panel()
{
    thin_call("refresh_panel");
}

} // namespace vesk::show
