#pragma once

// The Advanced Options panel's control ids (offsets from the panel's base id) and sizes, shared by its
// building and its event handling. Menu-setting toggles use their setting's id (21 to 73) as offset.
//
// Threads: the main thread.

#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>
#include <cstdint>

namespace vesk {

struct advanced_options_ids {
    static constexpr int32_t show_hide = 0; // the event that shows or hides the panel
    static constexpr int32_t panel = 1;
    static constexpr int32_t zlib = 5;
    static constexpr int32_t show_control = 7;
    static constexpr int32_t send_message = 8;
    static constexpr int32_t restart_on_thread_crash = 12;
    static constexpr int32_t first_menu_setting = 21;
    static constexpr int32_t last_menu_setting = 73;
    static constexpr int32_t profiler_v2_setting = 58;
    static constexpr int32_t mipmap_level = 103;
    static constexpr int32_t log_file_expiry = 106;
    static constexpr int32_t vp_transformation_delay = 107;
    static constexpr int32_t accepted_108 = 108;
    static constexpr int32_t use_core_paths = 109;
    static constexpr int32_t default_shader_lang = 110;
    static constexpr int32_t verbose = 111;
    static constexpr int32_t use_debug_groups = 112;
    static constexpr int32_t debug_output = 113;
    static constexpr int32_t first_source = 114;   // to 119: source bits 1 .. 32
    static constexpr int32_t first_type = 120;     // to 128: type bits 1 .. 256
    static constexpr int32_t first_severity = 129; // to 132: severity bits 1 .. 8
    static constexpr int32_t trigger_gl_error = 133;
    static constexpr int32_t dump_gl_state = 134;
    static constexpr int32_t accepted_135 = 135;
    static constexpr int32_t h264_max_size = 136;

    static constexpr int32_t control_width = 130;
    static constexpr int32_t wide_control_width = 160;

    // The panel when it is still one of the UI's windows; otherwise null (and the pointer is forgotten: the
    // UI destroyed it with its other windows).
    static vglui::widget* live_panel(vglui::widget*& panel)
    {
        if (!panel)
            return nullptr;
        if (vglui::vglui_interface::exists()) {
            const auto& windows = vglui::vglui_interface::instance()->containers();
            if (std::find(windows.begin(), windows.end(), panel) != windows.end())
                return panel;
        }
        panel = nullptr;
        return nullptr;
    }
};

} // namespace vesk
