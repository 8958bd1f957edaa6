#pragma once

// The small reading and writing steps the key forms share (internal to the key files; not part of sg.h).
//
// Every reader of the key forms follows one pattern: open_element puts the stream back when the opening tag
// is missing; inside, a value is read and then check_close_tag compares the next token with the element's
// closing tag, reporting a mismatch through VESK_ASSERT (which names the expected tag) and going on.

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::sg::key_text {

// Reads one token; true when it is `tag`. Otherwise the stream is put back where it was (state cleared).
bool open_element(std::istream& in, const char* tag);
// Reads the next token and reports (VESK_ASSERT naming the tag) when it is not `closing_tag`.
bool check_close_tag(std::istream& in, const std::string& closing_tag);

// Value then closing tag. A value that does not convert leaves the stream failed, which ends every loop.
void read_int(std::istream& in, int32_t& value, const char* closing_tag);
void read_double(std::istream& in, double& value, const char* closing_tag);
void read_bool(std::istream& in, bool& value, const char* closing_tag);
template <int N>
void read_vector(std::istream& in, math::vector<N, double>& value, const char* closing_tag);

void write_double(std::ostream& out, double value); // shortest exact text, non-finite as 0
template <int N>
void write_vector(std::ostream& out, const math::vector<N, double>& value); // blank-separated, non-finite as 0

} // namespace vesk::sg::key_text
