#include "vesk/sg/animation_key.h"

#include "vesk/core/assert.h"
#include "vesk/sg/animation_key_text.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/view_control.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::sg {

using namespace key_text;

// --- primitive_animation_key ------------------------------------------------------------------------------

primitive_animation_key::primitive_animation_key(const std::string& key_name, int32_t key_id)
    : name(key_name), id(key_id)
{
}

primitive_animation_key::~primitive_animation_key() = default;

void primitive_animation_key::assign_from(const primitive_animation_key& other)
{
    if (other.type() != type())
        return;
    *this = other;
}

std::unique_ptr<primitive_animation_key> primitive_animation_key::clone() const
{
    auto copy = std::make_unique<primitive_animation_key>(std::string(), -1);
    copy->assign_from(*this);
    return copy;
}

void primitive_animation_key::write_key_elements(std::ostream& out) const
{
    write_key_name(out, name);
    out << "<id> " << id << " </id>\n";
    out << "<scale>\n";
    write_vector(out, scale);
    out << "\n</scale>\n";
    out << "<translate>\n";
    write_vector(out, translate);
    out << "\n</translate>\n";
    out << "<rotate>\n";
    write_vector(out, rotate);
    out << "\n</rotate>\n";
    out << "<axis_rotate_angle>\n";
    write_double(out, axis_rotate_angle);
    out << "\n</axis_rotate_angle>\n";
    out << "<opacity>\n";
    write_double(out, opacity);
    out << "\n</opacity>\n";
    out << "<opacity_dur>\n";
    write_double(out, opacity_dur);
    out << "\n</opacity_dur>\n";
}

std::istream& primitive_animation_key::read_key_elements(std::istream& in, const std::string& closing_tag)
{
    std::string token;
    while (in >> token && token != closing_tag) {
        if (token == "<name>")
            read_key_name(in, name);
        else if (token == "<id>")
            read_int(in, id, "</id>");
        else if (token == "<scale>")
            read_vector(in, scale, "</scale>");
        else if (token == "<translate>")
            read_vector(in, translate, "</translate>");
        else if (token == "<rotate>")
            read_vector(in, rotate, "</rotate>");
        else if (token == "<axis_rotate_angle>")
            read_double(in, axis_rotate_angle, "</axis_rotate_angle>");
        else if (token == "<opacity>")
            read_double(in, opacity, "</opacity>");
        else if (token == "<opacity_dur>")
            read_double(in, opacity_dur, "</opacity_dur>");
    }
    const std::string expected = "closing tag " + closing_tag + " expected";
    VESK_ASSERT(token == closing_tag, expected.c_str());
    return in;
}

// --- animation_key_list -----------------------------------------------------------------------------------

animation_key_list::animation_key_list() = default;
animation_key_list::~animation_key_list() = default;

animation_key_list::animation_key_list(const animation_key_list& other)
    : current_id(other.current_id), key_type(other.key_type), auto_save_locked(other.auto_save_locked)
{
    keys.reserve(other.keys.size());
    for (const auto& key : other.keys)
        if (key)
            keys.push_back(key->clone());
}

animation_key_list& animation_key_list::operator=(const animation_key_list& other)
{
    if (this != &other) {
        animation_key_list copy(other);
        *this = std::move(copy);
    }
    return *this;
}

animation_key_list::animation_key_list(animation_key_list&& other) noexcept = default;
animation_key_list& animation_key_list::operator=(animation_key_list&& other) noexcept = default;

int32_t animation_key_list::add_key(const std::string& key_name)
{
    // The smallest id from 1 that no key has.
    std::vector<int32_t> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys)
        ids.push_back(key->id);
    std::sort(ids.begin(), ids.end());
    int32_t candidate = 1;
    for (const int32_t taken : ids) {
        if (taken == candidate)
            ++candidate;
        else if (taken > candidate)
            break;
    }
    const std::string new_name = key_name.empty() ? "Preset " + std::to_string(candidate) : key_name;

    std::unique_ptr<primitive_animation_key> key;
    if (key_type == projector_key_kind) {
        key = std::make_unique<projector_animation_key>(new_name, candidate);
    } else if (key_type == led_processor_key_kind) {
        auto led_key = std::make_unique<led_processor_animation_key>(new_name, candidate);
        led_key->add_quad(nullptr);
        key = std::move(led_key);
    } else {
        key = std::make_unique<primitive_animation_key>(new_name, candidate);
    }
    // A new key starts as a copy of the current state of the same kind.
    if (const primitive_animation_key* current = get_current_key(); current && current->type() == key->type()) {
        key->assign_from(*current);
        key->name = new_name;
        key->id = candidate;
    }
    keys.push_back(std::move(key));
    current_id = candidate;
    return candidate;
}

bool animation_key_list::remove_key(int index)
{
    if (index < 0 || index >= size())
        return false;
    if (keys[index]->id == current_id) {
        if (size() == 1)
            current_id = -1;
        else if (index == size() - 1)
            current_id = keys[index - 1]->id;
        else
            current_id = keys[index + 1]->id;
    }
    keys.erase(keys.begin() + index);
    return true;
}

void animation_key_list::clear()
{
    keys.clear();
}

primitive_animation_key* animation_key_list::get_key(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    return keys[index].get();
}

primitive_animation_key* animation_key_list::find_key(int key_id) const
{
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if ((*it)->id == key_id)
            return it->get();
    return nullptr;
}

primitive_animation_key* animation_key_list::get_current_key() const
{
    return find_key(current_id);
}

int animation_key_list::get_current_index() const
{
    for (int i = 0; i < size(); ++i)
        if (keys[i]->id == current_id)
            return i;
    return -1;
}

void animation_key_list::set_current(int index)
{
    if (primitive_animation_key* key = get_key(index))
        current_id = key->id;
}

bool animation_key_list::move_key(int index, bool up)
{
    if (index < 0 || index >= size())
        return false;
    if (up ? index == 0 : index == size() - 1)
        return false;
    std::swap(keys[index], keys[up ? index - 1 : index + 1]);
    return true;
}

std::ostream& animation_key_list::write_xml(std::ostream& out) const
{
    out << "<pski_save>\n";
    out << "<key_type>\n" << key_type << "\n</key_type>\n";
    for (const auto& key : keys) {
        if (key->type() == projector_key_kind) {
            out << "<pjakt_iter>\n";
            static_cast<const projector_animation_key&>(*key).write_xml(out);
            out << "</pjakt_iter>\n";
        } else if (key->type() == led_processor_key_kind) {
            out << "<lpakt_iter>\n";
            static_cast<const led_processor_animation_key&>(*key).write_xml(out);
            out << "</lpakt_iter>\n";
        } else {
            out << "<pski_iter>\n";
            key->write_key_elements(out);
            out << "</pski_iter>\n";
        }
    }
    out << "<current_id>\n" << current_id << "\n</current_id>\n";
    out << "<auto_save_locked>\n" << (auto_save_locked ? 1 : 0) << "\n</auto_save_locked>";
    out << "\n</pski_save>\n";
    return out;
}

std::istream& animation_key_list::read_xml(std::istream& in)
{
    if (!open_element(in, "<pski_save>"))
        return in;
    clear();
    std::string token;
    while (in >> token && token != "</pski_save>") {
        if (token == "<pski_iter>") {
            auto key = std::make_unique<primitive_animation_key>("State Key", -1);
            key->read_key_elements(in, "</pski_iter>");
            keys.push_back(std::move(key));
        } else if (token == "<pjakt_iter>") {
            auto key = std::make_unique<projector_animation_key>("State Key", -1);
            key->read_xml(in);
            keys.push_back(std::move(key));
            check_close_tag(in, "</pjakt_iter>");
        } else if (token == "<lpakt_iter>") {
            auto key = std::make_unique<led_processor_animation_key>("State Key", -1);
            key->read_xml(in);
            keys.push_back(std::move(key));
            check_close_tag(in, "</lpakt_iter>");
        } else if (token == "<current_id>") {
            read_int(in, current_id, "</current_id>");
        } else if (token == "<key_type>" || token == "<::vesk::system::key_type>") {
            in >> key_type;
            if (in) {
                in >> token;
                const bool closed = token == "</key_type>" || token == "</::vesk::system::key_type>";
                VESK_ASSERT(closed, "closing tag </key_type> expected");
            }
        } else if (token == "<auto_save_locked>") {
            read_bool(in, auto_save_locked, "</auto_save_locked>");
        }
    }
    VESK_ASSERT(token == "</pski_save>", "closing tag </pski_save> expected");
    return in;
}

} // namespace vesk::sg
