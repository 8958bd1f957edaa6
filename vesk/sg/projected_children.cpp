// The hierarchy children of a projected object (sg_renderer.h) and the visibility test of a display
// (primitive.h). A parent of hierarchy mode 1 lends its content to every object below it: the caller has set
// the projector pass up for the parent (programs, view, content texture), and each descendant only swaps in
// its own transform and blending role before it is drawn.

#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/sg_renderer_programs.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>

namespace vesk::sg {

void sg_renderer::render_projected_children(object& o, const std::array<double, 4>& color, bool quick, bool blending,
                                            bool smooth_lines, const primitive* filter)
{
    // Copied: the list is the parent's cache, which any change to the tree empties.
    const std::vector<primitive*> descendants = o.get_descendant_list();
    for (primitive* p : descendants) {
        if (p == nullptr || !(p->get_opacity() > 0.0) || !p->is_type_of(default_object_type))
            continue;
        auto* child = dynamic_cast<object*>(p);
        if (child == nullptr || (filter != nullptr && !filter->sees(*child, false)))
            continue;
        // The program applies the child's world matrix itself: the view adjustment is already in the
        // parent's projection.
        set_shader_object_parameters(child, blending, matrix3x4::identity());
        // The values are set on the general program: the projector pass binds the variant they choose again.
        if (programs().projector_fp_bound)
            programs().bind_projector_fp();
        if (quick) {
            child->quick_render(true);
            continue;
        }
        render_parameters call;
        call.id = -1;
        call.use_callback = false;
        call.use_display_lists = true;
        call.world_transform = true;
        call.translucent = true;
        call.outline_pass = smooth_lines;
        call.show_offset_ghost = true;
        std::copy(color.begin(), color.end(), call.color);
        child->render(call);
    }
}

bool primitive::sees(const primitive& o, bool include_blockers) const
{
    std::vector<int32_t> ids;
    if (const projector_animation_key* key = get_current_projector_key(*this))
        ids = key->get_fixture_preset_items(include_blockers);
    else if (const auto* camera = dynamic_cast<const virtual_camera*>(this))
        ids = camera->get_view_control().get_visibility_ids(include_blockers);
    return std::find(ids.begin(), ids.end(), o.id) != ids.end();
}

} // namespace vesk::sg
