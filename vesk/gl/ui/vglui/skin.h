#pragma once

// vglui::skin: the pictures the toolkit draws its items with (button faces, window-bar parts, arrows,
// icons), each a rectangle texture filed under a skin element (the style id items carry), a state
// (1 free, 2 mouse over, 3 selected) and a variant (0 for every picture of the skin folder).
//
// The interface owns one skin and loads it at start-up from the skins folder (directory 2 of the directory
// manager); Ctrl+Alt+Shift+F9 reloads it from the same folder. The picture files are listed in
// skin_elements.h. Items only borrow the textures: a texture obtained before a load is not valid after it.
//
// Lookup rules: element 46 (no picture) succeeds with no texture; a missing mouse-over or selected picture
// falls back to the free picture of the element; an unknown element, state or variant fails.
//
// Threads: the UI thread, with its GL context current for load, clear and destruction. No lock.

#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vesk::vglui {

class skin {
public:
    skin() = default;
    virtual ~skin();
    skin(const skin&) = delete;
    skin& operator=(const skin&) = delete;

    // Empties the skin and reads every picture of the table from the folder (trailing slashes and
    // backslashes of the folder are ignored). Missing files are skipped silently; a file that is not a
    // readable PNG is logged by the PNG reader and skipped.
    void load(const std::string& folder);
    // Reads one picture file into a new texture filed under (element, state, variant 0); nothing when the
    // file is missing, not a regular file, not a readable PNG or empty.
    void load_texture(std::string path, int32_t element, int32_t state);
    // Files a texture; the skin owns it from now on. A null or invalid texture is dropped. A key and variant
    // already filled is reported ("skin::set_texture : texture already exists") and replaced.
    void set_texture(std::unique_ptr<gl::texture_rectangle> texture, int32_t element, int32_t state, int32_t variant);
    // The texture of (element, state, variant): see the lookup rules above. On failure texture is left as the
    // caller set it, except for a missing variant of a present key (set to null).
    bool get_texture(gl::texture_rectangle*& texture, int32_t element, int32_t state, int32_t variant = 0) const;
    // Destroys every texture and empties the table.
    void clear();

    const std::string& folder() const { return folder_; }
    // Number of textures held.
    size_t texture_count() const;

    // Element 46 stands for "no picture".
    static constexpr int32_t element_none = 46;

private:
    std::string folder_;
    // element * 4 + state -> variant -> texture.
    std::map<int32_t, std::map<int32_t, std::unique_ptr<gl::texture_rectangle>>> textures_;
};

} // namespace vesk::vglui
