#pragma once

// Drawing of an LED processor's output: each quad of the processor's current key cuts its source rectangle out
// of the picture of its linked primitive and places it on the output with "led_processor_render_fp", which
// applies the processor's brightness and contrast.
//
// Coordinates: source and destination rectangles are normalised with y growing downwards (0, 0 is the top left
// of the picture and of the output); a source picture is a rectangle texture whose row 0 is the picture's
// bottom, as a rendered layer is.
//
// Threads: the thread that draws the output; reads the processor and the sources, writes nothing of the scene.

#include <cstdint>
#include <map>

namespace vesk::sg {

class led_processor;
class sg_renderer;

// The picture one quad shows and the opacity of the primitive it comes from.
struct led_source {
    uint32_t texture = 0; // GL_TEXTURE_RECTANGLE name
    int width = 0;
    int height = 0;
    double opacity = 1.0;
};

struct led_render_options {
    double intensity = 1.0; // the output level: scales the picture before brightness and contrast
    // Calibration with the display grid: the quads' pictures are left out and each destination rectangle is
    // outlined instead, so the wall's layout can be checked.
    bool outline_quads = false;
};

// Draws into the current viewport, which spans the whole processor output. sources: by linked primitive id; a
// quad whose primitive has no picture draws nothing.
void render_led_processor(sg_renderer& renderer, const led_processor& processor,
                          const std::map<int32_t, led_source>& sources, const led_render_options& options);

} // namespace vesk::sg
