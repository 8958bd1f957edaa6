#pragma once

// Token reading shared by the spline readers of outside text (curves, curve files, warp grids): a token is
// a run of non-blank characters, and one longer than max_token_length fails the stream instead of growing
// without bound. Numbers are converted whole: "1.5x" is not a number.
//
// Threads: none of this keeps state.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace vesk::gl::splines::spline_text {

inline constexpr size_t max_token_length = 4096;

// The next token; false (and the stream failed) at the end of the stream or for an overlong token.
bool read_token(std::istream& in, std::string& token);

// Whole-token conversions; false for anything else, a non-finite double included (nothing stored).
bool to_double(const std::string& token, double& value);
bool to_int(const std::string& token, int& value);

// Reads one token and converts it; false (stream failed) when the token is missing or not a number.
bool read_double(std::istream& in, double& value);
bool read_int(std::istream& in, int& value);

} // namespace vesk::gl::splines::spline_text
