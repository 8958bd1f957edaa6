#pragma once

// The font faces the design names ("tahoma", "arial", "trebuc", "default_font", "flavin_bold.otf",
// "dejavu sans"), served by Debian's Liberation and DejaVu files. A face's file is looked for in the font
// folder first, then in Debian's font folders (/usr/share/fonts/truetype/liberation, .../dejavu).
//
// Threads: any (the table is constant).

#include <optional>
#include <string>
#include <vector>

namespace vesk::font {

struct registered_face {
    std::string name;         // as the design names it
    std::string regular_file; // Debian file serving it
    std::string bold_file;    // the bold face of the same family
};

class font_registry {
public:
    // The face registered under that name, compared without case (Windows font names are).
    static std::optional<registered_face> find(const std::string& name);
    static const std::vector<registered_face>& faces();
    // The path of a face's file: font_folder/file when it exists, else the first Debian folder holding
    // it; "" when none does.
    static std::string locate(const std::string& file, const std::string& font_folder);
    // The Debian folders searched after the font folder.
    static const std::vector<std::string>& system_folders();
    // The face used for a missing font (the design's fallback, tahoma).
    static constexpr const char* default_face = "tahoma";
};

} // namespace vesk::font
