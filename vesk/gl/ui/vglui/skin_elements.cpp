#include "vesk/gl/ui/vglui/skin_elements.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vesk::vglui {

namespace skin_element_tables {

struct stem_entry {
    int32_t element;
    const char* stem;
};

// STEM_free.png (free) and STEM_selected.png (selected).
const stem_entry free_and_selected[] = {
    {1, "button"},
    {7, "widget_bar_rectangle"},
    {8, "widget_bar_round"},
    {10, "widget_minimize"},
    {11, "widget_maximize"},
    {12, "widget_close"},
    {13, "widget_pin"},
    {14, "widget_info"},
    {15, "button_clip"},
    {21, "cancelbig"},
    {22, "cancelsmall"},
    {25, "play"},
    {28, "pause"},
    {30, "previous"},
    {31, "next"},
    {32, "refresh"},
    {33, "go"},
    {34, "up"},
    {35, "down"},
    {36, "left"},
    {37, "right"},
    {41, "resize"},
    {60, "new"},
    {62, "export"},
    {63, "import"},
    {64, "delete"},
    {67, "synch"},
    {75, "scroll_left"},
    {76, "scroll_right"},
    {77, "new_tab"},
    {88, "save"},
    {91, "convert"},
    {103, "minus"},
    {114, "up_square"},
    {115, "down_square"},
    {122, "widget_invalid_bar_rectangle"},
    {124, "auto"},
    {125, "offline"},
    {126, "configure"},
    {127, "blending"},
    {128, "dravo"},
    {131, "power"},
    {137, "thumbnail_view"},
    {140, "break_ring"},
    {141, "create_ring"},
    {145, "previous_frame"},
    {146, "next_frame"},
    {147, "previous_strobe"},
    {148, "next_strobe"},
    {167, "previous_region"},
    {168, "next_region"},
    {169, "align_left"},
    {170, "align_center_horizontal"},
    {171, "align_right"},
    {172, "align_top"},
    {173, "align_center_vertical"},
    {174, "align_bottom"},
    {175, "go_to_top"},
    {183, "skin_flip"},
    {184, "skin_flop"},
    {185, "skin_fit_screen"},
    {186, "skin_fit_width"},
    {187, "skin_fit_height"},
};

// STEM.png (free) and STEM_selected.png (selected).
const stem_entry plain_and_selected[] = {
    {6, "widget_scroll"},
    {23, "delete_emboss"},
    {50, "button_keyframe"},
    {51, "skin_play_once"},
    {52, "skin_play_loop"},
    {53, "skin_play_pingpong"},
    {65, "single_file"},
    {66, "multiple_file"},
    {101, "close_pin"},
    {102, "free_pin"},
    {112, "skin_pop_up"},
    {113, "skin_check"},
    {129, "skin_calibration"},
    {130, "skin_lock_square"},
    {134, "new_folder"},
    {135, "star"},
    {138, "skin_task"},
    {142, "new_node"},
    {182, "skin_advanced_search"},
    {188, "skin_display_ident"},
    {189, "skin_display_info"},
    {190, "skin_freeze"},
    {191, "skin_preview"},
    {192, "skin_settings"},
    {195, "skin_display_cross"},
    {196, "skin_display_grid"},
    {197, "skin_display_lines"},
    {198, "skin_silent_calibration"},
    {199, "skin_push_agglu"},
    {200, "skin_audio_wave"},
    {201, "skin_keyframe"},
    {203, "skin_graph_assets"},
};

// STEM.png (free) only.
const stem_entry single[] = {
    {16, "error"},
    {26, "play_big_transparent"},
    {29, "pause_big_transparent"},
    {69, "valid"},
    {70, "not_valid"},
    {71, "right_arrow"},
    {72, "left_arrow"},
    {73, "up_arrow"},
    {74, "down_arrow"},
    {80, "skin_translate"},
    {81, "skin_scale"},
    {82, "skin_rotate"},
    {83, "skin_camera"},
    {92, "stopcancel"},
    {93, "stopcancel_16"},
    {100, "skin_measurement"},
    {105, "grid_color"},
    {119, "file"},
    {120, "folder"},
    {132, "auto_run_boot"},
    {133, "auto_run"},
    {143, "unfold_on"},
    {144, "unfold_off"},
    {149, "loopmode"},
    {150, "playonce"},
    {151, "pingpong"},
    {152, "alpha"},
    {154, "colorcorrection"},
    {155, "crop"},
    {156, "geometry"},
    {157, "rotation"},
    {158, "volumeoff"},
    {159, "volumeon"},
    {160, "nosound"},
    {161, "freerun"},
    {162, "preferred_clip"},
    {163, "snowflake"},
    {164, "stopwatch"},
    {165, "preferred_filemanager"},
    {166, "lock_widget_tab"},
    {193, "skin_minus_8"},
    {194, "skin_plus_8"},
    {206, "connection_order"},
    {207, "usb_order"},
    {208, "radio_order"},
};

// Elements listed one by one: the file of each state, empty for none.
struct listed_entry {
    int32_t element;
    const char* free;
    const char* mouse_over;
    const char* selected;
};
const listed_entry listed[] = {
    {3, "combo_free.png", "", ""},
    {17, "error.png", "", ""},
    {18, "warning.png", "", "warning.png"},
    {39, "lock_selected.png", "", "lock_free.png"},
    {40, "eye_selected.png", "", "eye_free.png"},
    {57, "transparent.png", "", "transparent.png"},
    {61, "", "", "new_selected_small.png"},
    {79, "link.png", "", "unlink.png"},
    {85, "browse_off.png", "", "browse_on.png"},
    {86, "rec_big_off.png", "", "rec_big_on.png"},
    {87, "stoprec_off.png", "", "stoprec_on.png"},
    {98, "triangle_closed.png", "", "triangle_closed.png"},
    {99, "triangle_opened.png", "", "triangle_opened.png"},
    {104, "", "", "minus_selected_small.png"},
    {107, "warning_14.png", "", "warning_14.png"},
    {108, "warning_soundonly.png", "", "warning_soundonly.png"},
    {109, "home_hover.png", "", "home_off.png"},
    {110, "back_hover.png", "", "back_off.png"},
    {111, "menu_bars.png", "", "menu_bars.png"},
    {116, "mediaicon.png", "", "mediaicon.png"},
    {117, "audio_icon_16.png", "", "audio_icon_16.png"},
    {118, "audio_mute_icon_16.png", "", "audio_mute_icon_16.png"},
    {121, "snapshot_off.png", "", "snapshot_on.png"},
    {139, "matrix_selected_sorvel.png", "", "matrix_hover_sorvel.png"},
    {153, "blending.png", "", ""},
    {178, "cancel_search_free.png", "cancel_search_mouse_over.png", ""},
    {179, "search_free.png", "search_mouse_over.png", "search_selected.png"},
    {181, "skin_link_ratio.png", "skin_link_ratio_mouse_over.png", "skin_link_ratio_selected.png"},
    {204, "skin_graph_enablepreview_off.png", "", "skin_graph_enablepreview_on.png"},
};

std::vector<skin_picture> build()
{
    std::vector<skin_picture> pictures;
    for (const auto& entry : free_and_selected) {
        pictures.push_back({entry.element, 1, std::string(entry.stem) + "_free.png"});
        pictures.push_back({entry.element, 3, std::string(entry.stem) + "_selected.png"});
    }
    for (const auto& entry : plain_and_selected) {
        pictures.push_back({entry.element, 1, std::string(entry.stem) + ".png"});
        pictures.push_back({entry.element, 3, std::string(entry.stem) + "_selected.png"});
    }
    for (const auto& entry : single)
        pictures.push_back({entry.element, 1, std::string(entry.stem) + ".png"});
    for (const auto& entry : listed) {
        const std::pair<int32_t, const char*> states[] = {{1, entry.free}, {2, entry.mouse_over}, {3, entry.selected}};
        for (const auto& [state, file] : states)
            if (file[0] != '\0')
                pictures.push_back({entry.element, state, file});
    }
    std::stable_sort(pictures.begin(), pictures.end(), [](const skin_picture& a, const skin_picture& b) {
        return a.element != b.element ? a.element < b.element : a.state < b.state;
    });
    return pictures;
}

} // namespace skin_element_tables

const std::vector<skin_picture>& skin_pictures()
{
    static const std::vector<skin_picture> pictures = skin_element_tables::build();
    return pictures;
}

int32_t skin_element_count()
{
    std::set<int32_t> elements;
    for (const auto& picture : skin_pictures())
        elements.insert(picture.element);
    return static_cast<int32_t>(elements.size());
}

} // namespace vesk::vglui
