#pragma once

// project_sections: the sections of the project file's <data> block, in the one order the writer emits
// them, and who reads and writes each.
//
// The table is final: every section the project file carries has its row from the start, and later parts
// of the program register an owner for a row; they never add, remove or reorder rows. A row is either
// - a project value, read and written by the project data itself (version, server map, selected server,
//   master names, display switches), or
// - an owner section, whose content belongs to another component (configuration, media system, show,
//   scene graph, cues, mappings, structured light, undo state, profiler and log settings). With an owner
//   registered, the owner writes the content inside the section's frame and reads it back. Without one the
//   section keeps the text found between its frame tags at the last load and writes it back unchanged, or
//   writes an empty frame when nothing was read: a project passes through a build that lacks the owner
//   without losing that section.
//
// Frames (the writer's bytes around an owner's content):
//   standard          "<tag>\n" content "\n</tag>\n"
//   no_break_before   "<tag>\n" content "</tag>\n"          (the configuration: its text ends with a break)
//   blank_line_before "\n<tag>\n" content "\n</tag>\n"      (the show)
// A kept text is everything between the end of the opening tag and the start of the matching closing tag
// (a nested tag of the same name, as the show's and media system's own texts carry, is matched), so a kept
// section is written back byte for byte.
//
// Besides the table, the reader accepts sections that are never written; of those, "<media_input_manager>"
// is an owner slot as well (read-only: without an owner its tokens are passed over).
//
// Threads: main thread (project load and save, owner registration).

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

namespace sorvel {

enum class section_kind {
    project_value, // read and written by the project data
    owner,         // content of another component, or kept text
};

enum class section_frame {
    standard,
    no_break_before,
    blank_line_before,
};

struct section_info {
    const char* tag; // without angle brackets, for example "media_system"
    section_kind kind;
    section_frame frame;
};

// What a component registers for its section.
struct section_owner {
    // Writes the content between the frame's lines.
    std::function<void(std::ostream& out)> write;
    // Reads the content; called right after the opening frame token. Unless reads_closing_tag, the frame's
    // closing token is left for the project reader, which reads one token and checks it.
    std::function<void(std::istream& in)> read;
    bool reads_closing_tag = false;
};

class project_sections {
public:
    static constexpr size_t section_count = 30;
    static constexpr const char* media_input_manager_tag = "media_input_manager";

    // The rows in writing order.
    static const std::array<section_info, section_count>& table();
    // The row whose opening tag is the token ("<tag>"), or null.
    static const section_info* find_by_token(std::string_view token);
    static std::string opening_tag(std::string_view tag);
    static std::string closing_tag(std::string_view tag);

    // Registers (replaces) the owner of an owner section or of the read-only slot; false, logged, for a tag
    // that is neither. An owner without write writes an empty frame.
    bool set_owner(const std::string& tag, section_owner owner);
    void remove_owner(const std::string& tag);
    bool has_owner(const std::string& tag) const;

    // The text kept for an owner-less section (null when none was read).
    const std::string* kept_text(const std::string& tag) const;
    void set_kept_text(const std::string& tag, std::string text);
    void clear_kept_text() { kept_.clear(); }

    // Writes an owner section: its frame around the owner's content, the kept text, or nothing inside.
    void write_section(std::ostream& out, const section_info& section) const;
    // Reads an owner section after its opening token (already read): through the owner, then one token
    // checked against the closing tag (unless the owner reads it); without an owner the text up to the
    // matching closing tag is kept. A kept text cut by the end of the input is dropped (logged), the old
    // one stays. Returns the last token read (the closing tag when all went well), which the project reader
    // takes as its current token.
    std::string read_section(std::istream& in, const std::string& tag);
    // The read-only slot: through its owner (then the closing check, token set to the token read); false,
    // nothing read, without an owner.
    bool read_only_section(std::istream& in, const std::string& tag, std::string& token);

    // Reads the raw text after an opening tag up to the matching closing tag, which is consumed. False
    // when the input ended first (text then holds what was read).
    static bool read_raw_section(std::istream& in, const std::string& tag, std::string& text);

private:
    std::map<std::string, section_owner, std::less<>> owners_;
    std::map<std::string, std::string, std::less<>> kept_;
};

// "token == ::std::string( \"</tag>\" )" through the assertion helper, reported as the project file's check
// at the caller's line.
bool check_closing_tag(const std::string& token, const std::string& closing, int line = __builtin_LINE());

} // namespace sorvel
