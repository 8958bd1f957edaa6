#pragma once

// The message format of the Hovrane network tool, which talks to the server on the same computer over local
// UDP: the magic line, "<version/> 1 0", one command element (type, an optional value text, an optional
// binary part) and the magic again. The reader takes any bytes: a binary part's length is bounded by the
// bytes that follow it in the text, so a message never asks for more than it holds.
//
// Threads: pure functions.

#include <cstdint>
#include <string>

namespace vesk::socket {

inline constexpr const char* hovrane_magic = "C7318562-0230-40D6-A61C-B1985D36F382";

// Command types.
inline constexpr int32_t hovrane_ask_program_name = 1; // tool to server, no value
inline constexpr int32_t hovrane_program_name = 2;     // server to tool: the executable's file name
inline constexpr int32_t hovrane_quit = 7;             // tool to server: save the default project and quit

// The message text of a type, a value text (left out when empty) and a binary part (left out when empty).
std::string write_hovrane_message(int32_t type, const std::string& value, const std::string& bin);

// Parses a message text: sets the type, value and binary part it finds (the version is read, not kept);
// true when a type was read. A failed check ("</type>", "</bin>", the closing magic, a binary length beyond
// the text) is reported through the assertion report, naming what was expected, and reading goes on where
// the text allows.
bool read_hovrane_message(const std::string& text, int32_t& type, std::string& value, std::string& bin);

} // namespace vesk::socket
