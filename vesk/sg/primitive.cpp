#include "vesk/sg/primitive.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::sg {

namespace {

using std::numbers::pi;
double radians(double degrees)
{
    return degrees / 360.0 * 2.0 * pi;
}

matrix3x4 translation(const vector3& v)
{
    matrix3x4 m = matrix3x4::identity();
    m(0, 3) = v[0];
    m(1, 3) = v[1];
    m(2, 3) = v[2];
    return m;
}

matrix3x4 scaling(const vector3& v)
{
    matrix3x4 m;
    m(0, 0) = v[0];
    m(1, 1) = v[1];
    m(2, 2) = v[2];
    return m;
}

// Rotation by `degrees` about the unit axis u (right-handed).
matrix3x4 rotation(const vector3& u, double degrees)
{
    const double a = radians(degrees);
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double t = 1.0 - c;
    matrix3x4 m;
    m(0, 0) = u[0] * u[0] * t + c;
    m(0, 1) = u[0] * u[1] * t - u[2] * s;
    m(0, 2) = u[0] * u[2] * t + u[1] * s;
    m(1, 0) = u[1] * u[0] * t + u[2] * s;
    m(1, 1) = u[1] * u[1] * t + c;
    m(1, 2) = u[1] * u[2] * t - u[0] * s;
    m(2, 0) = u[2] * u[0] * t - u[1] * s;
    m(2, 1) = u[2] * u[1] * t + u[0] * s;
    m(2, 2) = u[2] * u[2] * t + c;
    return m;
}

matrix3x4 operator*(const matrix3x4& a, const matrix3x4& b)
{
    return math::multiply_3x4(a, b);
}

vector3 wrap_degrees(const vector3& v)
{
    return vector3{{std::fmod(v[0], 360.0), std::fmod(v[1], 360.0), std::fmod(v[2], 360.0)}};
}

double length(const vector3& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void swap_columns_zy(matrix3x4& m)
{
    for (int r = 0; r < 3; ++r)
        std::swap(m(r, 1), m(r, 2));
}

} // namespace

primitive::primitive(const std::string& model_name) : model_name_(model_name), label_(model_name)
{
    keys_.key_type = primitive_key_kind;
    keys_.add_key("");
    if (std::shared_ptr<model_3d> model = model_library::instance()->find_model(model_name))
        label_ = model->label;
    add_default_automation_data();
}

// The composite part copies the id and the collapsed flag (no children); every field is copied, the key list
// deeply, the automation entries with their entry ids.
primitive::primitive(const primitive& other) = default;

primitive::~primitive() = default;

bool primitive::is_type_of(int) const
{
    return false;
}

bool is_display(const primitive& p)
{
    return p.is_type_of(projector_type) || p.is_type_of(camera_type) || p.is_type_of(moving_light_type);
}

// --- Model and name ----------------------------------------------------------------------------------------------

std::shared_ptr<model_3d> primitive::get_model() const
{
    return model_library::instance()->find_model(model_name_);
}

bool primitive::set_model_name(const std::string& name, bool reset)
{
    model_library& library = *model_library::instance();
    if (std::shared_ptr<model_3d> present = library.find_model(model_name_); present && label_ == present->label) {
        std::shared_ptr<model_3d> next = library.find_model(name);
        label_ = next ? next->label : name;
    }
    model_name_ = name;
    if (reset)
        reset_transformation();
    invalidate_recursive();
    return library.find_model(name) != nullptr;
}

void primitive::set_name(const std::string& text)
{
    label_ = text;
    invalidate_recursive();
}

// --- Transformations -----------------------------------------------------------------------------------------------

void primitive::reset_transformation()
{
    translation_abs_ = vector3{{0.0, 0.0, 0.0}};
    scale_abs_ = vector3{{1.0, 1.0, 1.0}};
    rotation_abs_ = vector3{{0.0, 0.0, 0.0}};
    axis_rotation_ = vector3{{1.0, 1.0, 1.0}};
    axis_rotation_angle_ = 0.0;
    translation_offset_ = vector3{{0.0, 0.0, 0.0}};
    rotation_offset_ = vector3{{0.0, 0.0, 0.0}};
    rotation_angle_offset_ = 0.0;
    tex_transfer_start_ = vector2{{0.0, 0.0}};
    tex_transfer_end_ = vector2{{1.0, 1.0}};
}

void primitive::reset()
{
    reset_transformation();
    tco_ = vector3{{0.0, 0.0, 0.0}};
    reset_freeze();
    reset_pose_matrices();
    request_init_pose();
    points_.clear();
    update_rigid_points();
    if (v_tracking_)
        rebuild_vertex_info();
    csbbti = matrix3x4::identity();
    csbbo = vector2{{0.0, 0.0}};
}

void primitive::reset_translation_offset()
{
    translation_offset_ = vector3{{0.0, 0.0, 0.0}};
}

void primitive::reset_rotation_offset()
{
    rotation_offset_ = vector3{{0.0, 0.0, 0.0}};
    rotation_angle_offset_ = 0.0;
}

void primitive::reset_tco()
{
    tco_ = vector3{{0.0, 0.0, 0.0}};
}

void primitive::reset_pose_matrices()
{
    init_pose_ = matrix3x4::identity();
    pose_matrix_ = matrix3x4::identity();
}

void primitive::set_init_pose(const matrix3x4& m)
{
    init_pose_ = m;
    init_pose_pending_ = false;
}

void primitive::freeze_transformation()
{
    // The components bake into the freeze matrix and the scale freeze; the pivot keeps its place in the
    // scaled frame: F := F T(t) T(tco) R(axis) Rx Ry Rz T(-(s tco)), scale freeze *= s, tco := s tco.
    const vector3 t = translation_abs_;
    const vector3 s = scale_abs_;
    const vector3 r = rotation_abs_;
    const vector3 scaled_tco{{s[0] * tco_[0], s[1] * tco_[1], s[2] * tco_[2]}};
    vector3 u = axis_rotation_;
    const double n = length(u);
    if (n > 0.0)
        u = vector3{{u[0] / n, u[1] / n, u[2] / n}};
    transformation_freeze_ = transformation_freeze_ * translation(t) * translation(tco_) *
                             rotation(u, axis_rotation_angle_) * rotation(vector3{{1, 0, 0}}, r[0]) *
                             rotation(vector3{{0, 1, 0}}, r[1]) * rotation(vector3{{0, 0, 1}}, r[2]) *
                             translation(vector3{{-scaled_tco[0], -scaled_tco[1], -scaled_tco[2]}});
    for (int i = 0; i < 3; ++i)
        scale_freeze_[i] *= s[i];
    tco_ = scaled_tco;
    reset_transformation();
    // Every key moves by what the current key lost, so the current key equals the reset state and the
    // others keep their offsets to it (whatever the auto-save lock).
    const primitive_animation_key* current = keys_.get_current_key();
    if (current == nullptr)
        return;
    const vector3 key_translate = current->translate;
    const vector3 key_scale = current->scale;
    const vector3 key_rotate = current->rotate;
    const double key_angle = current->axis_rotate_angle;
    const double key_opacity = current->opacity;
    const double opacity = opacity_.value();
    for (const auto& key : keys_.keys) {
        for (int i = 0; i < 3; ++i) {
            key->translate[i] += translation_abs_[i] - key_translate[i];
            key->scale[i] += scale_abs_[i] - key_scale[i];
            key->rotate[i] += rotation_abs_[i] - key_rotate[i];
        }
        key->axis_rotate_angle += axis_rotation_angle_ - key_angle;
        key->opacity += opacity - key_opacity;
    }
}

void primitive::reset_freeze()
{
    transformation_freeze_ = matrix3x4::identity();
    scale_freeze_ = vector3{{1.0, 1.0, 1.0}};
}

namespace {
primitive_animation_key* writable_current_key(animation_key_list& keys)
{
    return keys.auto_save_locked ? nullptr : keys.get_current_key();
}
} // namespace

void primitive::set_translation_abs(const vector3& v, bool to_key)
{
    translation_abs_ = v;
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->translate = v;
}

void primitive::set_scale_abs(const vector3& v, bool to_key)
{
    scale_abs_ = v;
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->scale = v;
}

void primitive::set_rotation_abs(const vector3& v, bool to_key)
{
    rotation_abs_ = wrap_degrees(v);
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->rotate = rotation_abs_;
}

void primitive::set_axis_rotation_angle(double a, bool to_key)
{
    axis_rotation_angle_ = std::fmod(a, 360.0);
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->axis_rotate_angle = axis_rotation_angle_;
}

void primitive::set_rotation_offset(const vector3& v)
{
    rotation_offset_ = wrap_degrees(v);
}

void primitive::move_tco(const vector3& v)
{
    // Keep the placement: the world position of every point stays where it is when the pivot moves.
    const matrix3x4 before = get_local_chain(false);
    tco_ = v;
    const matrix3x4 after = get_local_chain(false);
    const vector3 shift{{before(0, 3) - after(0, 3), before(1, 3) - after(1, 3), before(2, 3) - after(2, 3)}};
    // The translation enters the chain behind init_pose . pose . freeze: move it back through their linear part.
    for (int r = 0; r < 3; ++r)
        translation_abs_[r] += shift[r];
}

matrix3x4 primitive::get_freeze_matrix() const
{
    matrix3x4 swap = matrix3x4::identity();
    if (swaps_zy())
        swap_columns_zy(swap);
    return transformation_freeze_ * swap * scaling(scale_freeze_);
}

matrix3x4 primitive::get_pose_transformation() const
{
    return init_pose_ * pose_matrix_ * get_freeze_matrix();
}

namespace {
matrix3x4 with_zy_exchange(matrix3x4 m, bool swap)
{
    if (swap)
        swap_columns_zy(m);
    return m;
}
} // namespace

matrix3x4 primitive::get_local_matrix(bool with_offsets) const
{
    return with_zy_exchange(init_pose_ * pose_matrix_ * transformation_freeze_ * get_local_chain(with_offsets),
                            swaps_zy());
}

matrix3x4 primitive::get_local_chain(bool with_offsets) const
{
    vector3 t = translation_abs_;
    vector3 r = rotation_abs_;
    double angle = axis_rotation_angle_;
    if (with_offsets) {
        for (int i = 0; i < 3; ++i) {
            t[i] += translation_offset_[i];
            r[i] += rotation_offset_[i];
        }
        angle += rotation_angle_offset_;
    }
    vector3 u = axis_rotation_;
    const double n = length(u);
    if (n > 0.0)
        u = vector3{{u[0] / n, u[1] / n, u[2] / n}};
    const vector3 minus_tco{{-tco_[0], -tco_[1], -tco_[2]}};
    matrix3x4 m = translation(t) * translation(tco_) * rotation(u, angle) * rotation(vector3{{1, 0, 0}}, r[0]) *
                  rotation(vector3{{0, 1, 0}}, r[1]) * rotation(vector3{{0, 0, 1}}, r[2]) * scaling(scale_abs_) *
                  translation(minus_tco) * scaling(scale_freeze_);
    return m;
}

matrix3x4 primitive::get_world_matrix(bool with_offsets) const
{
    const matrix3x4 local = get_local_matrix(with_offsets);
    if (get_parent() == nullptr || ipt)
        return local;
    return get_parent()->get_world_matrix(with_offsets) * local;
}

matrix3x4 primitive::get_world_matrix_without_pose(bool with_offsets) const
{
    const matrix3x4 local = with_zy_exchange(get_local_chain(with_offsets), swaps_zy());
    if (get_parent() == nullptr || ipt)
        return local;
    return get_parent()->get_world_matrix(with_offsets) * local;
}

matrix3x4 primitive::get_inverse_world_matrix(bool with_offsets) const
{
    return math::inverse_affine(get_world_matrix(with_offsets));
}

matrix3x4 primitive::get_parent_world_matrix() const
{
    if (get_parent() == nullptr || ipt)
        return matrix3x4::identity();
    return get_parent()->get_world_matrix(true);
}

vector3 primitive::get_world_position(const vector3& point, bool with_offsets) const
{
    return math::transform_point(get_world_matrix(with_offsets), point);
}

void primitive::set_world_matrix(const matrix3x4& m, bool flag)
{
    set_local_matrix(math::inverse_affine(get_parent_world_matrix()) * m, flag);
}

void primitive::set_local_matrix(const matrix3x4& m, bool flag)
{
    // local = P . T(t + tco) . R(u, a) . Rx Ry Rz . S . T(-tco) . Sf with P = init_pose . pose . freeze: strip P
    // and Sf, split the linear part into rotation and scale (column lengths), keep the axis rotation and read
    // the Euler angles of what remains.
    const vector3 inverse_sf{{1.0 / scale_freeze_[0], 1.0 / scale_freeze_[1], 1.0 / scale_freeze_[2]}};
    matrix3x4 core = math::inverse_affine(init_pose_ * pose_matrix_ * transformation_freeze_) *
                     with_zy_exchange(m, swaps_zy()) * scaling(inverse_sf);
    vector3 scale;
    for (int c = 0; c < 3; ++c)
        scale[c] = std::sqrt(core(0, c) * core(0, c) + core(1, c) * core(1, c) + core(2, c) * core(2, c));
    matrix3x4 rot = core * scaling(vector3{{scale[0] > 0 ? 1.0 / scale[0] : 0.0, scale[1] > 0 ? 1.0 / scale[1] : 0.0,
                                            scale[2] > 0 ? 1.0 / scale[2] : 0.0}});
    for (int r = 0; r < 3; ++r)
        rot(r, 3) = 0.0;
    if (math::determinant_3x3(math::matrix<3, 3, double>{{rot(0, 0), rot(0, 1), rot(0, 2), rot(1, 0), rot(1, 1),
                                                          rot(1, 2), rot(2, 0), rot(2, 1), rot(2, 2)}}) < 0.0) {
        scale[2] = -scale[2];
        for (int r = 0; r < 3; ++r)
            rot(r, 2) = -rot(r, 2);
    }
    vector3 u = axis_rotation_;
    const double n = length(u);
    if (n > 0.0)
        u = vector3{{u[0] / n, u[1] / n, u[2] / n}};
    const double angle = axis_rotation_angle_ + (flag ? rotation_angle_offset_ : 0.0);
    const matrix3x4 euler = math::inverse_affine(rotation(u, angle)) * rot;
    const double b = std::asin(std::clamp(euler(0, 2), -1.0, 1.0));
    double a = 0.0;
    double c = 0.0;
    if (std::abs(euler(0, 2)) < 1.0 - 1e-12) {
        a = std::atan2(-euler(1, 2), euler(2, 2));
        c = std::atan2(-euler(0, 1), euler(0, 0));
    } else {
        a = std::atan2(euler(2, 1), euler(1, 1));
    }
    const double to_degrees = 360.0 / (2.0 * pi);
    vector3 r{{a * to_degrees, b * to_degrees, c * to_degrees}};
    // t = translation - tco + L . tco, with L the linear part
    vector3 t;
    for (int i = 0; i < 3; ++i)
        t[i] = core(i, 3) - tco_[i] + core(i, 0) * tco_[0] + core(i, 1) * tco_[1] + core(i, 2) * tco_[2];
    if (flag) {
        for (int i = 0; i < 3; ++i) {
            t[i] -= translation_offset_[i];
            r[i] -= rotation_offset_[i];
        }
    }
    translation_abs_ = t;
    rotation_abs_ = wrap_degrees(r);
    scale_abs_ = scale;
}

// --- Opacity ------------------------------------------------------------------------------------------------------

double primitive::get_opacity() const
{
    return opacity_.value();
}
double primitive::get_opacity_at(int64_t now_ms) const
{
    return opacity_.value(now_ms);
}

void primitive::set_opacity(double v, bool to_key)
{
    v = std::clamp(v, 0.0, 1.0);
    opacity_.start(v, 0.0, 0.0);
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->opacity = v;
}

void primitive::fade_in_at(bool to_key, int64_t duration_ms, int64_t now_ms)
{
    opacity_.start(1.0, static_cast<double>(duration_ms) / 1000.0, 0.0, now_ms);
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->opacity = 1.0;
}

void primitive::fade_out_at(bool to_key, int64_t duration_ms, int64_t now_ms)
{
    opacity_.start(0.0, static_cast<double>(duration_ms) / 1000.0, 0.0, now_ms);
    if (primitive_animation_key* key = to_key ? writable_current_key(keys_) : nullptr)
        key->opacity = 0.0;
}

void primitive::fade_in(bool to_key, int64_t duration_ms)
{
    fade_in_at(to_key, duration_ms, timing::get_milliseconds64());
}
void primitive::fade_out(bool to_key, int64_t duration_ms)
{
    fade_out_at(to_key, duration_ms, timing::get_milliseconds64());
}

// --- Look and vertex-tracking settings ----------------------------------------------------------------------------

void primitive::set_silhouette_opacity(double v)
{
    silhouette_opacity_ = std::clamp(v, 0.0, 1.0);
}
void primitive::set_silhouette_pj_size(double v)
{
    silhouette_pj_size_ = std::max(v, 0.0);
}
void primitive::set_v_gauss_norm(double v)
{
    v_gauss_norm_ = std::clamp(v, 0.0, 1.0);
}
void primitive::set_v_fade_time(double v)
{
    v_fade_time_ = std::max(v, 0.0);
}

void primitive::set_v_tracking(bool b)
{
    const bool changed_value = b != v_tracking_;
    v_tracking_ = b;
    if (changed_value)
        rebuild_vertex_info();
}

// --- Automation entries ----------------------------------------------------------------------------------------------

void primitive::add_default_automation_data()
{
    automation_data_list_.emplace_back();
    current_ad_id_ = automation_data_list_.back().ad_id;
}

automation_data* primitive::get_automation_data(int index)
{
    if (index < 0 || index >= static_cast<int>(automation_data_list_.size()))
        return nullptr;
    return &automation_data_list_[static_cast<size_t>(index)];
}

automation_data* primitive::get_current_automation_data()
{
    for (automation_data& entry : automation_data_list_)
        if (entry.ad_id == current_ad_id_)
            return &entry;
    return nullptr;
}

void primitive::remove_automation_data(int index)
{
    if (index >= 0 && index < static_cast<int>(automation_data_list_.size()))
        automation_data_list_.erase(automation_data_list_.begin() + index);
    if (automation_data_list_.empty()) {
        add_default_automation_data();
        return;
    }
    index = std::clamp(index, 0, static_cast<int>(automation_data_list_.size()) - 1);
    current_ad_id_ = automation_data_list_[static_cast<size_t>(index)].ad_id;
}

bool primitive::has_active_automation() const
{
    if (varnix_automation_data_.active)
        return true;
    return std::any_of(automation_data_list_.begin(), automation_data_list_.end(),
                       [](const automation_data& entry) { return entry.active && entry.axis >= 0; });
}

// --- Tracker points and vertex tracking ------------------------------------------------------------------------------

std::vector<ps_item> primitive::get_points(bool include_children, bool exclude_own)
{
    std::vector<ps_item> out;
    if (!exclude_own)
        out = points_;
    if (include_children) {
        for (primitive* p : get_descendant_list()) {
            if (p == nullptr || p->get_opacity() <= 0.0)
                continue;
            std::vector<ps_item> theirs = p->get_points(false, false);
            out.insert(out.end(), theirs.begin(), theirs.end());
        }
    }
    return out;
}

std::vector<ps_item> primitive::get_world_points(bool include_children, bool exclude_own)
{
    auto to_world = [](const primitive& holder, std::vector<ps_item> items, std::vector<ps_item>& out) {
        const matrix3x4 world = holder.get_world_matrix(false);
        for (ps_item& item : items) {
            item.position = math::transform_point(world, item.position);
            item.extra_a = 0.0;
            item.extra_b = 0.0;
            out.push_back(item);
        }
    };
    std::vector<ps_item> out;
    if (!exclude_own)
        to_world(*this, points_, out);
    if (include_children) {
        for (primitive* p : get_descendant_list()) {
            if (p == nullptr || p->get_opacity() <= 0.0)
                continue;
            to_world(*p, p->get_points(false, false), out);
        }
    }
    return out;
}

int primitive::find_point_at(const vector3& p) const
{
    for (size_t i = 0; i < points_.size(); ++i) {
        const vector3& q = points_[i].position;
        if (length(vector3{{q[0] - p[0], q[1] - p[1], q[2] - p[2]}}) < 0.01)
            return static_cast<int>(i);
    }
    return -1;
}

void primitive::toggle_point_at(const vector3& p, bool select_only)
{
    const int found = find_point_at(p);
    selected_point_ = found;
    if (!select_only) {
        if (found < 0) {
            points_.push_back(ps_item{-1, p, 0.0, 0.0});
            selected_point_ = static_cast<int>(points_.size()) - 1;
        } else {
            points_.erase(points_.begin() + found);
        }
    }
    update_rigid_points();
}

void primitive::update_rigid_points()
{
    varnix_automation_data& v = varnix_automation_data_;
    size_t count = 0;
    switch (v.protocol) {
    case 5: count = points_.size(); break;
    case 1: count = 1; break;
    case 2: count = 4; break;
    default: count = 0; break;
    }
    v.light_tracker_ids.resize(count, 0);
    v.rigid_points.resize(count, vector3{{-999999999.0, -999999999.0, -999999999.0}});
    if (v.protocol == 5)
        for (size_t i = 0; i < count; ++i)
            v.light_tracker_ids[i] = points_[i].id;
}

void primitive::set_vertex_info(std::vector<vertex_info> list, int sel_vertex_index)
{
    vertex_info_list_ = std::move(list);
    sel_vertex_index_ = sel_vertex_index;
    has_vertex_info_ = true;
    vertex_data_changed_ = true;
}

void primitive::clear_vertex_info()
{
    vertex_info_list_.clear();
    has_vertex_info_ = false;
}

void primitive::rebuild_vertex_info()
{
    clear_vertex_info();
    if (std::shared_ptr<model_3d> model = get_model())
        for (const vector3& position : model->get_positions())
            vertex_info_list_.push_back(vertex_info{position, {}});
    vertex_data_changed_ = true;
    if (!v_tracking_) {
        compute_vertex_weights({sel_vertex_index_}, false);
        return;
    }
    // Every vertex weighs every tracker point by distance, nearest first.
    for (vertex_info& v : vertex_info_list_) {
        v.weights.clear();
        const vector3 p = get_world_position(v.pos, false);
        for (size_t j = 0; j < points_.size(); ++j) {
            const vector3 q = get_world_position(points_[j].position, false);
            v.weights.push_back(vertex_weight{static_cast<int32_t>(j),
                                              length(vector3{{p[0] - q[0], p[1] - q[1], p[2] - q[2]}}), points_[j].id});
        }
        std::stable_sort(v.weights.begin(), v.weights.end(),
                         [](const vertex_weight& a, const vertex_weight& b) { return a.w < b.w; });
    }
    has_vertex_info_ = true;
}

} // namespace vesk::sg
