#include "products/sorvel/app/projector_view.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/display_descriptions.h"
#include "products/sorvel/project/sorvel_data.h"
#include "vesk/gl/debug_group_scope.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"
#include "vesk/show/show_interface.h"

#include <GL/glew.h>

#include <string>

namespace sorvel {

projector_view::projector_view(const std::vector<int>& indices) : output_indices(indices) {}

projector_view::~projector_view() = default;

bool projector_view::output_rectangle(size_t i, int x_offset, int window_height, output_viewport& viewport) const
{
    const sorvel_data* data = local_data_ ? local_data_() : nullptr;
    if (data == nullptr || i >= output_indices.size())
        return false;
    const sorvel_output* output = data->get_output(output_indices[i]);
    if (output == nullptr)
        return false;
    const int n = int(output_indices.size());
    const int cell_width = n > 0 ? width / n : width;
    const int cell_height = height;
    const ui_options& options = data->ui_options;

    viewport = {x_offset + int(i) * cell_width, 0, cell_width, cell_height};
    if (data->auto_window_creation && !options.displays.empty())
        viewport.x = display_tile_offset(options.displays, output_indices[i]) + (options.draw_canvas_view ? 1 : 0);
    if (data->letter_boxed_window) {
        if (options.projector_resolution_x <= cell_width) {
            viewport.x += int((cell_width - options.projector_resolution_x) * 0.5);
            viewport.width = options.projector_resolution_x;
        }
        if (options.projector_resolution_y <= cell_height) {
            viewport.y = int((cell_height - options.projector_resolution_y) * 0.5);
            viewport.height = options.projector_resolution_y;
        }
    }
    if (options.custom_projector_resolution) {
        viewport.width = output->c_width > 0 ? output->c_width : options.projector_resolution_x;
        viewport.height = output->c_height > 0 ? output->c_height : options.projector_resolution_y;
        if (output->o_x >= 0)
            viewport.x = output->o_x;
        if (output->o_y >= 0 && window_height > 0)
            viewport.y = window_height - output->o_y - viewport.height;
    }
    return true;
}

void projector_view::draw(int x_offset, int window_height)
{
    sorvel_data* data = local_data_ ? local_data_() : nullptr;
    if (data == nullptr)
        return;
    vesk::gl::debug_group_scope group("projector_view::draw()");
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    for (size_t i = 0; i < output_indices.size(); ++i) {
        const std::string name = "projector_view::draw() - id=" + std::to_string(i);
        vesk::gl::debug_group_scope output_group(name.c_str());
        output_viewport viewport;
        if (!output_rectangle(i, x_offset, window_height, viewport))
            continue;
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (const sorvel_output* output = data->get_output(output_indices[i])) {
            vesk::gl::debug_group_scope render_group("projector_view::draw(proj)");
            render_output(*output, viewport.width, viewport.height);
        }
    }
    glDisable(GL_DEPTH_TEST);
}

void projector_view::render_output(const sorvel_output& output, int width, int height)
{
    // An output linked to a scene display shows what that display sees, through the scene editor's per-output
    // drawing (identification and test patterns included). An output that links no display shows the show's
    // master screen over the whole viewport, or its background colour while the show has no picture.
    vesk::sg::scene_graph* scene = sorvel_model_ != nullptr ? sorvel_model_->get_scene_graph() : nullptr;
    if (scene != nullptr && output.linked_output >= 0) {
        scene->get_editor().render_output(output.linked_output, 1.0, {1.0, 1.0, 1.0}, output.display_name(), width,
                                          height);
        return;
    }
    glDisable(GL_DEPTH_TEST);
    vesk::show::show_interface* show = sorvel_model_ != nullptr ? sorvel_model_->get_show() : nullptr;
    vesk::show::sub_sequence* master = show != nullptr ? show->data().sequences.get_master_sub_sequence() : nullptr;
    if (master != nullptr && master->main_texture.is_valid()) {
        glColor4f(1, 1, 1, 1);
        master->main_texture.draw(0, 0, 1, 1, false);
        glEnable(GL_DEPTH_TEST);
        return;
    }
    glColor4f(float(output.background_color[0]), float(output.background_color[1]), float(output.background_color[2]),
              1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

} // namespace sorvel
