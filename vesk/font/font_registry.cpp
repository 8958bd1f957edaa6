#include "vesk/font/font_registry.h"

#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <algorithm>
#include <cctype>

namespace vesk::font {
namespace font_registry_detail {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace font_registry_detail

const std::vector<registered_face>& font_registry::faces()
{
    // Liberation Sans is metric-compatible with Arial; DejaVu Sans is the wide humanist sans closest to
    // Tahoma, the design's default and fallback face.
    static const std::vector<registered_face> table = {
        {"tahoma", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
        {"arial", "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"},
        {"trebuc", "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"},
        {"default_font", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
        {"flavin_bold.otf", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
        {"dejavu sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    };
    return table;
}

std::optional<registered_face> font_registry::find(const std::string& name)
{
    const std::string key = font_registry_detail::lower(name);
    for (const registered_face& face : faces())
        if (face.name == key)
            return face;
    return std::nullopt;
}

const std::vector<std::string>& font_registry::system_folders()
{
    static const std::vector<std::string> folders = {"/usr/share/fonts/truetype/liberation",
                                                     "/usr/share/fonts/truetype/dejavu"};
    return folders;
}

std::string font_registry::locate(const std::string& file, const std::string& font_folder)
{
    if (!font_folder.empty()) {
        const std::string path = system::path_text::make_path(font_folder, file);
        if (system::system_tools::file_exists(path))
            return path;
    }
    for (const std::string& folder : system_folders()) {
        const std::string path = system::path_text::make_path(folder, file);
        if (system::system_tools::file_exists(path))
            return path;
    }
    return {};
}

} // namespace vesk::font
