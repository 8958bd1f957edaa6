#include "vesk/show/stack_fx.h"

#include "vesk/core/log_stream.h"
#include "vesk/show/state_xml.h"

#include <istream>
#include <ostream>

namespace vesk::show {

namespace {

// Appends the white space and then the token that follow in the stream to raw; the token alone goes to
// token. False when the stream ends before a token.
bool stack_fx_next_token(std::istream& in, std::string& raw, std::string& token)
{
    token.clear();
    std::streambuf* buffer = in.rdbuf();
    int c = buffer->sgetc();
    while (c != std::char_traits<char>::eof() && std::isspace(static_cast<unsigned char>(c))) {
        raw.push_back(static_cast<char>(c));
        c = buffer->snextc();
    }
    while (c != std::char_traits<char>::eof() && !std::isspace(static_cast<unsigned char>(c))) {
        raw.push_back(static_cast<char>(c));
        token.push_back(static_cast<char>(c));
        c = buffer->snextc();
    }
    if (c == std::char_traits<char>::eof())
        in.setstate(std::ios_base::eofbit);
    return !token.empty();
}

} // namespace

bool stack_fx::empty() const
{
    return text_.find("<stack_fx_iter") == std::string::npos;
}

std::istream& stack_fx::load_xml(std::istream& in)
{
    if (!state_xml::peek_open(in, "<stack_fx>"))
        return in;
    // Kept as text: from "<stack_fx>" to its matching "</stack_fx>", with every blank and line break, so the
    // stack is written back exactly as it was read.
    std::string raw = "<stack_fx>";
    std::string token;
    int depth = 1;
    while (depth > 0) {
        if (!stack_fx_next_token(in, raw, token) || raw.size() > max_text_size) {
            if (raw.size() > max_text_size)
                log_error << log_module("show") << "An effect stack in the show is longer than the "
                          << max_text_size / (1024 * 1024)
                          << " MiB a clip keeps; the clip is left without its effects. Check the show file."
                          << log_end();
            else
                log_error << log_module("show")
                          << "An effect stack in the show ends before its closing tag; the clip is left without "
                             "its effects. Check the show file."
                          << log_end();
            text_.clear();
            in.setstate(std::ios_base::failbit);
            return in;
        }
        if (token == "<stack_fx>")
            ++depth;
        else if (token == "</stack_fx>")
            --depth;
    }
    text_ = std::move(raw);
    return in;
}

std::ostream& stack_fx::save_xml(std::ostream& out) const
{
    if (!text_.empty()) {
        out << text_ << "\n";
        return out;
    }
    out << "<stack_fx>\n"
        << "<selected_index>\n-1\n</selected_index>\n"
        << "<next_fx_base_id>\n20\n</next_fx_base_id>\n"
        << "<is_volumetric>\n"
        << (is_volumetric_ ? 1 : 0) << "\n</is_volumetric>\n"
        << "\n</stack_fx>\n";
    return out;
}

} // namespace vesk::show
