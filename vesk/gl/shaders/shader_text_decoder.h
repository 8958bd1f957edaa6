#pragma once

// Shader texts stored in packed form (pieces separated by '*', each base64 with '-' in place of '/',
// XOR-combined with one key, zlib-compressed): the system component's packed-text unpacking. A fragment
// program whose source does not compile, and that has no earlier program, tries the unpacked form of
// its text once.
//
// Threads: any (pure function).

#include <string>

namespace vesk::gl {

// The unpacked text (pieces joined, carriage returns turned into line feeds); empty when the text is not
// a packed text.
std::string decode_shader_text(const std::string& text);

} // namespace vesk::gl
