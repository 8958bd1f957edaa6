// The reference primitive of a view: the surface whose points the view's calibration is clicked on.

#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/view_control.h"

namespace vesk::sg {

void view_control::set_reference_primitive(const primitive* reference, bool with_points)
{
    if (reference == nullptr || reference->id == prim_ref_id)
        return;
    prim_ref_id = reference->id;
    if (with_points) {
        std::vector<vector3> points;
        if (const std::shared_ptr<model_3d> model = reference->get_model()) {
            points.reserve(static_cast<size_t>(model->get_vertex_count()));
            for (int32_t v = 0; v < model->get_vertex_count(); ++v)
                points.push_back(model->get_vertex_position(v));
        }
        // The points are replaced, the computed calibration kept.
        calib_interface.set_points(points, false);
    }
    // The local matrix is the whole composed placement (initial pose, pose matrix, local transformation).
    calib_interface.set_pose(reference->get_local_matrix(false));
}

} // namespace vesk::sg
