// The remote connection's information replies and calibration exchange, over a real connection on the
// loopback with python3 as the remote client (replies zlib-compressed and decoded by it): a table of requests
// with their exact replies, damaged and oversized requests, values that are not finite.
#include "products/sorvel/app/remote_calibration_exchange.h"
#include "products/sorvel/app/remote_information.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/remote/remote_connexion.h"
#include "tests/products/sorvel/app/model_test_support.h"
#include "tests/products/sorvel/remote/remote_test_support.h"
#include "tests/support/test_support.h"

#include "vesk/core/config_singleton.h"
#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_data.h"
#include "vesk/show/sub_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <future>
#include <limits>
#include <map>
#include <sstream>

namespace sorvel {
namespace {

using test::count_log;
using test::next_log_id;
using test::run_frames_until;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// A scene held in memory: what the scene graph's provider answers, and what the requests changed.
class fake_scene : public remote_scene_query {
public:
    struct display_state {
        remote_display display;
        std::map<int32_t, remote_calibration> calibrations;
        std::optional<std::array<double, 2>> pan_tilt;
        int32_t current_point = -1;
        remote_vec3 current_pixel{};
        bool point_active = false;
        int applied = 0;
    };

    std::vector<int32_t> scene_list;
    std::vector<int32_t> flat;
    std::map<int32_t, remote_primitive> primitives;
    std::map<int32_t, display_state> displays;
    std::map<int32_t, bool> marks;
    std::map<int32_t, std::array<double, 2>> pan_tilt_set;
    remote_editor_state state{true, false, true, false};

    std::vector<int32_t> get_non_display_primitive_ids() const override { return scene_list; }
    std::vector<int32_t> get_primitive_ids() const override { return flat; }
    std::optional<remote_primitive> find_primitive(int32_t id) const override
    {
        const auto it = primitives.find(id);
        return it == primitives.end() ? std::nullopt : std::optional<remote_primitive>(it->second);
    }
    std::optional<remote_display> find_display(int32_t id) const override
    {
        const auto it = displays.find(id);
        return it == displays.end() ? std::nullopt : std::optional<remote_display>(it->second.display);
    }
    std::optional<remote_calibration> find_calibration(int32_t id, int32_t sg_id) const override
    {
        const auto it = displays.find(id);
        if (it == displays.end() || !it->second.display.has_projector_key)
            return std::nullopt;
        const auto c = it->second.calibrations.find(sg_id);
        return c == it->second.calibrations.end() ? std::nullopt : std::optional<remote_calibration>(c->second);
    }
    remote_editor_state editor_state() const override { return state; }
    void set_remote_mark(int32_t id, bool marked) override { marks[id] = marked; }
    void set_current_preset(int32_t id, int32_t index) override
    {
        auto& d = displays.at(id).display;
        if (index >= 0 && static_cast<size_t>(index) < d.preset_names.size())
            d.current_preset = index;
    }
    void add_view_control(int32_t id, int32_t sg_id) override
    {
        auto& d = displays.at(id);
        d.display.view_control_refs.push_back(sg_id);
        d.display.current_view_control = static_cast<int32_t>(d.display.view_control_refs.size()) - 1;
        d.calibrations[sg_id] = remote_calibration{};
    }
    void delete_view_controls(int32_t id, int32_t sg_id) override
    {
        auto& refs = displays.at(id).display.view_control_refs;
        std::erase(refs, sg_id);
        displays.at(id).calibrations.erase(sg_id);
        if (refs.empty())
            refs.push_back(-1);
    }
    size_t active_point_count(int32_t id, int32_t sg_id) const override
    {
        const auto c = find_calibration(id, sg_id);
        return c ? static_cast<size_t>(std::count(c->active.begin(), c->active.end(), true)) : 0;
    }
    std::optional<remote_vec3> project_point(int32_t, int32_t, const remote_vec3& p) const override
    {
        return remote_vec3{p[0] / 10.0, p[1] / 10.0, 0.0};
    }
    void set_calibration_lists(int32_t id, int32_t sg_id, const std::vector<remote_vec3>& points,
                               const std::vector<remote_vec3>& pixels, const std::vector<bool>& active) override
    {
        auto& c = displays.at(id).calibrations.at(sg_id);
        c.points = points;
        c.pixels = pixels;
        c.active = active;
    }
    void set_current_point(int32_t id, int32_t, int32_t index, const remote_vec3& pixel, bool activate,
                           const remote_vec3&) override
    {
        auto& d = displays.at(id);
        d.current_point = index;
        d.current_pixel = pixel;
        d.point_active = activate;
    }
    void apply_calibration(int32_t id, int32_t) override { ++displays.at(id).applied; }
    std::optional<std::array<double, 2>> fixture_pan_tilt(int32_t id) const override
    {
        return displays.at(id).pan_tilt;
    }
    void set_fixture_pan_tilt(int32_t id, double pan, double tilt) override { pan_tilt_set[id] = {pan, tilt}; }
};

class fake_dmx : public remote_dmx_query {
public:
    std::vector<std::string> preset_names() const override { return {"Rig\r\nA", "B<1>"}; }
    int32_t current_preset() const override { return 1; }
    std::vector<std::string> fixture_names() const override { return {"Spot 1"}; }
    std::optional<std::string> fixture_info(int32_t index) const override
    {
        if (index != 0)
            return std::nullopt;
        return std::string("<barco_dml_1200>\n<id> 4 </id>\n</barco_dml_1200>\n");
    }
};

remote_matrix_3x4 matrix_3x4(double first)
{
    remote_matrix_3x4 m{};
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = first + static_cast<double>(i);
    return m;
}

// The scene: a mesh with a model (3), a wall reported without a model (5), a projector (7) and a moving light
// (9) calibrated on the mesh, and a projector whose current preset is no projector key (11).
void fill_scene(fake_scene& scene)
{
    remote_primitive mesh;
    mesh.id = 3;
    mesh.type = 2;
    mesh.name = "Stage";
    mesh.rse = true;
    mesh.own_transform = matrix_3x4(0);
    mesh.scene_transform = matrix_3x4(0.5);
    mesh.scene_transform[3] = inf_value;
    remote_model_3d model;
    model.model_name = "stage.obj";
    model.display_name = "Stage <main>";
    model.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, inf_value}};
    model.normals = {{0, 0, 1}};
    model.texture_coordinates = {{0.25, 1e-7, 0}};
    model.faces = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}}};
    mesh.model = model;
    remote_primitive wall;
    wall.id = 5;
    wall.type = 2;
    wall.name = "Back\nwall";
    wall.rse = true;
    wall.own_transform = matrix_3x4(1);
    wall.scene_transform = matrix_3x4(2);
    remote_primitive projector;
    projector.id = 7;
    projector.type = remote_type_projector;
    projector.name = "Proj A";
    remote_primitive light = projector;
    light.id = 9;
    light.type = remote_type_moving_light;
    light.name = "Spot";
    remote_primitive other = projector;
    other.id = 11;
    other.name = "Proj B";
    for (const remote_primitive& p : {mesh, wall, projector, light, other})
        scene.primitives[p.id] = p;
    scene.scene_list = {3, 5, 7, 9, 11};
    scene.flat = {3, 5, 7, 9, 11};

    fake_scene::display_state proj;
    proj.display = {{"Front", "Back"}, 0, true, {3}, 0};
    remote_calibration calib;
    calib.points = {{1, 2, 3}, {nan_value, 0, 0}};
    calib.pixels = {{0.5, 0.5, 0}, {0.25, 0.75, 0}};
    calib.active = {true, false};
    for (size_t i = 0; i < 16; ++i)
        calib.projection[i] = i % 5 == 0 ? 1.0 : 0.0;
    calib.pose = matrix_3x4(10);
    proj.calibrations[3] = calib;
    scene.displays[7] = proj;

    fake_scene::display_state spot;
    spot.display = {{"Home"}, 0, true, {3}, 0};
    spot.calibrations[3] = remote_calibration{};
    spot.pan_tilt = std::array<double, 2>{0.25, 0.5};
    scene.displays[9] = spot;

    fake_scene::display_state off;
    off.display = {{"Still"}, 0, false, {}, -1};
    scene.displays[11] = off;
}

std::string outputs_info_text(int projector_preset)
{
    return "<outputs_info>\n"
           "<outputs_list_iter>\n<projector_name>\nProj A\n</projector_name>\n<projector_id>\n7\n</projector_id>\n"
           "<sg_id>\n3\n</sg_id>\n<preset_size>\n2\n</preset_size>\n<current_preset>\n" +
           std::to_string(projector_preset) +
           "\n</current_preset>\n<current_calibration_data_id>\n3\n</current_calibration_data_id>\n"
           "<calibration_mode_flat>\n0\n</calibration_mode_flat>\n<draw_twist>\n0\n</draw_twist>\n<preset_list>\n"
           "<preset_list_iter>\nFront\n</preset_list_iter>\n<preset_list_iter>\nBack\n</preset_list_iter>\n"
           "</preset_list>\n</outputs_list_iter>\n"
           "<outputs_list_iter>\n<projector_name>\nSpot\n</projector_name>\n<projector_id>\n9\n</projector_id>\n"
           "<sg_id>\n3\n</sg_id>\n<preset_size>\n1\n</preset_size>\n<current_preset>\n0\n</current_preset>\n"
           "<current_calibration_data_id>\n3\n</current_calibration_data_id>\n"
           "<calibration_mode_flat>\n0\n</calibration_mode_flat>\n<draw_twist>\n0\n</draw_twist>\n<preset_list>\n"
           "<preset_list_iter>\nHome\n</preset_list_iter>\n</preset_list>\n</outputs_list_iter>\n"
           "</outputs_info>\n";
}

const std::string projection_rows = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1";
const std::string pose_rows = "10 11 12 13\n14 15 16 17\n18 19 20 21";

const std::string output_data_7 =
    "<output_data>\n<projector_id>\n7\n</projector_id>\n<sg_id>\n3\n</sg_id>\n"
    "<projector_name>\nProj A\n</projector_name>\n<calibration_mode_flat>\n0 </calibration_mode_flat>\n"
    "<draw_twist>\n0 </draw_twist>\n<current_preset>\n0\n</current_preset>\n"
    "<display_grid>\n1\n</display_grid>\n<calibration_enabled>\n0\n</calibration_enabled>\n"
    "<calib_lines>\n1\n</calib_lines>\n<blending_enabled>\n0\n</blending_enabled>\n"
    "<3d_pixels_list>\n"
    "<pixels_list_iter>\n1 2 3\n0.5 0.5 0\n1\n</pixels_list_iter>\n"
    "<pixels_list_iter>\n0 0 0\n0.25 0.75 0\n0\n</pixels_list_iter>\n"
    "</3d_pixels_list>\n<proj_matrix>\n" +
    projection_rows + "\n</proj_matrix>\n<model_matrix>\n" + pose_rows + "\n</model_matrix>\n</output_data>\n";

const std::string gl_matrices_7 = "<output_gl_matrices>\n<projector_id>\n7\n</projector_id>\n<sg_id>\n3\n</sg_id>\n"
                                  "<current_preset>\n0\n</current_preset>\n<proj_matrix>\n" +
                                  projection_rows + "\n</proj_matrix>\n<model_matrix>\n" + pose_rows +
                                  "\n</model_matrix>\n</output_gl_matrices>\n";

// The moving light after its point 0 was placed from the fixture's pan 0.25 and tilt 0.5.
const std::string output_data_9 =
    "<output_data>\n<projector_id>\n9\n</projector_id>\n<sg_id>\n3\n</sg_id>\n"
    "<projector_name>\nSpot\n</projector_name>\n<calibration_mode_flat>\n0 </calibration_mode_flat>\n"
    "<draw_twist>\n0 </draw_twist>\n<current_preset>\n0\n</current_preset>\n"
    "<display_grid>\n1\n</display_grid>\n<calibration_enabled>\n0\n</calibration_enabled>\n"
    "<calib_lines>\n1\n</calib_lines>\n<blending_enabled>\n0\n</blending_enabled>\n"
    "<3d_pixels_list>\n<pixels_list_iter>\n4 5 6\n0.25 0.5 0.125\n1\n</pixels_list_iter>\n</3d_pixels_list>\n"
    "<proj_matrix>\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n</proj_matrix>\n"
    "<model_matrix>\n0 0 0 0\n0 0 0 0\n0 0 0 0\n</model_matrix>\n</output_data>\n";

const std::string scene_graph_text =
    "<scene_graph>\n<scene_graph_list>\n"
    "<scene_graph_list_iter>\n<sg_id> 3 </sg_id>\n<sg_name> Stage\n</sg_name>\n<model_3d>\n"
    "<model_3d>\n<model_3d_name>\nstage.obj\n</model_3d_name>\n<display_name>\nStage &lt;main>\n</display_name>\n"
    "<vertices_size>\n3\n</vertices_size>\n<vertices_list>\n"
    "<vertices_list_iter>\n0 0 0 </vertices_list_iter>\n<vertices_list_iter>\n1 0 0 </vertices_list_iter>\n"
    "<vertices_list_iter>\n0 1 0 </vertices_list_iter>\n</vertices_list>\n"
    "<normals_size>\n1\n</normals_size>\n<normals_list>\n<normals_list_iter>\n0 0 1 </normals_list_iter>\n"
    "</normals_list>\n"
    "<texture_size>\n1\n</texture_size>\n<texture_list>\n<texture_list_iter>\n0.25 1e-07 0 </texture_list_iter>\n"
    "</texture_list>\n"
    "<polygon_indices_size>\n1\n</polygon_indices_size>\n<polygon_indices_list>\n"
    "<polygon_indices_list_iter>\n<polygon>\n<vi> 0 </vi>\n<vi> 1 </vi>\n<vi> 2 </vi>\n"
    "<ni> 0 </ni>\n<ni> 0 </ni>\n<ni> 0 </ni>\n<ti> 0 </ti>\n<ti> 0 </ti>\n<ti> 1 </ti>\n"
    "</polygon>\n</polygon_indices_list_iter>\n</polygon_indices_list>\n\n</model_3d>\n"
    "\n</model_3d>\n"
    "<pf_trans> 0 1 2 3\n4 5 6 7\n8 9 10 11\n</pf_trans>\n"
    "<po_trans> 0.5 1.5 2.5 0\n4.5 5.5 6.5 7.5\n8.5 9.5 10.5 11.5\n</po_trans>\n"
    "</scene_graph_list_iter>\n</scene_graph_list>\n</scene_graph>\n";

const std::string sg_transform_text = "<sg_transform>\n<scene_graph_list>\n"
                                      "<scene_graph_list_iter>\n<sg_id> 3 </sg_id>\n<sg_name> Stage\n</sg_name>\n"
                                      "<pf_trans> 0 1 2 3\n4 5 6 7\n8 9 10 11\n</pf_trans>\n"
                                      "<po_trans> 0.5 1.5 2.5 0\n4.5 5.5 6.5 7.5\n8.5 9.5 10.5 11.5\n</po_trans>\n"
                                      "</scene_graph_list_iter>\n"
                                      "<scene_graph_list_iter>\n<sg_id> 5 </sg_id>\n<sg_name> Back wall\n</sg_name>\n"
                                      "<pf_trans> 1 2 3 4\n5 6 7 8\n9 10 11 12\n</pf_trans>\n"
                                      "<po_trans> 2 3 4 5\n6 7 8 9\n10 11 12 13\n</po_trans>\n"
                                      "</scene_graph_list_iter>\n</scene_graph_list>\n</sg_transform>\n";

// The marker request that follows every request of the table: its reply ends the request's replies.
const char* const marker_request = "</get_cue_list>";
const char* const marker_reply = "<cue_list>\n0\n</cue_list>\n";

// The python3 client: sends each request of the file (JSON list) followed by the marker, reads frames until
// every marker came back, decodes zlib frames (checking their length), and prints each frame in hex, one a
// line, with "MARK" for the marker's reply.
const char* const client_script = R"(
import json, socket, sys, zlib
port, delim, path = int(sys.argv[1]), sys.argv[2].encode(), sys.argv[3]
requests = json.load(open(path))
marker = b"</get_cue_list>"
s = socket.create_connection(("127.0.0.1", port), timeout=30)
s.sendall(b"".join(r.encode("latin-1") + delim + marker + delim for r in requests))
buf, marks = b"", 0
while marks < len(requests):
    chunk = s.recv(1 << 20)
    if not chunk:
        print("CLOSED")
        break
    buf += chunk
    while delim in buf:
        frame, buf = buf.split(delim, 1)
        if frame == b"?":
            continue
        if frame.startswith(b"<zlib> "):
            tag, length, data = frame.split(b" ", 2)
            if int(length) != len(data):
                print("BADLENGTH")
            frame = zlib.decompress(data)
        else:
            print("UNCOMPRESSED")
        if frame == b"<cue_list>\n0\n</cue_list>\n":
            marks += 1
            print("MARK")
        else:
            print(frame.hex())
)";

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string from_hex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class remote_replies_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        vesk::config_singleton::instance()->set_zlib(true);
        remote_connexion_settings settings;
        settings.port = 0;
        settings.local_address = "127.0.0.1";
        connexion_ = std::make_unique<remote_connexion>(std::move(settings));
        connexion_->set_cluster_sender([this](const std::string& text) { cluster_.push_back(text); });
        project_.set_local_name("local");
        sorvel_data* local = project_.get_local_sorvel_data();
        local->add_output(true)->linked_output = 7;
        local->add_output(true)->linked_output = 9;
        local->get_output(1)->background_color = {1.0, 0.0, 0.0};
        fill_scene(scene_);
        queries_.scene = &scene_;
        queries_.dmx = &dmx_;
        register_remote_information(*connexion_, &project_, queries_);
        exchange_ = std::make_unique<remote_calibration_exchange>(*connexion_, &project_, queries_);
        exchange_->register_handlers();
    }
    void TearDown() override
    {
        connexion_.reset();
        vesk::config_singleton::instance()->set_zlib(false);
    }

    // Sends the requests from a python3 client; the replies to each request (the marker's left out).
    std::vector<std::vector<std::string>> exchange(const std::vector<std::string>& requests)
    {
        std::string list = "[";
        for (const std::string& r : requests)
            list += (list.size() > 1 ? "," : "") + json_string(r);
        vesk::test::write_file(folder_.file("requests.json"), list + "]");
        vesk::test::write_file(folder_.file("client.py"), client_script);
        const std::string command = "python3 " + folder_.file("client.py") + " " +
                                    std::to_string(connexion_->listening_port()) + " " + vesk::socket::validity_token +
                                    " " + folder_.file("requests.json");
        auto output = std::async(std::launch::async, [command] { return vesk::test::command_output(command); });
        EXPECT_TRUE(run_frames_until(
            *connexion_, [&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(30)));
        std::vector<std::vector<std::string>> replies(1);
        std::istringstream lines(output.get());
        for (std::string line; std::getline(lines, line);) {
            if (line == "MARK")
                replies.emplace_back();
            else if (line == "CLOSED" || line == "BADLENGTH" || line == "UNCOMPRESSED")
                ADD_FAILURE() << "client: " << line;
            else
                replies.back().push_back(from_hex(line));
        }
        replies.pop_back();
        return replies;
    }

    vesk::test::temp_dir folder_;
    data project_;
    fake_scene scene_;
    fake_dmx dmx_;
    remote_queries queries_;
    std::unique_ptr<remote_connexion> connexion_;
    std::unique_ptr<remote_calibration_exchange> exchange_;
    std::vector<std::string> cluster_;
};

std::string update_request(const std::string& body)
{
    return "<update_output_data> " + body + " </update_output_data>";
}

// Every reply of the information and calibration requests, byte for byte, and what the requests changed.
TEST_F(remote_replies_test, each_request_gets_its_exact_reply_over_a_python_client)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
    struct row {
        std::string request;
        std::vector<std::string> replies;
    };
    const std::vector<row> table = {
        {"</get_outputs_info>", {outputs_info_text(0)}},
        {"<get_output_data> <projector_id> 7 </projector_id> <sg_id> 3 </sg_id> </get_output_data>", {output_data_7}},
        // Line ends separate words as blanks do.
        {"<get_output_data>\n<projector_id>\n7\n</projector_id>\n<sg_id>\t3\t</sg_id>\n</get_output_data>",
         {output_data_7}},
        // Not a display: no reply.
        {"<get_output_data> <projector_id> 3 </projector_id> <sg_id> 3 </sg_id> </get_output_data>", {}},
        // No view control for that reference: the empty text.
        {"<get_output_data> <projector_id> 7 </projector_id> <sg_id> 42 </sg_id> </get_output_data>", {""}},
        {update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <get_gl_matrices> 1 </get_gl_matrices>"),
         {gl_matrices_7}},
        {update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <feedback> 1 </feedback> "
                        "<get_gl_matrices> 1 </get_gl_matrices>"),
         {output_data_7, gl_matrices_7}},
        // The moving light's point 0 follows its fixture (pan 0.25, tilt 0.5), and that always replies.
        {update_request("<projector_id> 9 </projector_id> <sg_id> 3 </sg_id> <pixel_id> 0 </pixel_id> "
                        "<pixel> 0.9 0.9 0.125 </pixel> <activate> 1 </activate> <p3d_iter> 4 5 6 </p3d_iter> "
                        "<pix_iter> 0 0 0 </pix_iter> <vp_iter> 1 </vp_iter>"),
         {output_data_9}},
        {"</get_scene_graph>", {scene_graph_text}},
        {"</get_artnet_presets>",
         {"<artnet_presets>\n2\n<current_preset>\n1\n</current_preset>\n<presets>\nRig  A\nB&lt;1>\n</presets>\n"
          "<fixtures>\nSpot 1\n</fixtures>\n</artnet_presets>\n"}},
        {"</get_media_list>", {"<media_list>\n0\n</media_list>\n"}},
        // No show yet: no layer list.
        {"</get_layer_list>", {}},
        {"</get_dml_infos>", {"<barco_dml_1200>\n<id> 4 </id>\n</barco_dml_1200>\n"}},
        {"<get_dml_infos> 3 </get_dml_infos>", {}},
        {"</get_preset_info> <projector_id> 7 </projector_id> <current_preset> 1 </current_preset> </preset_info>",
         {outputs_info_text(1)}},
    };
    std::vector<std::string> requests;
    for (const row& r : table)
        requests.push_back(r.request);

    testing::internal::CaptureStdout();
    const auto replies = exchange(requests);
    const std::string printed = testing::internal::GetCapturedStdout();

    ASSERT_EQ(replies.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(replies[i], table[i].replies) << "request: " << table[i].request;
    EXPECT_NE(printed.find("Outputs_Info length " + std::to_string(outputs_info_text(0).size()) + "\n"),
              std::string::npos);
    EXPECT_NE(printed.find("Scene Graph length " + std::to_string(scene_graph_text.size()) + "\n"), std::string::npos);

    // get_output_data marked the projector; the moving light's update did not mark it.
    EXPECT_TRUE(scene_.marks[7]);
    EXPECT_EQ(scene_.marks.count(9), 0u);
    EXPECT_EQ(connexion_->remote_marks().count(7), 1u);
    EXPECT_EQ(connexion_->remote_marks().count(9), 0u);
    // The fixture was set from the edited pixel (x, 1 - y).
    const std::array<double, 2> expected_pan_tilt{0.25, 0.5};
    EXPECT_EQ(scene_.pan_tilt_set[9], expected_pan_tilt);
    EXPECT_EQ(scene_.displays[9].current_point, 0);
    // The preset request switched the projector.
    EXPECT_EQ(scene_.displays[7].display.current_preset, 1);
    // Every request went on to the cluster first.
    EXPECT_EQ(cluster_.front(), "11 </get_outputs_info>");

    // sg_transform lists the wall without a model too.
    EXPECT_EQ(build_sg_transform(&scene_), sg_transform_text);
}

// update_output_data recolours the outputs showing the display before it looks for the display; a value that
// is not a finite number, a damaged number or an oversized list refuses the whole request.
TEST_F(remote_replies_test, damaged_oversized_and_non_finite_update_requests_are_refused_whole)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
    const std::string gl = " <get_gl_matrices> 1 </get_gl_matrices>";
    std::string many_points;
    for (size_t i = 0; i <= max_calibration_points; ++i)
        many_points += "<p3d_iter> 1 2 3 </p3d_iter> ";
    const std::vector<std::string> refused = {
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <pixel> nan 0 0 </pixel>" + gl),
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <background_color> 0 1e999 0 "
                       "</background_color>" +
                       gl),
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <p3d_iter> inf 0 0 </p3d_iter>" + gl),
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <pix_iter> 0 -infinity 0 </pix_iter>" + gl),
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> " + many_points + gl),
        update_request("<projector_id> 99999999999 </projector_id> <sg_id> 3 </sg_id>" + gl),
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <activate> 2 </activate>" + gl),
        update_request("<projector_id> 7 </projector_id> <sg_id> 3 </sg_id> <pixel> 0.5 0x10 0 </pixel>" + gl),
        "<update_output_data> <projector_id> 7 </projector_id> <sg_id> 3 </sg_id>" + gl + " <pixel> 1 2",
    };
    const auto before = project_.get_local_sorvel_data()->outputs;
    const int64_t since = next_log_id();

    const auto replies = exchange(refused);

    ASSERT_EQ(replies.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_TRUE(replies[i].empty()) << "request " << i << " got a reply";
    EXPECT_EQ(exchange_->refused_count(), refused.size());
    EXPECT_EQ(project_.get_local_sorvel_data()->outputs, before) << "a refused request recoloured the outputs";
    EXPECT_TRUE(scene_.displays[7].calibrations[3].points.size() == 2) << "a refused request changed the points";
    EXPECT_EQ(count_log("refused 1 calibration request(s)", since), 1);

    // The largest list taken whole; a wrong closing word is reported and the request goes on; outputs that
    // had the colour become black, those linked to the display take it.
    std::string cap_points, cap_pixels;
    for (size_t i = 0; i < max_calibration_points; ++i) {
        cap_points += "<p3d_iter> 1 2 3 </p3d_iter> ";
        cap_pixels += "<pix_iter> 0.5 0.5 0 </pix_iter> ";
    }
    const int64_t taken_since = next_log_id();
    const auto taken = exchange({update_request("<projector_id> 7 </sg_id> <sg_id> 3 </sg_id> <background_color> 1 "
                                                "0 0 </background_color> " +
                                                cap_points + cap_pixels + gl)});
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].size(), 1u);
    EXPECT_EQ(scene_.displays[7].calibrations[3].points.size(), max_calibration_points);
    const std::array<double, 3> red{1.0, 0.0, 0.0}, black{0.0, 0.0, 0.0};
    EXPECT_EQ(project_.get_local_sorvel_data()->get_output(0)->background_color, red);
    EXPECT_EQ(project_.get_local_sorvel_data()->get_output(1)->background_color, black);
    EXPECT_EQ(count_log("token == ::std::string( \"</projector_id>\" )", taken_since), 1);
}

// Names reach the client as one line each: harmless ones byte for byte, others with their line breaks as
// blanks and "<" escaped.
TEST(remote_names, harmless_names_stay_as_they_are_and_the_others_cannot_break_their_line)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Stage", "Stage"},
        {"", ""},
        {"Proj & co > 2\tok", "Proj & co > 2\tok"},
        {"Sc\xc3\xa8ne \xe2\x80\x94 1", "Sc\xc3\xa8ne \xe2\x80\x94 1"},
        {"&lt;", "&lt;"},
        {"two\nlines", "two lines"},
        {"crlf\r\nend\r", "crlf  end "},
        {"</sg_name>", "&lt;/sg_name>"},
        {"a<b<c", "a&lt;b&lt;c"},
    };
    for (const auto& [name, expected] : table)
        EXPECT_EQ(remote_name_text(name), expected) << name;

    // In a reply: a name cannot add a line or an element.
    fake_scene scene;
    fill_scene(scene);
    scene.displays[7].display.preset_names = {"x\n</preset_list>\n<preset_list_iter>"};
    const std::string text = build_outputs_info(&scene);
    EXPECT_NE(text.find("<preset_list_iter>\nx &lt;/preset_list> &lt;preset_list_iter>\n</preset_list_iter>\n"),
              std::string::npos);
}

// <layer_list> reads the show's current sequence, screen by screen; without a show nothing is sent.
TEST(remote_layers, the_layer_list_names_the_current_sequences_layers)
{
    EXPECT_FALSE(build_layer_list(nullptr));
    show_layer_query none;
    EXPECT_FALSE(build_layer_list(&none));

    vesk::show::show_data show;
    show_layer_query layers(&show.sequences);
    vesk::show::sequence* current = show.sequences.get_current_sequence();
    ASSERT_NE(current, nullptr);
    std::vector<std::string> names;
    int n = 0;
    for (vesk::show::sub_sequence* screen : current->sub_sequences)
        for (vesk::show::layer* layer : screen->layers) {
            ++n;
            layer->name = "Layer " + std::to_string(n) + (n == 1 ? "\n<b>" : "");
        }
    ASSERT_GT(n, 0) << "a new sequence has layers";
    std::string expected = "<layer_list>\n" + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i)
        expected += "Layer " + std::to_string(i) + (i == 1 ? " &lt;b>" : "") + "\n";
    expected += "</layer_list>\n";
    EXPECT_EQ(build_layer_list(&layers), expected);
}

// The model serves the replies on its own remote port: with no scene, DMX or cue provider installed the
// replies are those of an empty source, and the layer list waits for the show.
TEST(remote_model, the_model_answers_with_empty_sources_until_providers_are_installed)
{
    model_test::private_environment environment;
    vesk::config_singleton::instance()->set_zlib(false);
    sorvel_model model(model_test::loopback_model_settings("remote-replies"));
    remote_connexion& connexion = *model.get_remote_connexion();
    test::framed_client client(connexion.listening_port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(run_frames_until(connexion, [&] { return connexion.client_count() == 1; }));

    const auto ask = [&](const std::string& request) {
        client.take_frames();
        EXPECT_TRUE(client.send_request(request) && client.send_request(marker_request));
        EXPECT_TRUE(run_frames_until(connexion, [&] {
            client.poll_frames();
            return !client.frames().empty() && client.frames().back() == marker_reply;
        }));
        std::vector<std::string> frames = client.take_frames();
        if (!frames.empty())
            frames.pop_back();
        return frames;
    };
    using frames = std::vector<std::string>;
    EXPECT_EQ(ask("</get_outputs_info>"), frames{"<outputs_info>\n</outputs_info>\n"});
    EXPECT_EQ(ask("</get_scene_graph>"),
              frames{"<scene_graph>\n<scene_graph_list>\n</scene_graph_list>\n</scene_graph>\n"});
    EXPECT_EQ(ask("</get_artnet_presets>"),
              frames{"<artnet_presets>\n0\n<current_preset>\n0\n</current_preset>\n<presets>\n</presets>\n"
                     "<fixtures>\n</fixtures>\n</artnet_presets>\n"});
    EXPECT_EQ(ask("</get_dml_infos>"), frames{});
    EXPECT_EQ(ask("<get_output_data> <projector_id> 1 </projector_id> </get_output_data>"), frames{});

    // The layers are those of the model's own show; without a show to read nothing is sent.
    const std::vector<std::string> layers = ask("</get_layer_list>");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].rfind("<layer_list>\n", 0), 0u);
    model.remote_layer_source().set_sequences(nullptr);
    EXPECT_EQ(ask("</get_layer_list>"), frames{});

    // The default project is written and read where the project folder (the working folder) keeps it; neither
    // request has a reply.
    const std::filesystem::path working = std::filesystem::current_path();
    vesk::test::temp_dir project;
    std::filesystem::create_directories(project.path() / "config");
    std::filesystem::current_path(project.path());
    EXPECT_EQ(ask("<save_default_project>"), frames{});
    const std::string saved = vesk::test::read_file((project.path() / "config/default_save.sdx").string());
    EXPECT_NE(saved.find("<data>"), std::string::npos);
    EXPECT_EQ(ask("<load_default_project>"), frames{});
    std::filesystem::current_path(working);
}

// A remote mark expires at the first update past its lifetime: the projector's mark is cleared, a moving
// light keeps its own.
TEST(remote_marks, an_expired_mark_clears_a_projector_and_leaves_a_moving_light)
{
    uint64_t now = 1000;
    remote_connexion_settings settings;
    settings.port = 0;
    settings.local_address = "127.0.0.1";
    settings.clock = [&now] { return now; };
    remote_connexion connexion(std::move(settings));
    connexion.set_cluster_sender([](const std::string&) {});
    data project;
    fake_scene scene;
    fill_scene(scene);
    remote_queries queries;
    queries.scene = &scene;
    remote_calibration_exchange exchange(connexion, &project, queries);
    exchange.register_handlers();

    connexion.process_message("<get_output_data> <projector_id> 7 </projector_id> </get_output_data>");
    connexion.process_message("<get_output_data> <projector_id> 9 </projector_id> </get_output_data>");
    EXPECT_TRUE(scene.marks[7] && scene.marks[9]);
    now += 5000;
    connexion.update();
    EXPECT_EQ(connexion.remote_marks().size(), 2u);
    now += 1;
    connexion.update();
    EXPECT_TRUE(connexion.remote_marks().empty());
    EXPECT_FALSE(scene.marks[7]);
    EXPECT_TRUE(scene.marks[9]);
}

} // namespace
} // namespace sorvel
