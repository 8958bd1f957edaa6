#include "products/sorvel/app/remote_information.h"

#include "products/sorvel/app/remote_calibration_exchange.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/remote/remote_connexion.h"

#include "vesk/core/assert.h"
#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sub_sequence.h"

#include <cmath>
#include <ostream>
#include <sstream>

namespace sorvel {

namespace remote_information_detail {

constexpr char lf = '\n';

void write_vec3(std::ostream& out, const remote_vec3& v)
{
    write_remote_double(out, v[0]);
    out << ' ';
    write_remote_double(out, v[1]);
    out << ' ';
    write_remote_double(out, v[2]);
}

// "<tag>" LF value LF "</tag>" LF, the value written by the caller's writer.
template <typename Writer>
void element(std::ostream& out, const char* tag, Writer&& write)
{
    out << '<' << tag << '>' << lf;
    write();
    out << lf << "</" << tag << '>' << lf;
}

// The count line and one line per name.
std::string name_list(const char* tag, const std::vector<std::string>& names)
{
    std::ostringstream out;
    out << '<' << tag << '>' << lf << names.size() << lf;
    for (const std::string& name : names)
        out << remote_name_text(name) << lf;
    out << "</" << tag << '>' << lf;
    return out.str();
}

// The scene list's primitives reported to remote clients (with a model when asked).
std::vector<remote_primitive> reported_primitives(const remote_scene_query* scene, bool with_model)
{
    std::vector<remote_primitive> reported;
    if (scene == nullptr)
        return reported;
    for (int32_t id : scene->get_non_display_primitive_ids()) {
        std::optional<remote_primitive> primitive = scene->find_primitive(id);
        if (!primitive || !primitive->rse || (with_model && !primitive->model))
            continue;
        reported.push_back(std::move(*primitive));
    }
    return reported;
}

void write_list_entry_head(std::ostream& out, int32_t id, const remote_primitive& primitive)
{
    out << "<scene_graph_list_iter>" << lf;
    out << "<sg_id> " << id << " </sg_id>" << lf;
    out << "<sg_name> " << remote_name_text(primitive.name) << lf << "</sg_name>" << lf;
}

void write_transforms(std::ostream& out, const remote_primitive& primitive)
{
    out << "<pf_trans> ";
    write_remote_matrix(out, primitive.own_transform.data(), 3);
    out << lf << "</pf_trans>" << lf;
    out << "<po_trans> ";
    write_remote_matrix(out, primitive.scene_transform.data(), 3);
    out << lf << "</po_trans>" << lf;
}

void write_vectors(std::ostream& out, const char* size_tag, const char* list_tag,
                   const std::vector<remote_vec3>& values)
{
    out << '<' << size_tag << '>' << lf << values.size() << lf << "</" << size_tag << '>' << lf;
    out << '<' << list_tag << '>' << lf;
    for (const remote_vec3& v : values) {
        out << '<' << list_tag << "_iter>" << lf;
        write_vec3(out, v);
        out << " </" << list_tag << "_iter>" << lf;
    }
    out << "</" << list_tag << '>' << lf;
}

} // namespace remote_information_detail

std::string remote_name_text(const std::string& name)
{
    if (name.find_first_of("\r\n<") == std::string::npos)
        return name;
    std::string text;
    text.reserve(name.size() + 8);
    for (char c : name) {
        if (c == '\r' || c == '\n')
            text += ' ';
        else if (c == '<')
            text += "&lt;";
        else
            text += c;
    }
    return text;
}

void write_remote_double(std::ostream& out, double value)
{
    if (std::isfinite(value))
        out << value;
    else
        out << 0;
}

void write_remote_matrix(std::ostream& out, const double* values, size_t rows)
{
    for (size_t row = 0; row < rows; ++row) {
        if (row > 0)
            out << '\n';
        for (size_t column = 0; column < 4; ++column) {
            if (column > 0)
                out << ' ';
            write_remote_double(out, values[row * 4 + column]);
        }
    }
}

void write_model_3d(const remote_model_3d& model, std::ostream& out)
{
    namespace detail = remote_information_detail;
    using detail::lf;
    out << "<model_3d>" << lf;
    out << "<model_3d_name>" << lf << remote_name_text(model.model_name) << lf << "</model_3d_name>" << lf;
    out << "<display_name>" << lf << remote_name_text(model.display_name) << lf << "</display_name>" << lf;
    out << "<vertices_size>" << lf << model.vertices.size() << lf << "</vertices_size>" << lf;
    out << "<vertices_list>" << lf;
    for (const remote_vec3& v : model.vertices) {
        out << "<vertices_list_iter>" << lf;
        detail::write_vec3(out, v);
        out << " </vertices_list_iter>" << lf;
    }
    out << "</vertices_list>" << lf;
    detail::write_vectors(out, "normals_size", "normals_list", model.normals);
    detail::write_vectors(out, "texture_size", "texture_list", model.texture_coordinates);
    out << "<polygon_indices_size>" << lf << model.faces.size() << lf << "</polygon_indices_size>" << lf;
    out << "<polygon_indices_list>" << lf;
    for (const auto& face : model.faces) {
        out << "<polygon_indices_list_iter>" << lf << "<polygon>" << lf;
        for (const remote_face_corner& corner : face)
            out << "<vi> " << corner.vi << " </vi>" << lf;
        for (const remote_face_corner& corner : face)
            out << "<ni> " << corner.ni << " </ni>" << lf;
        for (const remote_face_corner& corner : face)
            out << "<ti> " << corner.ti << " </ti>" << lf;
        out << "</polygon>" << lf << "</polygon_indices_list_iter>" << lf;
    }
    out << "</polygon_indices_list>" << lf;
    out << lf << "</model_3d>" << lf;
}

std::string build_scene_graph(const remote_scene_query* scene)
{
    namespace detail = remote_information_detail;
    using detail::lf;
    std::ostringstream out;
    out << "<scene_graph>" << lf << "<scene_graph_list>" << lf;
    for (const remote_primitive& primitive : detail::reported_primitives(scene, true)) {
        detail::write_list_entry_head(out, primitive.id, primitive);
        out << "<model_3d>" << lf;
        write_model_3d(*primitive.model, out);
        out << lf << "</model_3d>" << lf;
        detail::write_transforms(out, primitive);
        out << "</scene_graph_list_iter>" << lf;
    }
    out << "</scene_graph_list>" << lf << "</scene_graph>" << lf;
    return out.str();
}

std::string build_sg_transform(const remote_scene_query* scene)
{
    namespace detail = remote_information_detail;
    using detail::lf;
    std::ostringstream out;
    out << "<sg_transform>" << lf << "<scene_graph_list>" << lf;
    for (const remote_primitive& primitive : detail::reported_primitives(scene, false)) {
        detail::write_list_entry_head(out, primitive.id, primitive);
        detail::write_transforms(out, primitive);
        out << "</scene_graph_list_iter>" << lf;
    }
    out << "</scene_graph_list>" << lf << "</sg_transform>" << lf;
    return out.str();
}

std::string build_outputs_info(const remote_scene_query* scene)
{
    namespace detail = remote_information_detail;
    using detail::element;
    using detail::lf;
    std::ostringstream out;
    out << "<outputs_info>" << lf;
    if (scene != nullptr) {
        for (int32_t id : scene->get_primitive_ids()) {
            const std::optional<remote_primitive> primitive = scene->find_primitive(id);
            if (!primitive || !is_display_type(primitive->type))
                continue;
            const std::optional<remote_display> display = scene->find_display(id);
            if (!display || !display->has_projector_key)
                continue;
            const size_t n = display->preset_names.size();
            const int32_t c = display->current_preset;
            const int32_t vc = display->current_view_control;
            const int32_t r = (vc >= 0 && static_cast<size_t>(vc) < display->view_control_refs.size())
                                  ? display->view_control_refs[static_cast<size_t>(vc)]
                                  : -1;
            const std::string name = remote_name_text(primitive->name);
            for (int32_t reference : display->view_control_refs) {
                out << "<outputs_list_iter>" << lf;
                element(out, "projector_name", [&] { out << name; });
                element(out, "projector_id", [&] { out << id; });
                element(out, "sg_id", [&] { out << reference; });
                element(out, "preset_size", [&] { out << n; });
                element(out, "current_preset", [&] { out << c; });
                element(out, "current_calibration_data_id", [&] { out << r; });
                element(out, "calibration_mode_flat", [&] { out << '0'; });
                element(out, "draw_twist", [&] { out << '0'; });
                out << "<preset_list>" << lf;
                for (const std::string& preset : display->preset_names)
                    out << "<preset_list_iter>" << lf << remote_name_text(preset) << lf << "</preset_list_iter>" << lf;
                out << "</preset_list>" << lf << "</outputs_list_iter>" << lf;
            }
        }
    }
    out << "</outputs_info>" << lf;
    return out.str();
}

std::string build_artnet_presets(const remote_dmx_query* dmx)
{
    using remote_information_detail::lf;
    const std::vector<std::string> presets = dmx ? dmx->preset_names() : std::vector<std::string>();
    const std::vector<std::string> fixtures = dmx ? dmx->fixture_names() : std::vector<std::string>();
    const int32_t current = dmx ? dmx->current_preset() : 0;
    std::ostringstream out;
    out << "<artnet_presets>" << lf << presets.size() << lf;
    out << "<current_preset>" << lf << current << lf << "</current_preset>" << lf;
    out << "<presets>" << lf;
    for (const std::string& name : presets)
        out << remote_name_text(name) << lf;
    out << "</presets>" << lf << "<fixtures>" << lf;
    for (const std::string& name : fixtures)
        out << remote_name_text(name) << lf;
    out << "</fixtures>" << lf << "</artnet_presets>" << lf;
    return out.str();
}

std::string build_cue_list(const remote_cue_query* cues)
{
    return remote_information_detail::name_list("cue_list", cues ? cues->cue_entry_names(remote_cue_list_id)
                                                                 : std::vector<std::string>());
}

std::optional<std::string> build_layer_list(const remote_layer_query* layers)
{
    if (layers == nullptr)
        return std::nullopt;
    const std::optional<std::vector<std::string>> names = layers->current_sequence_layer_names();
    if (!names)
        return std::nullopt;
    return remote_information_detail::name_list("layer_list", *names);
}

std::string build_media_list(const std::set<std::string>& names)
{
    return remote_information_detail::name_list("media_list", std::vector<std::string>(names.begin(), names.end()));
}

std::optional<std::vector<std::string>> show_layer_query::current_sequence_layer_names() const
{
    if (sequences_ == nullptr)
        return std::nullopt;
    const vesk::show::sequence* current = sequences_->get_current_sequence();
    if (current == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    for (const vesk::show::sub_sequence* screen : current->sub_sequences) {
        if (screen == nullptr)
            continue;
        for (const vesk::show::layer* layer : screen->layers)
            if (layer != nullptr)
                names.push_back(layer->name);
    }
    return names;
}

void register_remote_information(remote_connexion& connexion, data* project, const remote_queries& queries)
{
    using reply = std::optional<std::string>;
    const remote_queries* q = &queries;
    // The replies that read the project data check it first; the check only reports.
    const auto has_project = [project] { return VESK_ASSERT(project != nullptr, "data_ != 0"); };

    connexion.set_handler(remote_request::scene_graph,
                          [q](const remote_request_args&) -> reply { return build_scene_graph(q->scene); });
    connexion.set_handler(remote_request::sg_transform,
                          [q](const remote_request_args&) -> reply { return build_sg_transform(q->scene); });
    connexion.set_handler(remote_request::outputs_info, [q, has_project](const remote_request_args&) -> reply {
        if (!has_project())
            return std::nullopt;
        return build_outputs_info(q->scene);
    });
    connexion.set_handler(remote_request::artnet_presets,
                          [q](const remote_request_args&) -> reply { return build_artnet_presets(q->dmx); });
    connexion.set_handler(remote_request::cue_list, [q, has_project](const remote_request_args&) -> reply {
        if (!has_project())
            return std::nullopt;
        return build_cue_list(q->cues);
    });
    connexion.set_handler(remote_request::layer_list, [q, has_project](const remote_request_args&) -> reply {
        if (!has_project())
            return std::nullopt;
        return build_layer_list(q->layers);
    });
    connexion.set_handler(remote_request::media_list, [project, has_project](const remote_request_args&) -> reply {
        if (!has_project())
            return std::nullopt;
        return build_media_list(project->get_media_system().get_library().get_media_names());
    });
    connexion.set_handler(remote_request::fixture_info, [q](const remote_request_args& args) -> reply {
        if (q->dmx == nullptr)
            return std::nullopt;
        return q->dmx->fixture_info(args.index);
    });
}

namespace {
constexpr const char* remote_default_project = "config/default_save.sdx";
}

void sorvel_model::setup_remote_replies()
{
    remote_layers_ = std::make_unique<show_layer_query>();
    remote_queries_.layers = remote_layers_.get();
    register_remote_information(*remote_connexion_, data_.get(), remote_queries_);
    remote_calibration_ =
        std::make_unique<remote_calibration_exchange>(*remote_connexion_, data_.get(), remote_queries_);
    remote_calibration_->register_handlers();
    // The default project, read or written in place as a remote client asks (no reply): through the model's
    // own load and save, so a refused file changes nothing and a save is all or nothing.
    remote_connexion_->set_handler(remote_request::load_default_project,
                                   [this](const remote_request_args&) -> std::optional<std::string> {
                                       load(remote_default_project);
                                       return std::nullopt;
                                   });
    remote_connexion_->set_handler(remote_request::save_default_project,
                                   [this](const remote_request_args&) -> std::optional<std::string> {
                                       save(remote_default_project);
                                       return std::nullopt;
                                   });
}

} // namespace sorvel
