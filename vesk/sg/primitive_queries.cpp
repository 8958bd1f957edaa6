// The primitive's queries on its model, texture window, custom screen box, keys and tracker points, its
// per-frame fade check and the GL forms of its transformation.

#include "vesk/math/matrix_functions.h"
#include "vesk/math/rigid_transform.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"

#include <GL/glew.h>

#include <cmath>

namespace vesk::sg {

namespace {

vector3 difference(const vector3& a, const vector3& b)
{
    return vector3{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}
double norm(const vector3& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

// --- Frames and GL --------------------------------------------------------------------------------------------------

void primitive::get_world_frame(bool with_offsets, math::matrix<3, 3, double>& rotation, vector3& position) const
{
    const matrix3x4 world = get_world_matrix(with_offsets);
    math::matrix<3, 3, double> linear;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            linear(r, c) = world(r, c);
        position[r] = world(r, 3);
    }
    rotation = math::orthonormalize_rotation(linear);
}

vector3 primitive::get_freeze_translation() const
{
    return vector3{{transformation_freeze_(0, 3), transformation_freeze_(1, 3), transformation_freeze_(2, 3)}};
}

void primitive::gl_apply_pose() const
{
    multiply_gl_matrix(math::multiply_3x4(init_pose_, pose_matrix_));
}
void primitive::gl_apply_freeze() const
{
    multiply_gl_matrix(transformation_freeze_);
}

void primitive::gl_apply_trs() const
{
    const vector3& t = translation_abs_;
    const vector3& o = translation_offset_;
    glTranslatef(static_cast<float>(t[0] + o[0]), static_cast<float>(t[1] + o[1]), static_cast<float>(t[2] + o[2]));
    glTranslatef(static_cast<float>(tco_[0]), static_cast<float>(tco_[1]), static_cast<float>(tco_[2]));
    glRotatef(static_cast<float>(axis_rotation_angle_ + rotation_angle_offset_), static_cast<float>(axis_rotation_[0]),
              static_cast<float>(axis_rotation_[1]), static_cast<float>(axis_rotation_[2]));
    glRotatef(static_cast<float>(rotation_abs_[0] + rotation_offset_[0]), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(rotation_abs_[1] + rotation_offset_[1]), 0.0f, 1.0f, 0.0f);
    glRotatef(static_cast<float>(rotation_abs_[2] + rotation_offset_[2]), 0.0f, 0.0f, 1.0f);
    glScalef(static_cast<float>(scale_abs_[0]), static_cast<float>(scale_abs_[1]), static_cast<float>(scale_abs_[2]));
    glTranslatef(static_cast<float>(-tco_[0]), static_cast<float>(-tco_[1]), static_cast<float>(-tco_[2]));
}

void primitive::gl_apply_scale_freeze() const
{
    glScalef(static_cast<float>(scale_freeze_[0]), static_cast<float>(scale_freeze_[1]),
             static_cast<float>(scale_freeze_[2]));
}

void primitive::gl_apply_transformation(bool world) const
{
    multiply_gl_matrix(world ? get_world_matrix(true) : get_local_matrix(true));
}

// --- Texture window -------------------------------------------------------------------------------------------------

vector2 primitive::get_tex_coord_min() const
{
    const std::shared_ptr<model_3d> model = get_model();
    if (!model)
        return tex_transfer_start_;
    const math::quad window = normalize_tex_ ? math::quad() : model->texcoord_rect;
    const vector2 c = window.vertex(0);
    const vector2& s = tex_transfer_start_;
    const vector2& e = tex_transfer_end_;
    return vector2{{c[0] * (e[0] - s[0]) + s[0], c[1] * (e[1] - s[1]) + s[1]}};
}

vector2 primitive::get_tex_coord_max() const
{
    const std::shared_ptr<model_3d> model = get_model();
    if (!model)
        return tex_transfer_end_;
    const math::quad window = normalize_tex_ ? math::quad() : model->texcoord_rect;
    const vector2 c = window.vertex(2);
    const vector2& s = tex_transfer_start_;
    const vector2& e = tex_transfer_end_;
    return vector2{{c[0] * (e[0] - s[0]) + s[0], c[1] * (e[1] - s[1]) + s[1]}};
}

std::pair<int, int> primitive::get_render_resolution() const
{
    return {static_cast<int>(pix_res_[0]), static_cast<int>(pix_res_[1])};
}

// --- Model geometry ---------------------------------------------------------------------------------------------------

std::vector<vector3> primitive::get_model_vertices() const
{
    const std::shared_ptr<model_3d> model = get_model();
    return model ? model->get_positions() : std::vector<vector3>();
}

std::vector<vector3> primitive::get_transformed_model_vertices(bool apply_freeze) const
{
    std::vector<vector3> out = get_model_vertices();
    if (apply_freeze) {
        const matrix3x4 freeze = get_freeze_matrix();
        for (vector3& v : out)
            v = math::transform_point(freeze, v);
    }
    return out;
}

std::vector<vector3> primitive::get_world_model_vertices() const
{
    std::vector<vector3> out = get_model_vertices();
    const matrix3x4 world = get_world_matrix(false);
    for (vector3& v : out)
        v = math::transform_point(world, v);
    return out;
}

vector3 primitive::get_model_centre(bool world) const
{
    const std::shared_ptr<model_3d> model = get_model();
    if (!model)
        return vector3{{0.0, 0.0, 0.0}};
    return world ? get_world_position(model->bounding_center, false) : model->bounding_center;
}

const std::vector<vector3>& primitive::get_empty_list()
{
    static const std::vector<vector3> empty;
    return empty;
}

// --- Custom screen bounding box ------------------------------------------------------------------------------------------

void primitive::reset_custom_bbox()
{
    csbbm = math::quad();
    csbbo = vector2{{0.0, 0.0}};
    csbbti = get_world_matrix(true);
}

math::quad primitive::get_custom_bbox_quad() const
{
    if (!ucsx && !ucsy)
        return csbbm;
    const std::shared_ptr<model_3d> model = get_model();
    if (!model || model->get_face_count() == 0)
        return csbbm;
    // The first triangle of the first face: positions P and texture coordinates T, each completed with the
    // triangle's unit normal as a fourth column, give A = P . T^-1, the map from texture space into the model.
    const int32_t h0 = model->get_face_halfedge(0);
    const int32_t h1 = model->get_next_halfedge(h0);
    const int32_t h2 = model->get_next_halfedge(h1);
    const int32_t corners[3] = {h0, h1, h2};
    math::matrix<4, 4, double> P;
    math::matrix<4, 4, double> T;
    vector3 pos[3];
    vector3 uvw[3];
    for (int i = 0; i < 3; ++i) {
        pos[i] = model->get_vertex_position(model->get_halfedge_vertex(corners[i]));
        uvw[i] = model->has_texcoord(corners[i]) ? model->get_wedge_uv(corners[i]) : vector3{{0.0, 0.0, 0.0}};
    }
    auto unit_normal = [](const vector3* c) {
        const vector3 a = difference(c[1], c[0]);
        const vector3 b = difference(c[2], c[0]);
        vector3 n{{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
        const double l = norm(n);
        return l > 0.0 ? vector3{{n[0] / l, n[1] / l, n[2] / l}} : vector3{{0.0, 0.0, 0.0}};
    };
    const vector3 np = unit_normal(pos);
    const vector3 nt = unit_normal(uvw);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            P(r, c) = pos[c][r];
            T(r, c) = uvw[c][r];
        }
        P(r, 3) = np[r];
        T(r, 3) = nt[r];
    }
    for (int c = 0; c < 3; ++c) {
        P(3, c) = 1.0;
        T(3, c) = 1.0;
    }
    P(3, 3) = 0.0;
    T(3, 3) = 0.0;
    const math::matrix<4, 4, double> A4 = math::matrix4_multiply(P, math::inverse_4x4(T));
    matrix3x4 A;
    for (int i = 0; i < 12; ++i)
        A[i] = A4[i];
    matrix3x4 O = matrix3x4::identity();
    O(0, 3) = csbbo[0];
    O(1, 3) = csbbo[1];
    const matrix3x4 D = math::multiply_3x4(
        math::multiply_3x4(math::inverse_affine(math::multiply_3x4(math::multiply_3x4(O, csbbti), A)),
                           get_world_matrix(true)),
        A);
    const math::quad& rect = model->texcoord_rect;
    const vector2 lo = rect.vertex(0);
    const vector2 hi = rect.vertex(2);
    const vector2 centre{{(lo[0] + hi[0]) / 2.0, (lo[1] + hi[1]) / 2.0}};
    const vector3 v = math::transform_point(D, vector3{{centre[0], centre[1], 0.0}});
    double x0 = csbbm.vertex(0)[0];
    double w = csbbm.extent()[0];
    double y0 = csbbm.vertex(0)[1];
    double h = csbbm.extent()[1];
    if (ucsx) {
        x0 = centre[0] - v[0];
        w = 1.0 / std::sqrt(D(0, 0) * D(0, 0) + D(1, 0) * D(1, 0));
    }
    if (ucsy) {
        y0 = centre[1] - v[1];
        h = 1.0 / std::sqrt(D(0, 1) * D(0, 1) + D(1, 1) * D(1, 1));
    }
    math::quad out;
    out.set_vertex(0, vector2{{x0, y0}});
    out.set_vertex(1, vector2{{x0, y0 + h}});
    out.set_vertex(2, vector2{{x0 + w, y0 + h}});
    out.set_vertex(3, vector2{{x0 + w, y0}});
    return out;
}

// --- Keys and parents ----------------------------------------------------------------------------------------------------

projector_animation_key* primitive::find_projector_key(int wanted) const
{
    primitive_animation_key* key = keys_.find_key(wanted);
    if (key == nullptr || key->type() != projector_key_kind)
        return nullptr;
    return static_cast<projector_animation_key*>(key);
}

projector_animation_key* primitive::get_parent_camera_key() const
{
    primitive* parent = get_parent();
    if (parent == nullptr || !parent->is_type_of(camera_type))
        return nullptr;
    return get_current_projector_key(*parent);
}

// --- Per frame ---------------------------------------------------------------------------------------------------------------

bool primitive::update_tree(int64_t now_ms)
{
    bool running = opacity_.progress(now_ms) < 1.0;
    for (const std::shared_ptr<primitive>& child : get_shared_children())
        running = child->update_tree(now_ms) || running;
    return running;
}

// --- Tracker points and vertex weights ------------------------------------------------------------------------------------------

void primitive::set_selected_point_id(int new_id)
{
    if (selected_point_ < 0 || selected_point_ >= static_cast<int>(points_.size()))
        return;
    const bool changed_id = points_[static_cast<size_t>(selected_point_)].id != new_id;
    points_[static_cast<size_t>(selected_point_)].id = new_id;
    update_rigid_points();
    if (v_tracking_ && changed_id)
        rebuild_vertex_info();
}

std::vector<vector3> primitive::get_world_point_positions(bool include_children)
{
    std::vector<vector3> out;
    for (const ps_item& item : get_world_points(include_children, false))
        out.push_back(item.position);
    return out;
}

void primitive::compute_vertex_weights(const std::vector<int>& vertex_indices, bool append)
{
    const int count = static_cast<int>(vertex_info_list_.size());
    for (vertex_info& v : vertex_info_list_) {
        if (!append)
            v.weights.clear();
        const vector3 p = get_world_position(v.pos, false);
        for (int k : vertex_indices) {
            if (k < 0 || k >= count)
                continue;
            const vector3& reference = vertex_info_list_[static_cast<size_t>(k)].pos;
            const vector3 q = get_world_position(reference, false);
            v.weights.push_back(vertex_weight{find_point_at(reference), norm(difference(p, q)), -1});
        }
    }
}

std::vector<vector3> primitive::get_vertex_info_positions() const
{
    std::vector<vector3> out;
    out.reserve(vertex_info_list_.size());
    for (const vertex_info& v : vertex_info_list_)
        out.push_back(v.pos);
    return out;
}

} // namespace vesk::sg
