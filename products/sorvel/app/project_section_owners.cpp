#include "products/sorvel/app/project_section_owners.h"

#include "products/sorvel/project/data.h"
#include "products/sorvel/project/project_sections.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/show_xml.h"

#include <istream>
#include <ostream>
#include <string>

namespace sorvel {

void register_section_owners(data& project, vesk::show::show_interface* show)
{
    section_owner colour_correction;
    colour_correction.write = [](std::ostream& out) {
        vesk::show::color_correction_interface::instance().write_xml(out);
    };
    colour_correction.read = [](std::istream& in) { vesk::show::color_correction_interface::instance().read_xml(in); };
    project.sections().set_owner("data_cc_interface", std::move(colour_correction));

    if (show == nullptr)
        return;
    section_owner show_document;
    show_document.write = [show](std::ostream& out) { vesk::show::write_show_interface(out, *show); };
    show_document.read = [show](std::istream& in) {
        if (vesk::show::read_show_interface(in, *show) || !in.fail())
            return;
        // Damaged: the show said so and kept itself; step over its element, so that the frame's closing tag
        // and the sections after it are read as usual.
        in.clear();
        std::string own_opening;
        in >> own_opening;
        std::string skipped;
        project_sections::read_raw_section(in, "show_interface", skipped);
    };
    project.sections().set_owner("show_interface", std::move(show_document));
}

} // namespace sorvel
