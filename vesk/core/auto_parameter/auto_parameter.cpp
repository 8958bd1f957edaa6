#include "vesk/core/auto_parameter/auto_parameter.h"

#include "vesk/core/assert.h"
#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_io.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"

#include <istream>
#include <ostream>

namespace vesk {

auto_parameter::auto_parameter(std::string name, int32_t id_, bool expandable)
    : id(id_), s_value(std::move(name)), is_expandable(expandable)
{
}

std::unique_ptr<auto_parameter> auto_parameter::create(const std::string& type_name)
{
    const auto& registry = factory_registry();
    auto it = registry.find(type_name);
    if (it == registry.end() || !it->second)
        return nullptr;
    return std::unique_ptr<auto_parameter>(it->second());
}

auto_parameter_registration::auto_parameter_registration(const std::string& type_name,
                                                         factory<auto_parameter>::creator make)
{
    auto_parameter::factory_registry()[type_name] = std::move(make);
}

std::ostream& auto_parameter::write_base_xml(std::ostream& out)
{
    out << "<auto_parameter>\n";
    out << "<id>\n" << id << "\n</id>\n";
    out << "<type>\n" << type() << "\n</type>\n";
    out << "<s_value>\n" << parameter_io::escape(s_value) << "\n</s_value>\n";
    out << "<is_visible>\n" << (is_visible ? 1 : 0) << "\n</is_visible>\n";
    out << "<is_enabled>\n" << (is_enabled ? 1 : 0) << "\n</is_enabled>\n";
    out << "<is_expandable>\n" << (is_expandable ? 1 : 0) << "\n</is_expandable>\n";
    out << "<auto_undo_redo>\n" << (auto_undo_redo ? 1 : 0) << "\n</auto_undo_redo>\n";
    out << "</auto_parameter>\n";
    return out;
}

std::istream& auto_parameter::read_base_xml(std::istream& in)
{
    return parameter_io::read_block(in, "auto_parameter", [this](const std::string& tag, std::istream& s) {
        if (tag == "<id>")
            return parameter_io::read_item(s, "id", id);
        if (tag == "<s_value>")
            return parameter_io::read_line_item(s, "s_value", s_value);
        if (tag == "<is_visible>")
            return parameter_io::read_item(s, "is_visible", is_visible);
        if (tag == "<is_enabled>")
            return parameter_io::read_item(s, "is_enabled", is_enabled);
        if (tag == "<is_expandable>")
            return parameter_io::read_item(s, "is_expandable", is_expandable);
        if (tag == "<auto_undo_redo>")
            return parameter_io::read_item(s, "auto_undo_redo", auto_undo_redo);
        return false;
    });
}

std::ostream& auto_parameter::write_wrapped_xml(std::ostream& out,
                                                const std::function<void(std::ostream&)>& write_items)
{
    const std::string name = type();
    out << "<" << name << ">\n<base>\n";
    write_base_xml(out);
    out << "\n</base>\n";
    write_items(out);
    out << "</" << name << ">\n";
    return out;
}

std::istream& auto_parameter::read_wrapped_xml(std::istream& in,
                                               const std::function<bool(const std::string&, std::istream&)>& read_item)
{
    return parameter_io::read_block(in, type(), [&](const std::string& tag, std::istream& s) {
        if (tag == "<base>") {
            read_base_xml(s);
            std::string close;
            s >> close;
            VESK_ASSERT(close == "</base>");
            return true;
        }
        return read_item(tag, s);
    });
}

namespace {

// Fourteen kinds can be made by name; float4 and the media popup have no entry. Kept in this file so
// that whoever links create() links the registrations too.
template <class T>
auto_parameter_registration register_kind()
{
    return auto_parameter_registration(T().type(), [] {
        T* made = new T();
        made->is_expandable = false;
        return made;
    });
}

const auto_parameter_registration auto_parameter_registrations[] = {
    register_kind<auto_parameter_bool>(),
    register_kind<auto_parameter_button>(),
    register_kind<auto_parameter_color_interpolation>(),
    register_kind<auto_parameter_color_picker>(),
    register_kind<auto_parameter_condition>(),
    register_kind<auto_parameter_float>(),
    register_kind<auto_parameter_float2>(),
    register_kind<auto_parameter_float3>(),
    register_kind<auto_parameter_float3_interpolation>(),
    register_kind<auto_parameter_float_interpolation>(),
    register_kind<auto_parameter_int>(),
    register_kind<auto_parameter_selection>(),
    register_kind<auto_parameter_text>(),
    register_kind<auto_parameter_time>(),
};

} // namespace

} // namespace vesk
