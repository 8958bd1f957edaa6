#include "products/sorvel/app/remote_calibration_exchange.h"

#include "products/sorvel/app/remote_information.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/remote/remote_connexion.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/timing/clock/clocks.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>
#include <system_error>

namespace sorvel {

namespace remote_calibration_exchange_detail {

const char* const log_module_name = "sorvel.remote";
constexpr char lf = '\n';
// The pixel a point is re-placed at when its flag changes and the calibration cannot project it.
constexpr remote_vec3 fallback_pixel{0.5, 0.5, 0.0};

// One element a request may carry: its opening and closing words, how many value words it has, and what
// takes them (false, with why, refuses the request).
struct element_reader {
    const char* open;
    const char* close;
    int words;
    std::function<bool(const std::string* values, std::string& why)> take;
};

const char* skip_plus(const char* begin, const char* end)
{
    // A text stream takes a leading "+"; a sign after it is not a number.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        return begin + 1;
    return begin;
}

bool parse_int(const std::string& word, int32_t& value)
{
    const char* end = word.data() + word.size();
    const char* begin = skip_plus(word.data(), end);
    if (begin == end)
        return false;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end;
}

bool parse_double(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    const char* begin = skip_plus(word.data(), end);
    if (begin == end)
        return false;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    return error == std::errc() && stop == end && std::isfinite(value);
}

element_reader int_element(const char* open, const char* close, int32_t& target)
{
    return {open, close, 1, [open, &target](const std::string* values, std::string& why) {
                if (parse_int(values[0], target))
                    return true;
                why = std::string("the value \"") + values[0] + "\" of " + open + " is not an int";
                return false;
            }};
}

element_reader bool_element(const char* open, const char* close, bool& target)
{
    return {open, close, 1, [open, &target](const std::string* values, std::string& why) {
                int32_t value = 0;
                if (parse_int(values[0], value) && (value == 0 || value == 1)) {
                    target = value == 1;
                    return true;
                }
                why = std::string("the value \"") + values[0] + "\" of " + open + " is not 0 or 1";
                return false;
            }};
}

bool parse_vec3(const char* open, const std::string* values, remote_vec3& v, std::string& why)
{
    for (int i = 0; i < 3; ++i) {
        if (!parse_double(values[i], v[static_cast<size_t>(i)])) {
            why = std::string("the value \"") + values[i] + "\" of " + open + " is not a finite number";
            return false;
        }
    }
    return true;
}

element_reader vec3_element(const char* open, const char* close, remote_vec3& target)
{
    return {open, close, 3, [open, &target](const std::string* values, std::string& why) {
                return parse_vec3(open, values, target, why);
            }};
}

bool room_for(const char* open, size_t size, std::string& why)
{
    if (size < max_calibration_points)
        return true;
    why = std::string("more than ") + std::to_string(max_calibration_points) + " " + open + " elements";
    return false;
}

element_reader vec3_list_element(const char* open, const char* close, std::vector<remote_vec3>& target)
{
    return {open, close, 3, [open, &target](const std::string* values, std::string& why) {
                remote_vec3 v{};
                if (!room_for(open, target.size(), why) || !parse_vec3(open, values, v, why))
                    return false;
                target.push_back(v);
                return true;
            }};
}

element_reader bool_list_element(const char* open, const char* close, std::vector<bool>& target)
{
    return {open, close, 1, [open, close, &target](const std::string* values, std::string& why) {
                bool flag = false;
                if (!room_for(open, target.size(), why) || !bool_element(open, close, flag).take(values, why))
                    return false;
                target.push_back(flag);
                return true;
            }};
}

bool read_request(const std::string& message, const char* end_word, const std::vector<element_reader>& elements,
                  remote_read_report& report)
{
    std::istringstream in(message);
    std::string word;
    bool ended = false;
    while (in >> word) {
        if (word == end_word) {
            ended = true;
            break;
        }
        const element_reader* element = nullptr;
        for (const element_reader& candidate : elements)
            if (word == candidate.open)
                element = &candidate;
        if (element == nullptr)
            continue;
        std::string values[3];
        for (int i = 0; i < element->words; ++i) {
            if (!(in >> values[i])) {
                report.refusal = std::string("the request ends inside ") + element->open;
                return false;
            }
        }
        if (!element->take(values, report.refusal))
            return false;
        std::string closing;
        if (!(in >> closing) || closing != element->close)
            report.mismatched_closing_words.push_back(element->close);
    }
    if (!ended)
        report.mismatched_closing_words.push_back(end_word);
    return true;
}

} // namespace remote_calibration_exchange_detail

bool read_get_output_data(const std::string& message, get_output_data_request& request, remote_read_report& report)
{
    namespace d = remote_calibration_exchange_detail;
    request = {};
    const std::vector<d::element_reader> elements = {
        d::int_element("<projector_id>", "</projector_id>", request.projector_id),
        d::int_element("<sg_id>", "</sg_id>", request.sg_id),
        d::int_element("<preset_id>", "</preset_id>", request.preset_id),
        d::bool_element("<add_if_not_exist>", "</add_if_not_exist>", request.add_if_not_exist),
        d::bool_element("<delete_if_exist>", "</delete_if_exist>", request.delete_if_exist),
    };
    return d::read_request(message, "</get_output_data>", elements, report);
}

bool read_update_output_data(const std::string& message, update_output_data_request& request,
                             remote_read_report& report)
{
    namespace d = remote_calibration_exchange_detail;
    request = {};
    const std::vector<d::element_reader> elements = {
        d::int_element("<projector_id>", "</projector_id>", request.projector_id),
        d::int_element("<sg_id>", "</sg_id>", request.sg_id),
        d::int_element("<pixel_id>", "</pixel_id>", request.pixel_id),
        d::bool_element("<calibration_mode_flat>", "</calibration_mode_flat>", request.calibration_mode_flat),
        d::bool_element("<draw_calibration_mesh>", "</draw_calibration_mesh>", request.draw_calibration_mesh),
        d::bool_element("<draw_twist>", "</draw_twist>", request.draw_twist),
        d::vec3_element("<pixel>", "</pixel>", request.pixel),
        d::bool_element("<activate>", "</activate>", request.activate),
        d::bool_element("<move_warp_line>", "</move_warp_line>", request.move_warp_line),
        d::bool_element("<feedback>", "</feedback>", request.feedback),
        d::bool_element("<get_gl_matrices>", "</get_gl_matrices>", request.get_gl_matrices),
        d::vec3_element("<background_color>", "</background_color>", request.background_color),
        d::int_element("<current_preset>", "</current_preset>", request.current_preset),
        d::vec3_list_element("<p3d_iter>", "</p3d_iter>", request.points),
        d::vec3_list_element("<pix_iter>", "</pix_iter>", request.pixels),
        d::bool_list_element("<vp_iter>", "</vp_iter>", request.active),
    };
    return d::read_request(message, "</update_output_data>", elements, report);
}

bool read_get_preset_info(const std::string& message, get_preset_info_request& request, remote_read_report& report)
{
    namespace d = remote_calibration_exchange_detail;
    request = {};
    const std::vector<d::element_reader> elements = {
        d::int_element("<projector_id>", "</projector_id>", request.projector_id),
        d::int_element("<current_preset>", "</current_preset>", request.current_preset),
    };
    return d::read_request(message, "</preset_info>", elements, report);
}

remote_calibration_exchange::remote_calibration_exchange(remote_connexion& connexion, data* project,
                                                         const remote_queries& queries)
    : connexion_(connexion), project_(project), queries_(queries)
{
}

void remote_calibration_exchange::register_handlers()
{
    using reply = std::optional<std::string>;
    connexion_.set_handler(remote_request::get_output_data, [this](const remote_request_args& args) -> reply {
        get_output_data(args.message);
        return std::nullopt;
    });
    connexion_.set_handler(remote_request::update_output_data, [this](const remote_request_args& args) -> reply {
        update_output_data(args.message);
        return std::nullopt;
    });
    connexion_.set_handler(remote_request::get_preset_info, [this](const remote_request_args& args) -> reply {
        get_preset_info(args.message);
        return std::nullopt;
    });
    connexion_.set_mark_expiry([this](int primitive_id) {
        remote_scene_query* scene = queries_.scene;
        if (scene == nullptr)
            return;
        const std::optional<remote_primitive> primitive = scene->find_primitive(primitive_id);
        if (primitive && primitive->type == remote_type_projector)
            scene->set_remote_mark(primitive_id, false);
    });
}

bool remote_calibration_exchange::accept(const char* request_word, const remote_read_report& report)
{
    vesk::socket::report_limiter& closing = request_word[1] == 'g'   ? closing_report_get_
                                            : request_word[1] == 'u' ? closing_report_update_
                                                                     : closing_report_preset_;
    const uint64_t now = vesk::timing::get_milliseconds64();
    for (const std::string& expected : report.mismatched_closing_words) {
        if (!closing.due(now))
            continue;
        const std::string expression = "token == ::std::string( \"" + expected + "\" )";
        vesk::assert_check(false, expression.c_str(), __FILE__, __LINE__, request_word);
    }
    if (report.refusal.empty())
        return true;
    ++refused_;
    if (refusal_report_.due(now))
        vesk::log_warning << vesk::log_module(remote_calibration_exchange_detail::log_module_name)
                          << "Remote connection : refused " << refusal_report_.take_count()
                          << " calibration request(s) from remote clients, the last \"" << request_word
                          << "\": " << report.refusal
                          << ". Nothing of such a request is applied; the client must send finite numbers and at most "
                          << max_calibration_points << " points." << vesk::repeated_report_note << vesk::log_end();
    return false;
}

bool remote_calibration_exchange::is_display(int32_t id) const
{
    if (queries_.scene == nullptr)
        return false;
    const std::optional<remote_primitive> primitive = queries_.scene->find_primitive(id);
    return primitive && is_display_type(primitive->type);
}

void remote_calibration_exchange::mark(int32_t id)
{
    connexion_.mark_remote(id);
    queries_.scene->set_remote_mark(id, true);
}

void remote_calibration_exchange::get_output_data(const std::string& message)
{
    get_output_data_request request;
    remote_read_report report;
    const bool taken = read_get_output_data(message, request, report);
    if (!accept("<get_output_data>", report) || !taken)
        return;
    if (!is_display(request.projector_id))
        return;
    remote_scene_query& scene = *queries_.scene;
    mark(request.projector_id);
    if (request.preset_id != -1)
        scene.set_current_preset(request.projector_id, request.preset_id);
    if (const std::optional<remote_display> display = scene.find_display(request.projector_id);
        display && display->has_projector_key) {
        bool found = false;
        for (int32_t reference : display->view_control_refs)
            found = found || reference == request.sg_id;
        if (request.add_if_not_exist && !found)
            scene.add_view_control(request.projector_id, request.sg_id);
        if (request.delete_if_exist)
            scene.delete_view_controls(request.projector_id, request.sg_id);
    }
    send_output_data(request.projector_id, request.sg_id);
}

void remote_calibration_exchange::update_output_data(const std::string& message)
{
    update_output_data_request request;
    remote_read_report report;
    const bool taken = read_update_output_data(message, request, report);
    if (!accept("<update_output_data>", report) || !taken)
        return;

    // The outputs' colours come first, whatever the display.
    if (project_ != nullptr)
        project_->set_output_background_color(request.projector_id, request.background_color);

    if (!is_display(request.projector_id))
        return;
    remote_scene_query& scene = *queries_.scene;
    const int32_t id = request.projector_id;
    const int32_t sg_id = request.sg_id;
    if (!scene.find_calibration(id, sg_id))
        return;
    const bool moving = scene.find_primitive(id)->type == remote_type_moving_light;
    if (!moving)
        mark(id);

    const int32_t c = request.pixel_id;
    remote_vec3 edited = request.pixel;
    bool feedback = request.feedback;
    if (!request.points.empty()) {
        const size_t index = static_cast<size_t>(c);
        if (c >= 0 && index < request.pixels.size() && request.points.size() == request.pixels.size()) {
            if (moving) {
                if (const std::optional<std::array<double, 2>> pan_tilt = scene.fixture_pan_tilt(id)) {
                    edited = {(*pan_tilt)[0], 1.0 - (*pan_tilt)[1], request.pixel[2]};
                    request.pixels[index] = edited;
                    feedback = true;
                }
            } else if (scene.active_point_count(id, sg_id) >= 4) {
                if (const std::optional<remote_vec3> projected =
                        scene.project_point(id, sg_id, request.points[index])) {
                    request.pixels[index] = *projected;
                    edited = *projected;
                }
            }
        }
        scene.set_calibration_lists(id, sg_id, request.points, request.pixels, request.active);
    }
    if (c >= 0) {
        scene.set_current_point(id, sg_id, c, edited, request.activate,
                                remote_calibration_exchange_detail::fallback_pixel);
        if (moving)
            scene.set_fixture_pan_tilt(id, edited[0], 1.0 - edited[1]);
    }
    scene.apply_calibration(id, sg_id);
    scene.set_current_preset(id, request.current_preset);
    if (feedback)
        send_output_data(id, sg_id);
    if (request.get_gl_matrices)
        connexion_.send(build_output_gl_matrices(id, sg_id));
}

void remote_calibration_exchange::get_preset_info(const std::string& message)
{
    get_preset_info_request request;
    remote_read_report report;
    const bool taken = read_get_preset_info(message, request, report);
    if (!accept("</get_preset_info>", report) || !taken)
        return;
    if (!is_display(request.projector_id))
        return;
    queries_.scene->set_current_preset(request.projector_id, request.current_preset);
    connexion_.send_outputs_info();
}

std::string remote_calibration_exchange::build_output_data(int32_t id, int32_t sg_id) const
{
    using remote_calibration_exchange_detail::lf;
    VESK_ASSERT(project_ != nullptr, "data_ != 0");
    const remote_scene_query* scene = queries_.scene;
    if (scene == nullptr)
        return {};
    const std::optional<remote_primitive> primitive = scene->find_primitive(id);
    const std::optional<remote_display> display = scene->find_display(id);
    const std::optional<remote_calibration> calib = scene->find_calibration(id, sg_id);
    if (!primitive || !display || !display->has_projector_key || !calib)
        return {};
    std::ostringstream out;
    out << "<output_data>" << lf;
    out << "<projector_id>" << lf << id << lf << "</projector_id>" << lf;
    out << "<sg_id>" << lf << sg_id << lf << "</sg_id>" << lf;
    out << "<projector_name>" << lf << remote_name_text(primitive->name) << lf << "</projector_name>" << lf;
    out << "<calibration_mode_flat>" << lf << "0"
        << " </calibration_mode_flat>" << lf;
    out << "<draw_twist>" << lf << "0"
        << " </draw_twist>" << lf;
    out << "<current_preset>" << lf << display->current_preset << lf << "</current_preset>" << lf;
    if (project_ != nullptr) {
        const remote_editor_state state = scene->editor_state();
        out << "<display_grid>" << lf << state.display_grid << lf << "</display_grid>" << lf;
        out << "<calibration_enabled>" << lf << state.registration_mode << lf << "</calibration_enabled>" << lf;
        out << "<calib_lines>" << lf << state.display_calib_line << lf << "</calib_lines>" << lf;
        out << "<blending_enabled>" << lf << state.enable_blending << lf << "</blending_enabled>" << lf;
    }
    out << "<3d_pixels_list>" << lf;
    for (size_t i = 0; i < calib->pixels.size(); ++i) {
        const remote_vec3 point = i < calib->points.size() ? calib->points[i] : remote_vec3{0.0, 0.0, 0.0};
        const remote_vec3& pixel = calib->pixels[i];
        out << "<pixels_list_iter>" << lf;
        for (size_t k = 0; k < 3; ++k) {
            if (k > 0)
                out << ' ';
            write_remote_double(out, point[k]);
        }
        out << lf;
        for (size_t k = 0; k < 3; ++k) {
            if (k > 0)
                out << ' ';
            write_remote_double(out, pixel[k]);
        }
        out << lf << (i < calib->active.size() && calib->active[i]) << lf << "</pixels_list_iter>" << lf;
    }
    out << "</3d_pixels_list>" << lf;
    out << "<proj_matrix>" << lf;
    write_remote_matrix(out, calib->projection.data(), 4);
    out << lf << "</proj_matrix>" << lf;
    out << "<model_matrix>" << lf;
    write_remote_matrix(out, calib->pose.data(), 3);
    out << lf << "</model_matrix>" << lf;
    out << "</output_data>" << lf;
    return out.str();
}

std::string remote_calibration_exchange::build_output_gl_matrices(int32_t id, int32_t sg_id) const
{
    using remote_calibration_exchange_detail::lf;
    const remote_scene_query* scene = queries_.scene;
    if (scene == nullptr)
        return {};
    const std::optional<remote_display> display = scene->find_display(id);
    const std::optional<remote_calibration> calib = scene->find_calibration(id, sg_id);
    if (!display || !display->has_projector_key || !calib)
        return {};
    std::ostringstream out;
    out << "<output_gl_matrices>" << lf;
    out << "<projector_id>" << lf << id << lf << "</projector_id>" << lf;
    out << "<sg_id>" << lf << sg_id << lf << "</sg_id>" << lf;
    out << "<current_preset>" << lf << display->current_preset << lf << "</current_preset>" << lf;
    out << "<proj_matrix>" << lf;
    write_remote_matrix(out, calib->projection.data(), 4);
    out << lf << "</proj_matrix>" << lf;
    out << "<model_matrix>" << lf;
    write_remote_matrix(out, calib->pose.data(), 3);
    out << lf << "</model_matrix>" << lf;
    out << "</output_gl_matrices>" << lf;
    return out.str();
}

void remote_calibration_exchange::send_output_data(int32_t id, int32_t sg_id)
{
    VESK_ASSERT(project_ != nullptr, "data_ != 0");
    connexion_.send(build_output_data(id, sg_id));
}

} // namespace sorvel
