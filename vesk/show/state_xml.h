#pragma once

// Small pieces shared by the clip state's readers and writers (internal to the show library): the peek at
// an opening tag, closing-tag checks reported through the assertion handler, values and one-line texts.
//
// Threads: none of this keeps state.

#include <cstdint>
#include <istream>
#include <string>

namespace vesk::show::state_xml {

// Source path named by the checks of the clip state's readers.
inline constexpr const char* clip_state_source = "vesk/show/layer_container_impl";
inline constexpr const char* composer_source = "vesk/show/composer_impl";
inline constexpr const char* shadow_source = "vesk/shadow/shadow";

// Notes the position and reads one token; true when it is open, else the stream is put back (its state
// as before) and the result is false.
bool peek_open(std::istream& in, const std::string& open);
// Reports "token == ::std::string( \"close\" )" when the token differs (short_form: "token == \"close\"").
bool check_close(const std::string& token, const std::string& close, const char* source, bool short_form = false);
// Reads one token into token and checks it.
bool expect_close(std::istream& in, std::string& token, const std::string& close, const char* source,
                  bool short_form = false);

// Value extraction; a failed read leaves the stream failed and answers the fallback.
int32_t read_int(std::istream& in, int32_t fallback);
double read_double(std::istream& in, double fallback);
bool read_bool(std::istream& in, bool fallback);
// A double as the stream's format writes it; a non-finite one as 0, since it would not read back.
void write_double(std::ostream& out, double value);

// One-line text with the stream just after the opening tag: whole lines up to the first non-empty one; when
// that line is exactly close the value is empty and the result true (the closing tag was consumed),
// otherwise the line is the value and the result false (the closing tag is still to be read).
bool read_line_text(std::istream& in, const std::string& close, std::string& value);
// "\n<tag>\n" value "\n</tag>\n"
void write_line_text(std::ostream& out, const std::string& tag, const std::string& value);

// The loop of a peek-read, with the opening tag just consumed: hands every token up to close to on_token
// (which may read values and replace the token with the one it read last, so a closing tag it met ends the
// loop), then checks close.
template <class F>
void read_children(std::istream& in, const std::string& close, const char* source, F&& on_token,
                   bool short_form = false)
{
    std::string token;
    while (in) {
        token.clear();
        if (!(in >> token) || token == close)
            break;
        on_token(token);
        if (token == close)
            break;
    }
    check_close(token, close, source, short_form);
}

// The whole peek-read: false (stream put back, nothing read) when the next token is not open.
template <class F>
bool read_element(std::istream& in, const std::string& open, const std::string& close, const char* source, F&& on_token,
                  bool short_form = false)
{
    if (!peek_open(in, open))
        return false;
    read_children(in, close, source, on_token, short_form);
    return true;
}

// After an opening tag: reads one value of the member's type into it, then the closing tag into token and
// checks it.
void read_member(std::istream& in, std::string& token, int32_t& member, const std::string& close, const char* source,
                 bool short_form = false);
void read_member(std::istream& in, std::string& token, double& member, const std::string& close, const char* source,
                 bool short_form = false);
void read_member(std::istream& in, std::string& token, bool& member, const std::string& close, const char* source,
                 bool short_form = false);

} // namespace vesk::show::state_xml
