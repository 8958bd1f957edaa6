#pragma once

// vglui::icon: a picture item (item type 29) that draws a texture fitted into its rectangle, optionally
// keeping the texture's aspect ratio and flipped; without a valid texture it shows a framed box with its
// label. A texture provider, when set, is asked for the picture before every draw. It takes no input.
//
// Text form: "<icon>" with "<icon_item>" (the texture is not part of it).
//
// Threads: the UI thread.

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/item.h"

#include <functional>
#include <memory>

namespace vesk::vglui {

class icon : public item {
public:
    using texture_provider = std::function<gl::texture_rectangle()>;

    icon(std::string name, int32_t id);
    ~icon() override;

    int32_t type() const override { return type_icon; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override;
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;

    // Shares the texture; with resize the icon takes the texture's size.
    void set_texture(const gl::texture_rectangle& picture, bool resize);
    void set_texture(const gl::texture_rectangle& picture) override { set_texture(picture, false); }
    gl::texture_rectangle texture() const override { return icon_texture_; }
    void set_texture_provider(texture_provider provider) { texture_provider_ = std::move(provider); }
    void set_flipped(bool value) { flipped_ = value; }
    void set_keep_aspect_ratio(bool value) { keep_aspect_ratio_ = value; }

    // Where a texture of tw x th lands in the rectangle (x, y, w, h) when its aspect ratio is kept.
    static void fit_keeping_aspect(int32_t tw, int32_t th, int32_t& x, int32_t& y, int32_t& w, int32_t& h);

    // Makes "<icon>" read back as an icon.
    static void register_tags();

private:
    gl::texture_rectangle icon_texture_{true};
    texture_provider texture_provider_;
    std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
    bool flipped_ = false;
    bool keep_aspect_ratio_ = false;
};

} // namespace vesk::vglui
