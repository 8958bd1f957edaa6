#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::calibration_tools {

// Reads the calibration files token by token without ever putting the stream into a failed state on
// a value: a token is a tag ("<" up to ">") or a word up to white space or the next "<", so a value
// written right against its closing tag ("1</plan_projection>") is still two tokens. Numbers are
// converted by the parse functions below, which accept exactly one number per token (including
// "nan" and "inf"), so a damaged value is seen as such instead of failing every later read.
// Threads: the thread that owns the stream.
class text_token_reader {
public:
    // Tokens longer than this are damage (no tag or number of these files comes close).
    static constexpr size_t max_token_length = 256;

    explicit text_token_reader(std::istream& in);

    // The next token; false at the end of the stream (eof and fail then set on the stream). A token
    // longer than max_token_length is consumed whole but handed out cut, and too_long() answers true
    // until the next token.
    bool next(std::string& token);
    bool too_long() const { return too_long_; }

    // Bytes left between the current position and the end, or -1 when the stream cannot tell
    // (not seekable). Used to bound counts read from the file by what the file can hold.
    int64_t remaining_bytes() const;

private:
    std::istream& in_;
    bool too_long_ = false;
};

// Whole-token conversions; false (output untouched) when the token is not exactly one number of the type.
bool parse_double(const std::string& token, double& value); // "nan", "inf", "-inf" accepted
bool parse_int32(const std::string& token, int32_t& value);
bool parse_uint32(const std::string& token, uint32_t& value);
bool parse_uint64(const std::string& token, uint64_t& value);
bool parse_bool(const std::string& token, bool& value); // "0" or "1" only

} // namespace vesk::calibration_tools
