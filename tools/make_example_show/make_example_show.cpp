// make_example_show: builds an example project the server plays as it is. The pictures must already lie in
// the project's content folder; the program imports them into the project's media library, builds one
// sequence whose master screen holds one picture layer per picture (in the order given, the first drawn
// first) with its blend mode and opacity, gives the local server one output window the size of the canvas,
// and saves the project as "<project>/config/default_save.sdx" with the product's own project writer, so the
// files have exactly the layout the server reads.
//
//   make_example_show --project FOLDER --size WIDTHxHEIGHT [--name "SEQUENCE NAME"] [--scene]
//                     --layer PICTURE:MODE:OPACITY [--layer ...]
//
// With --scene the show's master screen is projected instead of shown directly: the scene gets a flat
// screen mesh ("Screen", 4 x 2.25 units, facing +z at the origin) showing the master screen, and two
// projectors ("Left" and "Right") that overlap in its middle, each calibrated by the calibration core from
// 3D points and the pixels where a chosen projection sees them, with real-time blending on. The server gets
// two outputs of the canvas's size side by side in one window, each showing one projector. The chosen
// projections go to "<project>/example_scene.txt" (one projector a line: name, eye x y z, vertical field of
// view in degrees, aspect, width, height), which the end-to-end test builds its reference from.
//
// MODE is a blend mode's name as the clip panel shows it ("Mix", "Add", "Screen", "Overlay", ...) or its
// number 1 to 25; OPACITY lies in 0..1. The canvas should stay at or below 314572 pixels (a Controller's
// low-resolution cap) so that every server shows it pixel for pixel. Exit status 0 when the project was
// saved, 2 for a wrong command line or a picture that cannot be read, 1 when the save failed.
//
// The project is built by a product model of its own: on the loopback, every port chosen by the system, no
// cluster settings file, a key store in a temporary folder, its log in the project's logs folder. The local
// server's record is made under this computer's name, as the server names itself.
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/math/vector/vector.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/picture/jpeg_io.h"
#include "vesk/picture/png_io.h"
#include "vesk/picture/tiff_io.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_animation_key_interface.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/system/registry_store.h"
#include "vesk/system/system_tools.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The blend modes by number (index + 1), named as the clip panel names them.
constexpr std::array<const char*, 25> blend_mode_names = {
    "Mix",
    "Add",
    "Sub",
    "Sub Reverse",
    "Maximum",
    "Minimum",
    "Mix Alpha",
    "Multiply",
    "Screen",
    "Overlay",
    "Soft-Light",
    "Hard-Light",
    "Multiply + Mix Alpha",
    "Multiply + Mix Alpha 2",
    "Color",
    "Color Dodge",
    "Color Burn",
    "Linear Burn",
    "Divide",
    "Difference",
    "Screen Alpha",
    "Exclusion",
    "Hue",
    "Saturation",
    "Luminosity",
};

// A Controller renders every screen above this many pixels smaller (its low-resolution cap).
constexpr double low_res_cap_pixels = 314572.8;

struct layer_request {
    std::string picture;
    int32_t blend_mode = 1;
    double opacity = 1.0;
};

void usage()
{
    std::fprintf(stderr, "usage: make_example_show --project FOLDER --size WIDTHxHEIGHT [--name NAME] "
                         "--layer PICTURE:MODE:OPACITY [--layer ...]\n");
}

int32_t blend_mode_of(const std::string& text)
{
    for (size_t i = 0; i < blend_mode_names.size(); ++i)
        if (text == blend_mode_names[i])
            return int32_t(i + 1);
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (errno == 0 && end != text.c_str() && *end == '\0' && number >= 1 && number <= 25)
        return int32_t(number);
    return 0;
}

// "PICTURE:MODE:OPACITY", split at the last two colons (a picture name may hold one).
bool parse_layer(const std::string& text, layer_request& out)
{
    const size_t second = text.rfind(':');
    if (second == std::string::npos || second == 0)
        return false;
    const size_t first = text.rfind(':', second - 1);
    if (first == std::string::npos || first == 0)
        return false;
    out.picture = text.substr(0, first);
    out.blend_mode = blend_mode_of(text.substr(first + 1, second - first - 1));
    const std::string opacity = text.substr(second + 1);
    char* end = nullptr;
    errno = 0;
    out.opacity = std::strtod(opacity.c_str(), &end);
    return out.blend_mode != 0 && errno == 0 && end != opacity.c_str() && *end == '\0' && out.opacity >= 0.0 &&
           out.opacity <= 1.0 && out.picture.find('/') == std::string::npos;
}

bool parse_size(const std::string& text, int32_t& width, int32_t& height)
{
    char tail = 0;
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) == 2 && width >= 16 && height >= 16 &&
           width <= 16384 && height <= 16384;
}

// The picture's size from its file, by extension; false when it cannot be read.
bool picture_size(const std::string& path, int32_t& width, int32_t& height)
{
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png") {
        vesk::picture::png_header header;
        if (!vesk::picture::read_png_info(path, header))
            return false;
        width = int32_t(header.width);
        height = int32_t(header.height);
        return true;
    }
    if (extension == ".tif" || extension == ".tiff") {
        vesk::picture::picture_rgba picture;
        if (!vesk::picture::load_tiff(path, picture))
            return false;
        width = picture.width();
        height = picture.height();
        return true;
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        vesk::picture::picture_rgb picture;
        if (!vesk::picture::load_jpeg(path, picture))
            return false;
        width = picture.width();
        height = picture.height();
        return true;
    }
    return false;
}

// Registers the well-known folders as the server does at its start (without making them).
void register_project_folders(const std::string& project)
{
    auto& folders = *vesk::directory_manager::instance();
    const std::string program = vesk::system::system_tools::get_executable_directory();
    folders.set_directory(vesk::program_directory, program + "/");
    for (const auto& [id, name] :
         {std::pair{vesk::skins_directory, "skin"}, std::pair{vesk::fonts_directory, "fonts"},
          std::pair{vesk::effects_directory, "fx"}, std::pair{vesk::assets_directory, "assets"}})
        folders.set_directory(id, program + "/../" + name + "/");
    const std::pair<vesk::directory_id, const char*> project_folders[] = {
        {vesk::project_directory, ""},  {vesk::config_directory, "config"}, {vesk::content_directory, "content"},
        {vesk::logs_directory, "logs"}, {vesk::models_directory, "models"}, {vesk::plugins_directory, "plugins"},
        {vesk::tmp_directory, "tmp"},   {vesk::dravo_directory, "dravo"},   {vesk::monitoring_directory, "monitoring"},
    };
    for (const auto& [id, name] : project_folders)
        folders.set_directory(id, name[0] == '\0' ? project + "/" : project + "/" + name + "/");
}

// The library's record of a picture in the content folder: the file's own properties and its size.
bool import_picture(vesk::media::media_system& media, const std::string& name, int32_t width, int32_t height)
{
    vesk::media::media record;
    if (!record.set_file_properties(vesk::content_directory, name))
        return false;
    const vesk::math::vector<2, int> size{{width, height}};
    record.set_property(vesk::media::media_property_resolution, size);
    record.set_property(vesk::media::media_property_native_resolution, size);
    record.set_property(vesk::media::media_property_video, uint32_t(1));
    return media.get_library().set_media(record);
}

// One projector of the scene example, as the chosen projection that its calibration recovers: an eye looking
// straight down -z (up +y) with a vertical field of view and the canvas's aspect.
struct chosen_projection {
    const char* name;
    double eye[3];
    double fovy_degrees;
};

constexpr chosen_projection scene_projectors[] = {
    {"Left", {-0.7, 0.0, 3.0}, 27.4},
    {"Right", {0.7, 0.0, 3.0}, 27.4},
};
constexpr double screen_width = 4.0;
constexpr double screen_height = 2.25;

// The normalised pixel (x right, y down, 0..1) where the projection sees a world point.
vesk::sg::vector3 chosen_pixel(const chosen_projection& p, double aspect, const vesk::sg::vector3& point)
{
    const double tan_y = std::tan(p.fovy_degrees * M_PI / 360.0);
    const double tan_x = tan_y * aspect;
    const double depth = p.eye[2] - point[2];
    const double x = (point[0] - p.eye[0]) / depth;
    const double y = (point[1] - p.eye[1]) / depth;
    return vesk::sg::vector3{{0.5 + x / (2.0 * tan_x), 0.5 - y / (2.0 * tan_y), 1.0}};
}

// The scene of --scene; false (with a message) when a step is refused.
bool build_scene(vesk::sg::scene_graph& scene, int32_t width, int32_t height, std::vector<int32_t>& projector_ids,
                 const std::string& description_file)
{
    auto screen = std::make_shared<vesk::sg::object>("Screen");
    if (!screen->set_model_name("Plane", false) || !scene.add_primitive(screen, false)) {
        std::fprintf(stderr, "make_example_show: the scene refused the screen mesh\n");
        return false;
    }
    screen->set_scale_abs(vesk::sg::vector3{{screen_width, screen_height, 1.0}}, false);
    const double aspect = double(width) / double(height);
    std::ofstream description(description_file);
    for (const chosen_projection& chosen : scene_projectors) {
        auto pj = std::make_shared<vesk::sg::projector>(chosen.name);
        if (!scene.add_primitive(pj, false)) {
            std::fprintf(stderr, "make_example_show: the scene refused the projector %s\n", chosen.name);
            return false;
        }
        pj->projector_resolution = vesk::math::vector<2, int32_t>{{width, height}};
        vesk::sg::projector_animation_key* key = vesk::sg::get_current_projector_key(*pj);
        vesk::sg::view_control* view = key != nullptr ? key->get_current_view_control() : nullptr;
        if (view == nullptr) {
            std::fprintf(stderr, "make_example_show: the projector %s has no view\n", chosen.name);
            return false;
        }
        view->view_aspect_ratio = aspect;
        view->add_visibility_id(screen->id);
        // Points of a box in front of the screen and where the chosen projection sees them.
        std::vector<vesk::sg::vector3> points;
        std::vector<vesk::sg::vector3> pixels;
        for (const double z : {0.0, 0.5})
            for (const double y : {-0.5, 0.0, 0.5})
                for (const double x : {-1.0, -0.35, 0.35, 1.0}) {
                    const vesk::sg::vector3 point{{chosen.eye[0] + x, y, z}};
                    points.push_back(point);
                    pixels.push_back(chosen_pixel(chosen, aspect, point));
                }
        view->calib_interface.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), false, true,
                                                  false);
        if (!view->calib_interface.has_projection_calibration()) {
            std::fprintf(stderr, "make_example_show: the calibration core found no projection for %s\n", chosen.name);
            return false;
        }
        view->apply_calibration(pj->get_parent_world_matrix());
        pj->apply_current_view_position();
        projector_ids.push_back(pj->id);
        description << chosen.name << ' ' << chosen.eye[0] << ' ' << chosen.eye[1] << ' ' << chosen.eye[2] << ' '
                    << chosen.fovy_degrees << ' ' << aspect << ' ' << width << ' ' << height << '\n';
    }
    auto& blending = scene.get_animation_key_interface().get_blending_interface().options;
    blending.enable_blending = true;
    blending.blending_type = vesk::blending::blending_real_time;
    return bool(description);
}

} // namespace

int main(int argc, char** argv)
{
    std::string project;
    std::string sequence_name = "Four layers";
    int32_t width = 0;
    int32_t height = 0;
    std::vector<layer_request> layers;
    bool with_scene = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--scene") {
            with_scene = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const std::string value = argv[++i];
        layer_request request;
        if (option == "--project") {
            project = value;
        } else if (option == "--name") {
            sequence_name = value;
        } else if (option == "--size") {
            if (!parse_size(value, width, height)) {
                std::fprintf(stderr, "make_example_show: \"%s\" is not a size WIDTHxHEIGHT of 16 to 16384 each\n",
                             value.c_str());
                return 2;
            }
        } else if (option == "--layer") {
            if (!parse_layer(value, request)) {
                std::fprintf(stderr,
                             "make_example_show: \"%s\" is not PICTURE:MODE:OPACITY (a file name in the content "
                             "folder, a blend mode name or 1 to 25, an opacity in 0..1)\n",
                             value.c_str());
                return 2;
            }
            layers.push_back(request);
        } else {
            usage();
            return 2;
        }
    }
    if (project.empty() || width == 0 || layers.empty()) {
        usage();
        return 2;
    }
    std::error_code ec;
    project = fs::absolute(project, ec).lexically_normal().string();
    while (project.size() > 1 && project.back() == '/')
        project.pop_back();
    if (double(width) * double(height) > low_res_cap_pixels)
        std::fprintf(stderr,
                     "make_example_show: warning: a %dx%d canvas is above a Controller's low-resolution cap of "
                     "314572 pixels; a Controller will show it scaled\n",
                     width, height);

    // Every picture must be there before anything is written; the log (which a picture that cannot be decoded
    // writes to) goes to the project's logs folder, as the server's does.
    for (const layer_request& request : layers) {
        const std::string path = project + "/content/" + request.picture;
        if (!fs::is_regular_file(path, ec)) {
            std::fprintf(stderr, "make_example_show: no picture %s; make it first (scripts/make_example.sh)\n",
                         path.c_str());
            return 2;
        }
    }
    for (const char* folder : {"config", "logs", "tmp"})
        fs::create_directories(project + "/" + folder, ec);
    register_project_folders(project);
    vesk::log_manager::set_log_directory(project + "/logs/");
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const layer_request& request : layers) {
        const std::string path = project + "/content/" + request.picture;
        int32_t w = 0;
        int32_t h = 0;
        if (!picture_size(path, w, h)) {
            std::fprintf(
                stderr, "make_example_show: cannot read the picture %s as PNG, TIFF or JPEG (see the log in %s/logs)\n",
                path.c_str(), project.c_str());
            vesk::log_manager::instance()->stop();
            return 2;
        }
        sizes.emplace_back(w, h);
    }

    // A key store of its own: the model reads the current project's name from it, and nothing of the user's
    // installation may change.
    char key_folder[] = "/tmp/make_example_show.XXXXXX";
    if (::mkdtemp(key_folder) == nullptr) {
        std::fprintf(stderr, "make_example_show: cannot make a temporary folder in /tmp: %s\n", std::strerror(errno));
        vesk::log_manager::instance()->stop();
        return 1;
    }
    vesk::system::registry_store::set_file_path(std::string(key_folder) + "/registry.xml");

    // The model, the show and the save; every way out of it goes through the clean-up below.
    const auto build_and_save = [&]() -> bool {
        sorvel::sorvel_model model(sorvel::standalone_model_settings(""));

        vesk::media::media_system* media = model.get_media_system();
        vesk::show::show_interface* show = model.get_show();
        if (media == nullptr || show == nullptr) {
            std::fprintf(stderr, "make_example_show: the product model has no media system or no show\n");
            return false;
        }
        for (size_t i = 0; i < layers.size(); ++i) {
            if (!import_picture(*media, layers[i].picture, sizes[i].first, sizes[i].second)) {
                std::fprintf(stderr, "make_example_show: the media library refused %s (see the log in %s/logs)\n",
                             layers[i].picture.c_str(), project.c_str());
                return false;
            }
        }

        // The show: the new show's one sequence, its master screen at the canvas size, one media clip per
        // layer from the start on, open (it lasts to the end of the show).
        vesk::show::sequence* sequence = show->data().sequences.get_current_sequence();
        vesk::show::sub_sequence* master = show->data().sequences.get_master_sub_sequence();
        if (sequence == nullptr || master == nullptr) {
            std::fprintf(stderr, "make_example_show: the new show has no current sequence with a master screen\n");
            return false;
        }
        sequence->name = sequence_name;
        sequence->set_sub_sequence_width(-1, width);
        sequence->set_sub_sequence_height(-1, height);
        for (const layer_request& request : layers) {
            vesk::show::layer* row = vesk::show::insert_layer(*master, true);
            if (row == nullptr) {
                std::fprintf(stderr, "make_example_show: no layer could be added for %s\n", request.picture.c_str());
                return false;
            }
            row->name = fs::path(request.picture).stem().string();
            const auto clip = master->add_container(row->id, vesk::timing::time(), vesk::show::clip_type_media);
            if (!clip) {
                std::fprintf(stderr, "make_example_show: no clip could be added for %s\n", request.picture.c_str());
                return false;
            }
            vesk::show::set_container_media_name(*master, clip->id, request.picture, true);
            clip->set_default_keyframe_value(4, request.blend_mode);
            clip->set_default_keyframe_value(5, request.opacity);
            clip->blend_mode = request.blend_mode;
            clip->opacity = request.opacity;
            std::printf("layer \"%s\": %s, %s, opacity %g\n", row->name.c_str(), request.picture.c_str(),
                        blend_mode_names[size_t(request.blend_mode - 1)], request.opacity);
        }
        show->update_used_media_names();

        // One output window the size of the canvas, alone in the server's window (no UI canvas beside it), so
        // the output shows the master screen pixel for pixel.
        sorvel::sorvel_data& local = model.local_data();
        local.outputs.clear();
        local.next_generate_projector_id = 0;
        local.add_output(true);
        if (with_scene) {
            // Two outputs side by side, each showing one projector of the scene.
            vesk::sg::scene_graph* scene = model.get_scene_graph();
            std::vector<int32_t> ids;
            if (scene == nullptr || !build_scene(*scene, width, height, ids, project + "/example_scene.txt"))
                return false;
            local.add_output(true);
            for (size_t i = 0; i < ids.size() && i < local.outputs.size(); ++i)
                local.outputs[i].linked_output = ids[i];
        }
        local.ui_options.projector_resolution_x = width;
        local.ui_options.projector_resolution_y = height;
        local.ui_options.custom_projector_resolution = false;
        local.ui_options.draw_canvas_view = false;
        local.auto_window_creation = false;
        local.canvas_width = width;
        local.canvas_height = height;

        const std::string file = project + "/config/default_save.sdx";
        const bool saved = model.save(file);
        if (saved)
            std::printf("saved %s: sequence \"%s\", %dx%d canvas, %zu layers, server \"%s\"\n", file.c_str(),
                        sequence_name.c_str(), width, height, layers.size(), model.local_server_name().c_str());
        else
            std::fprintf(stderr, "make_example_show: %s\n", model.last_save_status().message().c_str());
        return saved;
    };
    const bool saved = build_and_save();
    vesk::log_manager::instance()->stop();
    vesk::system::registry_store::set_file_path("");
    fs::remove_all(key_folder, ec);
    return saved ? 0 : 1;
}
