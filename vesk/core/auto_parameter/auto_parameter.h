#pragma once

// Exposed parameters: one user-editable, automatable value of an effect, graph module, device or
// mapping event. Contents:
//   visitable, base_visitor, auto_parameter_visitor  double dispatch to the editors of each kind
//   auto_parameter                                   the base: id, label, flags, refresh request, XML form
//   auto_parameter_scalar.h       bool, button, int, float, text
//   auto_parameter_vector.h       float2, float3, float4, color picker
//   auto_parameter_choice.h       selection, media selection popup
//   auto_parameter_particle.h     condition, float / float3 / colour interpolation
//   auto_parameter_time.h         time transport (owns a show clock)
// Threads: a parameter is used by one thread at a time, the one that owns its holder.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

namespace vesk {

class auto_parameter_bool;
class auto_parameter_button;
class auto_parameter_color_interpolation;
class auto_parameter_color_picker;
class auto_parameter_condition;
class auto_parameter_float;
class auto_parameter_float2;
class auto_parameter_float3;
class auto_parameter_float3_interpolation;
class auto_parameter_float4;
class auto_parameter_float_interpolation;
class auto_parameter_int;
class auto_parameter_media_selection_popup;
class auto_parameter_selection;
class auto_parameter_text;
class auto_parameter_time;

class base_visitor {
public:
    virtual ~base_visitor() = default;
};

template <class R>
class visitable {
public:
    virtual ~visitable() = default;
    virtual R accept(class auto_parameter_visitor& visitor) = 0;
};

// One visit per kind; an editor visitor may leave a visit empty.
class auto_parameter_visitor : public base_visitor {
public:
    virtual void visit(auto_parameter_media_selection_popup&) {}
    virtual void visit(auto_parameter_color_interpolation&) {}
    virtual void visit(auto_parameter_condition&) {}
    virtual void visit(auto_parameter_float3_interpolation&) {}
    virtual void visit(auto_parameter_float_interpolation&) {}
    virtual void visit(auto_parameter_color_picker&) {}
    virtual void visit(auto_parameter_time&) {}
    virtual void visit(auto_parameter_text&) {}
    virtual void visit(auto_parameter_selection&) {}
    virtual void visit(auto_parameter_float4&) {}
    virtual void visit(auto_parameter_float3&) {}
    virtual void visit(auto_parameter_float2&) {}
    virtual void visit(auto_parameter_float&) {}
    virtual void visit(auto_parameter_int&) {}
    virtual void visit(auto_parameter_bool&) {}
    virtual void visit(auto_parameter_button&) {}
};

class auto_parameter;

// The creation registry: type name -> function making an empty parameter of that kind.
template <class T>
class factory {
public:
    using creator = std::function<T*()>;
    static std::map<std::string, creator>& factory_registry()
    {
        static std::map<std::string, creator> registry;
        return registry;
    }
};

// Pending request to the editor host.
enum refresh_request : int32_t { refresh_none = 0, refresh_update = 1, refresh_rebuild = 2 };

class auto_parameter : public visitable<void>, public factory<auto_parameter> {
public:
    auto_parameter(std::string name, int32_t id, bool is_expandable);
    ~auto_parameter() override = default;

    virtual std::string type() const = 0;
    // Consecutive editor control ids, from id on, that the parameter's editor occupies.
    virtual int32_t id_count() const = 0;
    virtual bool needs_update() { return refresh_mode == refresh_update; }
    virtual bool needs_rebuild() { return refresh_mode == refresh_rebuild; }
    virtual std::string to_string() = 0;
    // The kind's XML block; a block that does not start here leaves the stream and object unchanged.
    virtual std::istream& read_xml(std::istream& in) { return read_base_xml(in); }
    virtual std::ostream& write_xml(std::ostream& out) { return write_base_xml(out); }

    int32_t get_id() const { return id; }

    // A new parameter of the named kind (exact name), owned by the caller; null when unknown.
    static std::unique_ptr<auto_parameter> create(const std::string& type_name);

    int32_t id = -1;
    std::string s_value;
    bool is_visible = true;
    bool is_enabled = true;
    bool is_expandable = false;
    bool auto_undo_redo = true;
    int32_t refresh_mode = refresh_none;

protected:
    // The block common to every kind, "<auto_parameter>" ... "</auto_parameter>".
    std::istream& read_base_xml(std::istream& in);
    std::ostream& write_base_xml(std::ostream& out);
    // Kinds with values of their own: "<type>", "<base>", the base block, "</base>", items, "</type>".
    // read_item reads the value of one item tag and its close tag; false for a tag it does not know.
    std::istream& read_wrapped_xml(std::istream& in,
                                   const std::function<bool(const std::string&, std::istream&)>& read_item);
    std::ostream& write_wrapped_xml(std::ostream& out, const std::function<void(std::ostream&)>& write_items);
};

// Registers a creation function under a type name while static objects are initialised.
struct auto_parameter_registration {
    auto_parameter_registration(const std::string& type_name, factory<auto_parameter>::creator make);
};

} // namespace vesk
