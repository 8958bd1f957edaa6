#include "vesk/gl/ui/vglui/static_data.h"

#include <sstream>

namespace vesk::vglui {

namespace static_data_tables {

// One panel's place in the four preset workspaces.
struct preset_place {
    int x = 0;
    int y = 0;
    bool shown = false;
};
struct preset_entry {
    int container_id = 0;
    preset_place slots[4];
};

// The application's panels in slots 1 to 4 (the order within a slot has no effect on loading).
const preset_entry presets[] = {
    {10100221, {{50, 50, false}, {50, 50, false}, {50, 50, false}, {50, 50, false}}},
    {10113001, {{50, 50, false}, {50, 50, false}, {50, 50, false}, {50, 50, false}}},
    {20000037, {{863, 17, false}, {863, 17, false}, {863, 17, false}, {863, 17, false}}},
    {20030121, {{1033, 87, false}, {1033, 87, false}, {1033, 87, false}, {1033, 87, false}}},
    {20000040, {{400, 400, false}, {400, 400, false}, {400, 400, false}, {400, 400, false}}},
    {20001800, {{122, 87, false}, {122, 87, false}, {122, 87, false}, {122, 87, false}}},
    {70753101, {{0, 50, false}, {0, 50, false}, {0, 50, false}, {224, 184, false}}},
    {10147000, {{937, 417, false}, {937, 417, false}, {794, 611, true}, {937, 417, false}}},
    {120215500, {{600, 400, false}, {600, 400, false}, {600, 400, false}, {600, 400, false}}},
    {10114000, {{400, 400, false}, {400, 400, false}, {400, 400, false}, {400, 400, false}}},
    {120210000, {{400, 400, false}, {400, 400, false}, {400, 400, false}, {400, 400, false}}},
    {120200000, {{400, 400, false}, {400, 400, false}, {400, 400, false}, {400, 400, false}}},
    {10100275, {{451, 91, false}, {18, 85, true}, {451, 91, false}, {18, 85, false}}},
    {13, {{0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}},
    {10003078, {{308, 173, false}, {308, 173, false}, {234, 611, true}, {308, 173, false}}},
    {15, {{1319, 23, true}, {1319, 23, true}, {1319, 23, true}, {1319, 23, true}}},
    {10003002, {{526, 54, false}, {526, 54, false}, {526, 54, false}, {526, 54, false}}},
    {10141002, {{100, 100, false}, {100, 100, false}, {100, 100, false}, {100, 100, false}}},
    {10003400, {{0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}},
    {120215001, {{0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}},
    {120237000, {{927, 131, false}, {927, 131, false}, {927, 131, false}, {927, 131, false}}},
    {70001, {{190, 90, false}, {267, 767, true}, {4, 66, true}, {1745, 409, true}}},
    {8, {{16, 88, false}, {18, 767, true}, {18, 765, true}, {18, 767, true}}},
    {20000050, {{58, 108, true}, {58, 108, false}, {58, 108, false}, {142, 124, true}}},
    {20003000, {{1322, 108, true}, {535, 184, false}, {535, 184, false}, {535, 184, false}}},
};

std::array<std::string, workspace_slot_count> build_workspaces()
{
    std::array<std::string, workspace_slot_count> texts;
    texts[0] = "<vglui_workspace> </vglui_workspace>";
    for (int slot = 1; slot < workspace_slot_count; ++slot) {
        std::ostringstream out;
        out << "<vglui_workspace> ";
        for (const auto& entry : presets) {
            const preset_place& place = entry.slots[slot - 1];
            out << "<widget_pos> " << entry.container_id << ' ' << place.x << ' ' << place.y << " </widget_pos> "
                << "<widget_visibility> " << entry.container_id << ' ' << (place.shown ? 1 : 0)
                << " </widget_visibility> "
                << "<widget_mini> " << entry.container_id << " 0 </widget_mini> ";
        }
        out << "</vglui_workspace>";
        texts[slot] = out.str();
    }
    return texts;
}

} // namespace static_data_tables

const std::array<std::string, workspace_slot_count>& default_workspaces()
{
    static const std::array<std::string, workspace_slot_count> texts = static_data_tables::build_workspaces();
    return texts;
}

// The tinting mode (1) leaves the light parts of a picture as drawn and pulls its dark parts towards the
// vertex colour, so one grey skin takes the colour of the interface. Its factor is not clamped: below
// p = 0.5 with intensity above 0.5 the mix goes past the tinted colour, as the skin was designed for.
const char* const ui_shading_function_text = R"(
vec4 vglui_shade(vec4 texel, vec4 vertex_colour, float colorize, float color_brightness, float intensity,
                 float ignore_global_brightness, float global_brightness)
{
    vec4 result;
    if (colorize > 4.5) {
        result = vec4(vertex_colour.rgb, texel.a * vertex_colour.a);
    } else if (colorize > 3.5) {
        result = vertex_colour;
    } else if (colorize > 2.5) {
        result = vec4(vertex_colour.rgb * color_brightness, vertex_colour.a);
    } else if (colorize > 1.5) {
        result = texel * vertex_colour;
        result.rgb *= color_brightness;
    } else if (colorize > 0.5) {
        const float threshold = 0.85;
        const float fade = 0.5;
        float p = dot(texel.rgb, vec3(0.333));
        vec3 tinted = texel.rgb * vertex_colour.rgb * color_brightness;
        if (p < threshold && intensity > 0.5)
            result.rgb = mix(tinted, texel.rgb, (p - fade) / (threshold - fade));
        else if (p <= fade)
            result.rgb = tinted;
        else
            result.rgb = texel.rgb;
        result.a = texel.a * vertex_colour.a;
    } else {
        result = vec4(texel.rgb, texel.a * vertex_colour.a);
    }
    if (ignore_global_brightness < 0.5)
        result.rgb *= global_brightness;
    result.rgb *= intensity;
    return result;
}
)";

const std::string& ui_fragment_program_text()
{
    static const std::string text = std::string(R"(#version 450 compatibility
uniform sampler2DRect texture;
uniform float colorize;
uniform float global_brightness;
uniform float color_brightness;
uniform float intensity;
uniform float ignore_global_brightness;
layout(location = 0) out vec4 frag_colour;
)") + ui_shading_function_text + R"(
void vglui_fp()
{
    frag_colour = vglui_shade(texture2DRect(texture, gl_TexCoord[0].xy), gl_Color, colorize, color_brightness,
                              intensity, ignore_global_brightness, global_brightness);
}
)";
    return text;
}

std::vector<file_dialog_bookmark>& file_dialog_bookmarks()
{
    static std::vector<file_dialog_bookmark> bookmarks;
    return bookmarks;
}

point& file_dialog_last_position()
{
    static point position{-1, -1};
    return position;
}

} // namespace vesk::vglui
