#pragma once

// "asc_cdl_fx": the ASC colour decision list on input 0 — slope, offset and power per channel, then
// saturation around the Rec. 709 luma — drawn with the colour library's ASC_CDL_fp (see
// color_transform_programs.h). The effect is saved in the base XML form (its three "R", "G" and "B"
// triples come back in order).
//
// Threads: edited on the main thread, rendered with a GL context current, possibly on another thread:
// apply_parameters publishes the values under a lock and each frame renders from one snapshot of them, so a
// frame never mixes two edits nor reads the parameter list while the main thread writes it. The
// per-instance program is made on the first render.

#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace vesk::media::fx {

// The values one frame of "asc_cdl_fx" draws with (red, green, blue).
struct cdl_settings {
    float slope[3] = {1, 1, 1};
    float offset[3] = {0, 0, 0};
    float power[3] = {1, 1, 1};
    float saturation = 1;
};

class asc_cdl_fx : public light_fx {
public:
    static constexpr const char* registered_fx_name = "asc_cdl_fx";

    // Parameter ids: headings 1, 5, 9 and the spacer 13 are read-only texts.
    static constexpr int32_t slope_r = 2;
    static constexpr int32_t offset_r = 6;
    static constexpr int32_t power_r = 10;
    static constexpr int32_t saturation_id = 14;

    asc_cdl_fx();
    ~asc_cdl_fx() override;

    // Registers "asc_cdl_fx" with the factory (category 1, Color Correction).
    static void register_fx();

    void apply_parameters() override;
    // The values the next frame draws with: those of the last apply.
    cdl_settings published_settings() const;

protected:
    void create_resources() override {}
    void release_resources() override;
    void render(int32_t width, int32_t height) override;

private:
    std::shared_ptr<gl::cg::fragment_program> program_;
    mutable std::mutex published_mutex_;
    cdl_settings published_;
};

} // namespace vesk::media::fx
