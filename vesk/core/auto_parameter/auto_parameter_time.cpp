#include "vesk/core/auto_parameter/auto_parameter_time.h"

#include <istream>
#include <ostream>

namespace vesk {

auto_parameter_time::auto_parameter_time(std::string name, int32_t id_) : auto_parameter(std::move(name), id_, false) {}

std::string auto_parameter_time::to_string()
{
    return engine.get_date_time().time_to_string_12h();
}

// The clock's time is not saved.
std::ostream& auto_parameter_time::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [](std::ostream&) {});
}

std::istream& auto_parameter_time::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [](const std::string&, std::istream&) { return false; });
}

} // namespace vesk
