#include "vesk/gl/ui/vglui/skin.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/skin_elements.h"
#include "vesk/picture/png_io.h"

#include <GL/glew.h>

#include <filesystem>
#include <system_error>

namespace vesk::vglui {

namespace skin_files {

// The folder without its trailing separators, one "/" and the file name.
std::string picture_path(const std::string& folder, const std::string& file_name)
{
    if (folder.empty())
        return file_name;
    std::string path = folder;
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path + "/" + file_name;
}

int32_t key_of(int32_t element, int32_t state)
{
    return element * 4 + state;
}

} // namespace skin_files

skin::~skin()
{
    clear();
}

void skin::load(const std::string& folder)
{
    clear();
    folder_ = folder;
    for (const auto& picture : skin_pictures())
        load_texture(skin_files::picture_path(folder, picture.file_name), picture.element, picture.state);
}

void skin::load_texture(std::string path, int32_t element, int32_t state)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    picture::picture_rgba pixels;
    // A file that is not a readable PNG is reported by the reader; the picture then stays empty.
    if (!picture::load_png(path, pixels, false) || pixels.width() <= 0 || pixels.height() <= 0)
        return;
    auto texture = std::make_unique<gl::texture_rectangle>(true);
    texture->put_data(pixels.width(), pixels.height(), pixels.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    if (texture->is_valid())
        set_texture(std::move(texture), element, state, 0);
}

void skin::set_texture(std::unique_ptr<gl::texture_rectangle> texture, int32_t element, int32_t state, int32_t variant)
{
    if (!texture || !texture->is_valid())
        return;
    auto& variants = textures_[skin_files::key_of(element, state)];
    auto existing = variants.find(variant);
    if (existing != variants.end()) {
        VESK_ASSERT(0, "skin::set_texture : texture already exists");
        existing->second = std::move(texture);
        return;
    }
    variants.emplace(variant, std::move(texture));
}

bool skin::get_texture(gl::texture_rectangle*& texture, int32_t element, int32_t state, int32_t variant) const
{
    if (element == element_none) {
        texture = nullptr;
        return true;
    }
    auto found = textures_.find(skin_files::key_of(element, state));
    if (found == textures_.end() && (state == state_mouse_over || state == state_selected))
        found = textures_.find(skin_files::key_of(element, state_free));
    if (found == textures_.end())
        return false;
    const auto picture = found->second.find(variant);
    if (picture == found->second.end()) {
        texture = nullptr;
        return false;
    }
    texture = picture->second.get();
    return true;
}

void skin::clear()
{
    textures_.clear();
}

size_t skin::texture_count() const
{
    size_t count = 0;
    for (const auto& [key, variants] : textures_)
        count += variants.size();
    return count;
}

} // namespace vesk::vglui
