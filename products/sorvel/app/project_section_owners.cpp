#include "products/sorvel/app/project_section_owners.h"

#include "products/sorvel/project/data.h"
#include "products/sorvel/project/project_sections.h"
#include "vesk/show/color_correction_interface.h"

#include <istream>
#include <ostream>

namespace sorvel {

void register_section_owners(data& project)
{
    section_owner colour_correction;
    colour_correction.write = [](std::ostream& out) {
        vesk::show::color_correction_interface::instance().write_xml(out);
    };
    colour_correction.read = [](std::istream& in) { vesk::show::color_correction_interface::instance().read_xml(in); };
    project.sections().set_owner("data_cc_interface", std::move(colour_correction));
}

} // namespace sorvel
