#pragma once

// A small effect for the base's tests: counts its calls, keeps what render saw, and declares whatever
// parameters a test hands it.

#include "vesk/media/fx/light_fx.h"

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::media::fx::test {

class probe_fx : public light_fx {
public:
    explicit probe_fx(const std::string& name = "probe", const std::string& class_id = "probe_fx",
                      int32_t num_inputs = 1)
        : light_fx(name, class_id, num_inputs)
    {
    }
    probe_fx(const std::string& name, const std::string& class_id, const std::vector<fx_parameter>& list)
        : light_fx(name, class_id, 1)
    {
        parameters = list;
    }

    void create_resources() override { ++created; }
    void release_resources() override { ++released; }
    void render(int32_t width, int32_t height) override
    {
        ++rendered;
        last_size = {width, height};
        if (read_matrix)
            glGetFloatv(GL_MODELVIEW_MATRIX, modelview_in_render.data());
    }
    void after_render() override { ++after; }
    void apply_parameters() override { ++applied; }
    void on_button(int32_t id) override { buttons.push_back(id); }

    int created = 0;
    int released = 0;
    int rendered = 0;
    int after = 0;
    int applied = 0;
    std::vector<int32_t> buttons;
    std::array<int32_t, 2> last_size{};
    bool read_matrix = false;
    std::array<float, 16> modelview_in_render{};
};

} // namespace vesk::media::fx::test
