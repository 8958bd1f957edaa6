#pragma once

// The transform renderer and its effect form "transform_3D": draws input 0 as a placed, rotated,
// cropped and colour-corrected quad on whatever framebuffer is bound, optionally blends it in the
// fragment program against a copy of the background (input 1) and takes its alpha from a second picture
// (input 2). The caller owns the projection, the framebuffer, the GL blend state and the current colour
// (which carries the opacity); the renderer sets only the modelview matrix and the fragment program.
//
// Threads: callers that drive the renderer directly (the layers, the composer, the test card) write the
// fields and call render_transformed on their drawing thread. The effect form is edited on the main
// thread and may render on a dialog's render thread: apply_parameters publishes a copy of the fields
// under a lock and each frame renders from one snapshot of that copy, so a frame never mixes values of
// two edits nor reads fields while the main thread writes them.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vesk::media::fx {

// Every value the renderer reads besides the inputs. "Parameter" fields are the effect's parameters;
// the rest only direct callers set.
struct transform_settings {
    double brightness = 0;
    double contrast = 0;
    double gamma_r = 1;
    double gamma_g = 1;
    double gamma_b = 1;
    double hue = 0;
    double saturation = 1;
    double lightness = 0;
    double color_r = 1;
    double color_g = 1;
    double color_b = 1;
    double shadows_hue = 0;
    double shadows_gain = 0;
    double midtones_hue = 0;
    double midtones_gain = 0;
    double highlights_hue = 0;
    double highlights_gain = 0;
    bool invert_r = false;
    bool invert_g = false;
    bool invert_b = false;
    double output_black_level = 0;
    double output_white_level = 1;
    double input_black_level = 0;
    double input_white_level = 1;
    double crop_left = 0;
    double crop_right = 1;
    double crop_top = 1;
    double crop_bottom = 0;
    double crop_pan_x = 0;
    double crop_pan_y = 0;
    double crop_soft_edge = 0;
    double crop_resize = 0; // a flag: above 0.5 the crop window fills the quad
    double rotate_x = 0;    // degrees about the pivot
    double rotate_y = 0;
    double rotate_z = 0;
    double perspective = 0; // only steers the choice of the straight program

    // Caller-only.
    int32_t blend_mode = 0;
    double alpha_brightness = 0;
    double alpha_contrast = 1;
    double alpha_gamma = 1;
    bool alpha_invert = false;
    bool disable_alpha_transfer = false;
    bool alpha_from_intensity = false;
    bool show_alpha = false;
    bool downscaling_hq = false;
    bool curves_enabled = false;
    // 256 x 1 RGBA float curves table (1024 floats); any other size becomes the identity ramp.
    std::vector<float> curves_picture;
};

class transform_fx : public light_fx, public transform_settings {
public:
    static constexpr const char* registered_fx_name = "transform_3D";

    transform_fx();
    ~transform_fx() override;

    // Registers "transform_3D" with the factory and builds the seventeen programs once. A GL context
    // must be current.
    static void register_fx();

    // Draws input 0 with the fields as they stand. Position, pivot offset and scale are in output units
    // (0..1, y up); (x, y) is the quad's centre; z is the pivot's depth in pixels.
    void render_transformed(int32_t output_width, int32_t output_height, float x, float y, float z,
                            float pivot_offset_x, float pivot_offset_y, float scale_x, float scale_y);

    void apply_parameters() override;
    void store_parameters() override;

    // The settings the effect form renders with: those of the last apply.
    transform_settings published_settings() const;
    // The program the last draw used (for tests and statistics).
    int32_t last_program() const { return last_program_; }

protected:
    void create_resources() override;
    void release_resources() override;
    // The effect form: the picture fills the output, drawn from one snapshot of the published settings.
    void render(int32_t width, int32_t height) override;

private:
    void draw(const transform_settings& settings, int32_t output_width, int32_t output_height, float x, float y,
              float z, float pivot_offset_x, float pivot_offset_y, float scale_x, float scale_y);
    void publish();

    gl::texture_rectangle curves_texture_;
    mutable std::mutex published_mutex_;
    transform_settings published_;
    int32_t last_program_ = -1;
};

} // namespace vesk::media::fx
