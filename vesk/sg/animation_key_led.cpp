// led_processor_animation_key: construction, copies, quads and linked ids, and the <lpak> form (the quads'
// <lpq> form is the LED processor's).

#include "vesk/core/assert.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/animation_key_text.h"
#include "vesk/sg/led_processor.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::sg {

using namespace key_text;

led_processor_animation_key::led_processor_animation_key(const std::string& key_name, int32_t key_id)
    : primitive_animation_key(key_name, key_id)
{
}

led_processor_animation_key::~led_processor_animation_key() = default;

void led_processor_animation_key::assign_from(const primitive_animation_key& other_key)
{
    if (other_key.type() != type() || &other_key == this)
        return;
    const auto& other = static_cast<const led_processor_animation_key&>(other_key);
    primitive_animation_key::operator=(other);
    next_q_id = other.next_q_id;
    cur_q = other.cur_q;
    cur_pr = other.cur_pr;
    linked_ids = other.linked_ids;
    quads = other.quads;
}

std::unique_ptr<primitive_animation_key> led_processor_animation_key::clone() const
{
    auto copy = std::make_unique<led_processor_animation_key>(std::string(), -1);
    copy->assign_from(*this);
    return copy;
}

led_quad* led_processor_animation_key::add_quad(const led_quad* source)
{
    led_quad quad;
    if (source != nullptr)
        quad = *source;
    ++next_q_id;
    quad.id = next_q_id;
    quad.name = "Quad" + std::to_string(next_q_id);
    quads.push_back(std::move(quad));
    cur_q = static_cast<int32_t>(quads.size()) - 1;
    return &quads.back();
}

led_quad* led_processor_animation_key::get_quad(int index)
{
    return index >= 0 && index < static_cast<int>(quads.size()) ? &quads[index] : nullptr;
}

led_quad* led_processor_animation_key::get_current_quad()
{
    return get_quad(cur_q);
}

void led_processor_animation_key::add_linked_id(int32_t linked)
{
    if (std::find(linked_ids.begin(), linked_ids.end(), linked) == linked_ids.end())
        linked_ids.push_back(linked);
}

void led_processor_animation_key::remove_linked_id(int32_t linked)
{
    linked_ids.erase(std::remove(linked_ids.begin(), linked_ids.end(), linked), linked_ids.end());
}

void led_processor_animation_key::remove_linked_id_at(int index)
{
    if (index >= 0 && index < static_cast<int>(linked_ids.size()))
        linked_ids.erase(linked_ids.begin() + index);
}

int32_t led_processor_animation_key::get_current_linked_id() const
{
    return cur_pr >= 0 && cur_pr < static_cast<int32_t>(linked_ids.size()) ? linked_ids[cur_pr] : -1;
}

std::ostream& led_processor_animation_key::write_xml(std::ostream& out) const
{
    out << "<lpak>\n";
    write_key_name(out, name);
    out << "<id> " << id << " </id>\n";
    for (const int32_t linked : linked_ids)
        out << "<pr_iter>\n" << linked << "</pr_iter>\n";
    out << "<cur_pr> " << get_current_linked_id() << " </cur_pr>\n";
    for (const auto& quad : quads) {
        out << "<q_iter>\n";
        write_led_processor_quad(out, quad);
        out << "</q_iter>\n";
    }
    out << "<cur_q> " << cur_q << " </cur_q>\n";
    out << "<next_q_id> " << next_q_id << " </next_q_id>\n";
    out << "</lpak>\n";
    return out;
}

std::istream& led_processor_animation_key::read_xml(std::istream& in)
{
    if (!open_element(in, "<lpak>"))
        return in;
    linked_ids.clear();
    quads.clear();
    // <cur_pr> holds the linked id the writer found at the current row, not the row itself.
    bool has_current_linked_id = false;
    int32_t current_linked_id = -1;
    std::string token;
    while (in >> token && token != "</lpak>") {
        if (token == "<name>") {
            read_key_name(in, name);
        } else if (token == "<id>") {
            read_int(in, id, "</id>");
        } else if (token == "<cur_q>") {
            read_int(in, cur_q, "</cur_q>");
        } else if (token == "<next_q_id>") {
            read_int(in, next_q_id, "</next_q_id>");
        } else if (token == "<pr_iter>") {
            int32_t linked = -1;
            read_int(in, linked, "</pr_iter>");
            if (in)
                add_linked_id(linked);
        } else if (token == "<cur_pr>") {
            read_int(in, current_linked_id, "</cur_pr>");
            has_current_linked_id = static_cast<bool>(in);
        } else if (token == "<q_iter>") {
            read_led_processor_quad(in, *add_quad(nullptr));
            check_close_tag(in, "</q_iter>");
        }
    }
    VESK_ASSERT(token == "</lpak>", "closing tag </lpak> expected");
    if (has_current_linked_id) {
        const auto it = std::find(linked_ids.begin(), linked_ids.end(), current_linked_id);
        cur_pr = current_linked_id >= 0 && it != linked_ids.end() ? static_cast<int32_t>(it - linked_ids.begin()) : -1;
    }
    // A quad added later never repeats an id that was read.
    for (const auto& quad : quads)
        if (next_q_id < quad.id)
            next_q_id = quad.id + 1;
    return in;
}

} // namespace vesk::sg
