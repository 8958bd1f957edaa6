#include "vesk/core/config_singleton.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"

#include <istream>
#include <ostream>
#include <vector>

namespace vesk {

namespace config_singleton_detail {

// The version written into the section; an older section (or one without a version) predates setting 28.
constexpr float section_version = 1.0f;
constexpr int multicast_udp_data_setting = 28;
constexpr int convert_rec601_setting = 62;

std::mutex& listener_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(bool)>& texture_recycling_listener()
{
    static std::function<void(bool)> listener;
    return listener;
}

// The tags of the rows, made once.
const std::vector<std::string>& menu_setting_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto& row : config_singleton::menu_settings()) {
            std::string name = row.label;
            for (auto& c : name) {
                if (c == ' ')
                    c = '_';
            }
            result.push_back(name);
        }
        return result;
    }();
    return names;
}

} // namespace config_singleton_detail

config_singleton::config_singleton() = default;
config_singleton::~config_singleton()
{
    if (destroy_listener_)
        destroy_listener_();
}

std::array<menu_setting, config_singleton::menu_setting_count>& config_singleton::menu_settings()
{
    // Shared by the whole process and independent of the object's life: the program's start values until
    // something changes them.
    static std::array<menu_setting, menu_setting_count> table{{
        {21, "Disable low-res controller rendering", false, true},
        {22, "VFX realtime debug (Dev feat.)", false, true},
        {23, "Force Root Rendering", false, true},
        {24, "Vertex Tracking Shader", false, true},
        {25, "Compute optimal Pose", false, false},
        {26, "Controller Render Optimisation", false, true},
        {27, "RTC Discard Parent Points", false, true},
        {28, "Multicast UDP data", true, true},
        {29, "KF acceleration", true, true},
        {30, "Disable extrapolation", false, true},
        {31, "Use new file dialog", true, true},
        {32, "VCI dual-PBO", true, true},
        {33, "Disable RT splitting", false, true},
        {34, "Show Duplicate Trackers Ids", true, true},
        {35, "Silhouette Soft-edge (V-WIP)", false, true},
        {36, "RGBA 16-bit FP timeline", false, true},
        {37, "Light Sensor temporal value", false, true},
        {38, "Show Sensors Positions", false, false},
        {39, "Dravo Append points", false, true},
        {40, "Canvas splitting (WIP)", false, true},
        {41, "Cross Fade Optimize (WIP)", true, true},
        {42, "Dravo Gray GPU decode", true, true},
        {43, "Tex Cache Recycler", true, true},
        {44, "Tex PBO Optimize", true, true},
        {45, "Use Faster Calibration", true, true},
        {46, "Artnet Channel Release", true, true},
        {47, "FM Corvax Non Sync", false, true},
        {48, "Dravo Full + Clean", false, true},
        {49, "Measurement mode", true, true},
        {50, "RT Calib Passive - Non-rigid Align", false, true},
        {51, "RT Calib Passive - Rigid Align", false, true},
        {52, "VCI but faster", true, true},
        {53, "x64 conversion", false, false},
        {54, "Moving-light preset fix", true, true},
        {55, "Limit Passive Markers", false, true},
        {56, "Dev Mode Debug", false, true},
        {57, "TCP unclean shutdown", false, false},
        {58, "Use Profiler V2 (WIP)", false, true},
        {59, "GFX Profilers", false, false},
        {60, "FX Graph Callback", true, true},
        {61, "Dravo GFS 50 patch", false, true},
        {62, "Convert Rec 601", false, false},
        {63, "Table id in cells", false, true},
        {64, "CUVID Async decode", false, true},
        {65, "Use SW h264 conversion", true, true},
        {66, "Thread-safe Framebuffers", true, true},
        {67, "Corvax - Allow Multi Trackers", false, true},
        {68, "SG - Hidden Line Wireframe", false, true},
        {69, "Autofade NID - Lost Tracker", true, true},
        {70, "Blending Radial Correction", true, true},
        {71, "Cuvid Cache Verbose", false, true},
        {72, "Serialized PJLink control", false, true},
        {73, "Timeline Jump Fix (v2)", true, true},
    }};
    return table;
}

std::string config_singleton::menu_setting_tag(const menu_setting& row)
{
    return string_utils::make_open_tag(
        config_singleton_detail::menu_setting_names()[static_cast<size_t>(row.id - menu_cs_begin_static - 1)]);
}

bool config_singleton::get_zlib()
{
    return read_locked(zlib_);
}

bool config_singleton::get_d_show_control()
{
    return read_locked(d_show_control_);
}

bool config_singleton::get_d_send_message()
{
    return read_locked(d_send_message_);
}

bool config_singleton::get_restart_on_thread_crash()
{
    return read_locked(restart_on_thread_crash_);
}

double config_singleton::get_update_ids_ref_point_precision()
{
    return read_locked(update_ids_ref_point_precision_);
}

double config_singleton::get_mipmap_level()
{
    return read_locked(mipmap_level_);
}

uint64_t config_singleton::get_log_file_expiration()
{
    return read_locked(log_file_expiration_);
}

int32_t config_singleton::get_vp_transformation_delay()
{
    return read_locked(vp_transformation_delay_);
}

double config_singleton::get_h264_max_size()
{
    return read_locked(h264_max_size_);
}

void config_singleton::set_vp_transformation_delay(int32_t frames)
{
    write_locked(vp_transformation_delay_, frames);
}

void config_singleton::set_zlib(bool on)
{
    write_locked(zlib_, on);
}

void config_singleton::set_d_show_control(bool on)
{
    write_locked(d_show_control_, on);
}

void config_singleton::set_d_send_message(bool on)
{
    write_locked(d_send_message_, on);
}

void config_singleton::set_restart_on_thread_crash(bool on)
{
    write_locked(restart_on_thread_crash_, on);
}

void config_singleton::set_mipmap_level(double level)
{
    write_locked(mipmap_level_, level);
}

void config_singleton::set_log_file_expiration(uint64_t days)
{
    write_locked(log_file_expiration_, days);
}

void config_singleton::set_h264_max_size(double gigabytes)
{
    write_locked(h264_max_size_, gigabytes);
}

gl::gl_debug_output config_singleton::get_gl_options()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gl_options_;
}

void config_singleton::set_gl_options(const gl::gl_debug_output& options)
{
    std::lock_guard<std::mutex> lock(mutex_);
    gl_options_ = options;
}

bool config_singleton::get_menu_setting(int id)
{
    if (!VESK_ASSERT(id > menu_cs_begin_static && id < menu_cs_end_static))
        return false;
    return menu_settings()[static_cast<size_t>(id - menu_cs_begin_static - 1)].value.load();
}

void config_singleton::set_menu_setting(int id, bool value)
{
    if (!VESK_ASSERT(id > menu_cs_begin_static && id < menu_cs_end_static))
        return;
    menu_settings()[static_cast<size_t>(id - menu_cs_begin_static - 1)].value.store(value);
    if (id == texture_recycling_setting)
        notify_texture_recycling();
}

void config_singleton::set_texture_recycling_listener(std::function<void(bool)> listener)
{
    std::lock_guard<std::mutex> lock(config_singleton_detail::listener_mutex());
    config_singleton_detail::texture_recycling_listener() = std::move(listener);
}

void config_singleton::notify_texture_recycling()
{
    std::lock_guard<std::mutex> lock(config_singleton_detail::listener_mutex());
    auto& listener = config_singleton_detail::texture_recycling_listener();
    if (listener)
        listener(menu_settings()[texture_recycling_setting - menu_cs_begin_static - 1].value.load());
}

bool config_singleton::uses_rec601(int code)
{
    return get_menu_setting(config_singleton_detail::convert_rec601_setting) || code == 1 || code == 2;
}

std::ostream& config_singleton::write_xml(std::ostream& out, config_singleton& config)
{
    std::lock_guard<std::mutex> lock(config.mutex_);
    out << "<config_singleton>\n";
    out << "<version> " << config_singleton_detail::section_version << " </version> ";
    out << "<zlib> " << config.zlib_ << " </zlib> ";
    out << "<d_show_control> " << config.d_show_control_ << " </d_show_control> ";
    out << "<d_send_message> " << config.d_send_message_ << " </d_send_message> ";
    out << "<restart_on_thread_crash> " << config.restart_on_thread_crash_ << " </restart_on_thread_crash> ";
    out << "<update_ids_ref_point_precision> ";
    string_utils::write_double(out, config.update_ids_ref_point_precision_);
    out << " </update_ids_ref_point_precision> ";
    out << "<log_file_expiration> " << config.log_file_expiration_ << " </log_file_expiration> ";
    out << "<vp_transformation_delay> " << config.vp_transformation_delay_ << " </vp_transformation_delay> ";
    out << "<h264_max_size> ";
    string_utils::write_double(out, config.h264_max_size_);
    out << " </h264_max_size> ";
    const auto& names = config_singleton_detail::menu_setting_names();
    for (size_t i = 0; i < menu_settings().size(); ++i) {
        const auto& row = menu_settings()[i];
        if (!row.saved)
            continue;
        out << ' ' << string_utils::make_open_tag(names[i]) << ' ' << (row.value.load() ? 1 : 0) << ' '
            << xml_utils::get_close_tag(names[i]) << ' ';
    }
    out << "</config_singleton>\n";
    return out;
}

std::istream& config_singleton::read_xml(std::istream& in, config_singleton& config)
{
    std::lock_guard<std::mutex> lock(config.mutex_);
    if (!in)
        return in;
    const auto start = in.tellg();
    std::string token;
    in >> token;
    if (token != "<config_singleton>") {
        in.clear();
        in.seekg(start);
        return in;
    }

    float version = 0.0f;
    const auto& names = config_singleton_detail::menu_setting_names();
    while (in && token != "</config_singleton>") {
        if (!(in >> token))
            break;
        if (token == "<zlib>") {
            xml_utils::read_value(in, "zlib", config.zlib_);
        } else if (token == "<d_show_control>") {
            xml_utils::read_value(in, "d_show_control", config.d_show_control_);
        } else if (token == "<d_send_message>") {
            xml_utils::read_value(in, "d_send_message", config.d_send_message_);
        } else if (token == "<restart_on_thread_crash>") {
            xml_utils::read_value(in, "restart_on_thread_crash", config.restart_on_thread_crash_);
        } else if (token == "<version>") {
            xml_utils::read_value(in, "version", version);
        } else if (token == "<d_drift>") {
            // Written by older versions; no longer used.
            bool d_drift = false;
            xml_utils::read_value(in, "d_drift", d_drift);
        } else if (token == "<update_ids_ref_point_precision>") {
            xml_utils::read_value(in, "update_ids_ref_point_precision", config.update_ids_ref_point_precision_);
        } else if (token == "<h264_max_size>") {
            xml_utils::read_value(in, "h264_max_size", config.h264_max_size_);
        } else if (token == "<log_file_expiration>") {
            uint64_t days = config.log_file_expiration_;
            xml_utils::read_value(in, "log_file_expiration", days);
            config.log_file_expiration_ = days;
        } else if (token == "<vp_transformation_delay>") {
            int delay = config.vp_transformation_delay_;
            xml_utils::read_value(in, "vp_transformation_delay", delay);
            config.vp_transformation_delay_ = delay;
        } else if (token != "</config_singleton>") {
            for (size_t i = 0; i < names.size(); ++i) {
                if (token.size() != names[i].size() + 2 || token.compare(1, names[i].size(), names[i]) != 0 ||
                    token.front() != '<' || token.back() != '>')
                    continue;
                bool value = menu_settings()[i].value.load();
                xml_utils::read_value(in, names[i], value);
                menu_settings()[i].value.store(value);
                break;
            }
            notify_texture_recycling();
        }
    }
    VESK_ASSERT(token == std::string("</config_singleton>"));
    if (version < config_singleton_detail::section_version)
        set_menu_setting(config_singleton_detail::multicast_udp_data_setting, true);
    return in;
}

} // namespace vesk
