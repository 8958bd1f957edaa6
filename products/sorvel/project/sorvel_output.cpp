#include "products/sorvel/project/sorvel_output.h"

#include "products/sorvel/project/record_text.h"

#include "vesk/core/log_stream.h"

#include <istream>
#include <ostream>

namespace sorvel {

namespace {

struct sorvel_output_int_field {
    const char* open;
    const char* close;
    int32_t sorvel_output::*member;
};

constexpr sorvel_output_int_field sorvel_output_ints[] = {
    {"<id>", "</id>", &sorvel_output::id},
    {"<c_width>", "</c_width>", &sorvel_output::c_width},
    {"<c_height>", "</c_height>", &sorvel_output::c_height},
    {"<o_x>", "</o_x>", &sorvel_output::o_x},
    {"<o_y>", "</o_y>", &sorvel_output::o_y},
    {"<linked_output>", "</linked_output>", &sorvel_output::linked_output},
};

// Older files stood for an empty name with this text.
constexpr const char* sorvel_output_no_name = "no_name";

// The name's lines up to "</name>": the last one before it is the name (the rest of the "<name>" line counts
// as the first, empty in written files). The closing tag line becomes the token.
void sorvel_output_read_name(std::istream& in, std::string& name, std::string& token)
{
    std::string value;
    std::string line;
    token.clear();
    while (record_text::read_line(in, line)) {
        if (line == "</name>") {
            token = line;
            break;
        }
        value = line;
    }
    if (value == sorvel_output_no_name)
        value.clear();
    if (!record_text::is_valid_name(value)) {
        vesk::log_error << vesk::log_module("sorvel.project") << "Project record: an output name is refused (more than "
                        << static_cast<unsigned long long>(record_text::max_name_length)
                        << " bytes or a control character); the output keeps its name. Rename the output in the "
                           "settings and save the project again."
                        << vesk::log_end{};
        return;
    }
    name = value;
}

} // namespace

std::ostream& sorvel_output::write_xml(std::ostream& out) const
{
    out << "<sorvel_output>\n";
    out << "<name>\n" << record_text::writable_name(name) << "\n</name>\n";
    for (const auto& field : sorvel_output_ints)
        out << field.open << '\n' << this->*field.member << '\n' << field.close << '\n';
    out << "</sorvel_output>\n";
    return out;
}

std::istream& sorvel_output::read_xml(std::istream& in)
{
    const int opening = record_text::begin_block(in, {"<sorvel_output>", "<projector_data>"});
    if (opening < 0)
        return in;
    const std::string close = opening == 0 ? "</sorvel_output>" : "</projector_data>";
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<name>") {
            sorvel_output_read_name(in, name, token);
            SORVEL_CHECK_CLOSE(token, "</name>");
            continue;
        }
        for (const auto& field : sorvel_output_ints) {
            if (token == field.open) {
                in >> this->*field.member;
                record_text::read_token(in, token);
                SORVEL_CHECK_CLOSE(token, field.close);
                break;
            }
        }
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

} // namespace sorvel
