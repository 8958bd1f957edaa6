#include "products/sorvel/app/keyboard_shortcut.h"

#include "vesk/gl/gl_window_messages.h"

namespace sorvel {

namespace keyboard_shortcut_detail {

namespace gl = vesk::gl;

keyboard_shortcut row(const char* description, int32_t key, bool ctrl, bool alt, bool shift, int32_t command,
                      bool while_typing = false)
{
    keyboard_shortcut record;
    record.key_code = key;
    record.ctrl = ctrl;
    record.alt = alt;
    record.shift = shift;
    record.command_id = command;
    record.description = description;
    record.active_while_typing = while_typing;
    return record;
}

std::vector<keyboard_shortcut> make_global_table()
{
    constexpr bool y = true;
    constexpr bool n = false;
    return {
        row("Show/Hide UI", gl::vk_tab, n, n, n, 16, true),
        row("Select Previous UI Container", gl::vk_tab, y, n, n, 18),
        row("Select Next UI Container", gl::vk_tab, y, n, y, 17),
        row("Toggle Fullscreen (VNC)", gl::vk_tab, n, n, y, 19),
        row("Play/Pause", gl::vk_space, n, n, n, 10003064),
        row("Play/Pause", shortcut_keys::media_play_pause, n, n, n, 10003064),
        row("Play/Pause", shortcut_keys::play, n, n, n, 10003064),
        row("Show Console", 'H', y, y, y, 10003065),
        row("Undo", 'Z', y, n, n, 313),
        row("Redo", 'Y', y, n, n, 314),
        row("Synchronize All Servers", gl::vk_return, y, n, n, 130001001),
        row("Load Default Project", 'L', y, n, n, 130001003),
        row("Load Project...", 'L', y, n, y, 130001005),
        row("Save Default Project", 'S', y, n, n, 130001007),
        row("Save Incremental", 'S', y, y, n, 130001013),
        row("Save Project...", 'S', y, n, y, 130001008),
        row("Show Profiler", 'P', y, n, y, 130002015),
        row("Quit Sorvel", 'Q', y, n, n, 130001010),
        row("Show Settings", 'S', n, y, n, 130001501),
        row("Show Shadow", 'Z', n, y, n, 130001506),
        row("Show 3D Scene", 'C', n, y, n, 130001502),
        row("Dravo Workflow", 'C', n, y, y, 130001508),
        row("Show I/O Manager", 'I', n, y, n, 130001503),
        row("Show Mapping Manager", 'M', n, y, n, 130001505),
        row("Show Network Monitor", 'N', n, y, n, 130001504),
        row("Show Timeline", 'T', n, y, n, 130002001),
        row("Show Screen Mixer", 'T', n, y, y, 130002014),
        row("Show File Manager", 'F', n, y, n, 130002002),
        row("Show Keyframe Editor", 'K', n, y, n, 130002004),
        row("Show Cue Editor", 'Q', n, y, n, 130002005),
        row("Show Color Correction", 'G', n, y, n, 130002013),
        row("Show FX Graph", 'X', n, y, n, 130002012),
        row("Show Preview Window", 'V', n, y, n, 130002006),
        row("Show Output Control", 'O', n, y, n, 130002501),
        row("Show Timecode Menu", 'D', n, y, n, 130002502),
        row("Show Rendering Menu", 'R', n, y, n, 130002503),
        row("Show Undo Stack Menu", 'U', n, y, n, 130002504),
        row("Show Logs Menu", 'L', n, y, n, 130003501),
        row("Reset UI Pan/Zoom", '0', n, y, n, 130004001),
        row("Reset UI Pan/Zoom", gl::vk_numpad0, n, y, n, 130004001),
        row("Hide All UI Widgets", 'W', y, n, y, 130004002),
        row("Toggle Canvas View", gl::vk_f11, n, n, n, 130004504),
        row("Load Workspace 1", '5', n, y, n, 130005001),
        row("Load Workspace 2", '6', n, y, n, 130005002),
        row("Load Workspace 3", '7', n, y, n, 130005003),
        row("Load Workspace 4", '8', n, y, n, 130005004),
        row("Save Workspace 1", '5', y, y, n, 130005006),
        row("Save Workspace 2", '6', y, y, n, 130005007),
        row("Save Workspace 3", '7', y, y, n, 130005008),
        row("Save Workspace 4", '8', y, y, n, 130005009),
        row("Show Help Menu", gl::vk_f1, n, n, n, 130005501),
        row("Gather All Windows in UI", gl::vk_f1 + 2, n, n, n, 20),
        row("Screenshot All Windows", gl::vk_f1 + 3, y, y, y, 130004003),
        row("Show Advanced Options Menu", gl::vk_f1 + 6, y, y, y, 120215000),
        row("Activate/Deactivate VSync", 'V', y, y, y, 328),
    };
}

} // namespace keyboard_shortcut_detail

std::string keyboard_shortcut::display_text() const
{
    std::string text;
    if (ctrl)
        text += "Ctrl+";
    if (shift)
        text += "Shift+";
    if (alt)
        text += "Alt+";
    return text + (key_name.empty() ? vesk::vglui::key_name(key_code) : key_name);
}

vesk::vglui::key_shortcut keyboard_shortcut::to_toolkit() const
{
    vesk::vglui::key_shortcut record(description, group, key_code, ctrl, alt, shift, command_id, key_state_mask, false);
    record.text = key_name;
    return record;
}

const std::vector<keyboard_shortcut>& global_shortcut_table()
{
    static const std::vector<keyboard_shortcut> table = keyboard_shortcut_detail::make_global_table();
    return table;
}

} // namespace sorvel
