#pragma once

// nvvfx_background_removal_fx ("NV VFX bg removal", category 10 Keying): removes the background of its input
// with the video-effects SDK's "GreenScreen" effect, which computes a one-byte matte of the foreground. The
// output is white with the matte as alpha, or (parameter 1 "apply tex color" on, the default) the input
// colour multiplied by the matte, with the matte as alpha. The SDK is reached through
// platform/nvidia/video_effects (a stand-in here: "not found" unless a test simulates it).
//
// SDK (process-wide, one for every instance): located once, in ONE configured folder (the settings' sdk
// folder, else the factory's base folder) and never along PATH: the first entry whose lower-cased name
// contains "nvidia_vfx_sdk" is the SDK folder, and only its runtime libraries are loaded. Set-up runs once,
// at registration: CreateEffect "GreenScreen", ModelDir, Mode 0, CudaGraph 1 (an optimisation: a failure
// there is logged and set-up goes on), a CUDA stream, Load, then the compositing program "alpha_comp_fp". Any
// other failing step is logged and the effect handle is destroyed again, so renders report "not
// initialized" (rate-limited) instead of failing in the SDK every frame.
//
// Per frame: the input is redrawn at the processing size (at least 512 x 288) top row first, read back as
// BGR into one of two pixel-pack buffers, the buffer read at the previous frame goes through the SDK, and
// the matte is uploaded and composited over the unit square. A new buffer pair holds nothing until its
// second frame, and an unfilled buffer is never processed: the first frame after a size change draws
// nothing. Every warning of the render path is logged at most once per 5 s per message.
//
// Threads: set-up on the main thread with the shared GL context current; render on the thread that draws
// the owner. The shared SDK state is guarded by one lock, and one SDK run at a time uses the shared handle;
// per-effect state belongs to the render thread.

#include "platform/nvidia/video_effects.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/pixel_buffer_ring.h"
#include "vesk/gl/texture_pbo.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk::media::fx {

struct builtin_fx_row;

struct background_removal_settings {
    // The one folder searched for the SDK; empty: the factory's base folder.
    std::string sdk_folder;
    // Milliseconds of a monotonic clock, for the rate limit of the warnings; empty: the steady clock.
    std::function<int64_t()> clock_ms;
};

// The compositing program's text (Cg spelling, for the prelude), entry point "alpha_comp_fp"; uniforms in id
// order: tex_fg, tex_mask, fg_size, mask_size, apply_tex_color.
const std::string& alpha_comp_source();

class nvvfx_background_removal_fx : public light_fx {
public:
    static constexpr const char* registered_fx_name = "NV VFX bg removal";
    static constexpr int32_t apply_tex_color_id = 1;
    static constexpr int64_t report_period_ms = 5000;
    static constexpr int32_t min_processing_width = 512;
    static constexpr int32_t min_processing_height = 288;

    nvvfx_background_removal_fx();
    ~nvvfx_background_removal_fx() override;

    static void set_settings(background_removal_settings settings);
    // The SDK folder of the search folder: the first entry (files and folders, depth first, a folder's
    // contents before the folder, names in order, hidden ones skipped) whose lower-cased name contains
    // "nvidia_vfx_sdk"; the folder itself when its own name does; empty when none.
    static std::string find_sdk(const std::string& search_folder);
    // Locates and loads the SDK (once) and sets it up (once, when loaded and no handle exists). Needs a GL
    // context current for the compositing program.
    static void setup_background_removal();
    // Destroys the shared handle and forgets the located SDK (shut-down, and tests between set-ups).
    static void shutdown_sdk();
    static bool has_sdk_handle();
    // The registration of the built-in row "NV VFX bg removal": the row, then the SDK set-up.
    static void register_row(const builtin_fx_row& row);

    void apply_parameters() override;

    // The size the last frame was processed at.
    int32_t processing_width() const { return processing_width_; }
    int32_t processing_height() const { return processing_height_; }

protected:
    void create_resources() override {}
    void release_resources() override;
    void render(int32_t width, int32_t height) override;

private:
    bool prepare(int32_t width, int32_t height, const gl::texture_rectangle& input);
    bool run(int32_t width, int32_t height);
    void composite(const gl::texture_rectangle& input);

    platform::nvidia::nvcv_image source_view_;
    platform::nvidia::nvcv_image matte_view_;
    platform::nvidia::nvcv_image gpu_source_;
    platform::nvidia::nvcv_image gpu_matte_;
    gl::texture_rectangle staging_;
    std::unique_ptr<gl::texture_pbo> matte_;
    int32_t matte_width_ = 0;
    int32_t matte_height_ = 0;
    gl::texture_rectangle matte_texture_;
    std::unique_ptr<gl::framebuffer> framebuffer_;
    std::shared_ptr<gl::gl_pbo> read_back_;
    bool read_back_mapped_ = false;
    bool apply_tex_color_ = true;
    int32_t processing_width_ = 0;
    int32_t processing_height_ = 0;
};

} // namespace vesk::media::fx
