// The system state of this server, measured, sent to the other servers five times a second, answered to
// "GET_SYSTEM_STATE", and read from the other servers' messages into their records.
#include "products/sorvel/app/system_state.h"

#include "products/sorvel/app/linux/system_readings.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"

#include "platform/nvidia/nvapi_wrapper.h"
#include "vesk/core/assert.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_extensions.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace sorvel {

namespace system_state_detail {

constexpr const char* module = "stat";
constexpr uint64_t fps_period_ms = 1000;
constexpr uint64_t summary_period_ms = 10000;
// GL_NVX_gpu_memory_info's queries, in KiB.
constexpr GLenum gpu_memory_total_kib = 0x9048;
constexpr GLenum gpu_memory_available_kib = 0x9049;

double finite_or_zero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

template <class T>
void read_value(std::istream& in, T& value, const char* closing)
{
    if (!(in >> value)) {
        in.clear();
        value = T{};
    }
    std::string word;
    const bool closed = static_cast<bool>(in >> word) && word == closing;
    VESK_ASSERT(closed, closing);
}

double video_memory_use()
{
    // Only with a current context whose driver answers the NVIDIA query; Mesa does not.
    if (!vesk::gl::is_glew_initialized() || !vesk::gl::gl_extension_supported("GL_NVX_gpu_memory_info"))
        return -1.0;
    GLint total = 0;
    GLint available = 0;
    glGetIntegerv(gpu_memory_total_kib, &total);
    glGetIntegerv(gpu_memory_available_kib, &available);
    if (total <= 0)
        return -1.0;
    return (1.0 - double(available) / double(total)) * 100.0;
}

} // namespace system_state_detail

namespace ssd = system_state_detail;

std::string computer_data_text(const computer_data& block, bool periodic)
{
    std::ostringstream out;
    out << "10"
        << "\n"
        << "<computer_data>\n"
        << "<host_name>\n"
        << block.host_name << "\n</host_name> ";
    out << "<cpu_usage> " << ssd::finite_or_zero(block.cpu_usage) << " </cpu_usage> ";
    out << "<memory_usage> " << ssd::finite_or_zero(block.memory_usage) << " </memory_usage> ";
    out << "<process_memory_usage> " << block.process_memory_usage << " </process_memory_usage> ";
    out << "<vram_usage> " << ssd::finite_or_zero(block.vram_usage) << " </vram_usage> ";
    out << "<disk_usage> " << ssd::finite_or_zero(block.disk_usage) << " </disk_usage> ";
    out << "<disk_bw> " << ssd::finite_or_zero(block.disk_bw) << " </disk_bw> ";
    out << "<gpu_usage> " << ssd::finite_or_zero(block.gpu_usage) << " </gpu_usage> ";
    out << "<gpu_temperature> " << ssd::finite_or_zero(block.gpu_temperature) << " </gpu_temperature> ";
    out << "<gsync> " << (block.gsync ? 1 : 0) << " " << ssd::finite_or_zero(block.house_sync_rate) << " </gsync> ";
    if (periodic)
        out << "<net> " << ssd::finite_or_zero(block.net) << " </net> ";
    out << "<fps> " << ssd::finite_or_zero(block.fps) << " </fps> ";
    if (periodic)
        out << "<task> " << ssd::finite_or_zero(block.task) << " </task> ";
    out << "<status> " << block.status << " </status> ";
    out << "\n<version>\n" << block.version << "\n</version>";
    if (periodic && block.master)
        out << "\n<master/>\n";
    out << "\n</computer_data>\n";
    return out.str();
}

int32_t read_computer_data(const std::string& text, computer_data& block)
{
    std::istringstream in(text);
    int32_t type = -1;
    if (!(in >> type))
        return -1;
    block = computer_data{};
    if (type == 8) {
        block.host_name = vesk::string_utils::read_non_empty_line(in);
        in >> block.cpu_usage >> block.memory_usage >> block.disk_usage >> block.fps;
        return 8;
    }
    if (type != 10)
        return -1;
    std::string word;
    in >> word;
    VESK_ASSERT(word == "<computer_data>", "<computer_data>");
    while (in >> word && word != "</computer_data>") {
        if (word == "<host_name>") {
            block.host_name = vesk::string_utils::read_non_empty_line(in);
            in >> word;
            VESK_ASSERT(word == "</host_name>", "</host_name>");
        } else if (word == "<cpu_usage>") {
            ssd::read_value(in, block.cpu_usage, "</cpu_usage>");
        } else if (word == "<memory_usage>") {
            ssd::read_value(in, block.memory_usage, "</memory_usage>");
        } else if (word == "<process_memory_usage>") {
            ssd::read_value(in, block.process_memory_usage, "</process_memory_usage>");
        } else if (word == "<vram_usage>") {
            ssd::read_value(in, block.vram_usage, "</vram_usage>");
        } else if (word == "<disk_usage>") {
            ssd::read_value(in, block.disk_usage, "</disk_usage>");
        } else if (word == "<disk_bw>") {
            ssd::read_value(in, block.disk_bw, "</disk_bw>");
        } else if (word == "<gpu_usage>") {
            ssd::read_value(in, block.gpu_usage, "</gpu_usage>");
        } else if (word == "<gpu_temperature>") {
            ssd::read_value(in, block.gpu_temperature, "</gpu_temperature>");
        } else if (word == "<net>") {
            ssd::read_value(in, block.net, "</net>");
        } else if (word == "<fps>") {
            ssd::read_value(in, block.fps, "</fps>");
        } else if (word == "<task>") {
            ssd::read_value(in, block.task, "</task>");
        } else if (word == "<status>") {
            ssd::read_value(in, block.status, "</status>");
        } else if (word == "<gsync>") {
            int flag = 0;
            if (!(in >> flag))
                in.clear();
            block.gsync = flag != 0;
            ssd::read_value(in, block.house_sync_rate, "</gsync>");
        } else if (word == "<version>") {
            const std::string line = vesk::string_utils::read_non_empty_line(in);
            if (line != "</version>") {
                block.version = line;
                in >> word;
                VESK_ASSERT(word == "</version>", "</version>");
            }
        } else if (word == "<master/>") {
            block.master = true;
        }
    }
    return 10;
}

// --- The model's side --------------------------------------------------------------------------------------

void sorvel_model::update_system_state()
{
    computer_data block = local_data().system_state;
    const uint64_t now = now_ms();
    block.time = int64_t(now);
    block.host_name = network_communication_ ? network_communication_->get_own_host_name() : std::string();

    // Processor: the busy share since the previous reading, on the full counters.
    if (const auto times = linux_system::read_cpu_times()) {
        const cpu_times current{times->idle, times->kernel, times->user, true};
        if (!previous_cpu_times_.valid)
            previous_cpu_times_ = current;
        block.cpu_usage = linux_system::cpu_busy_percent(
            {previous_cpu_times_.idle, previous_cpu_times_.kernel, previous_cpu_times_.user}, *times);
        previous_cpu_times_ = current;
    } else {
        block.cpu_usage = -1.0;
    }
    block.memory_usage = linux_system::read_memory_load().value_or(0.0);
    block.process_memory_usage = uint32_t(linux_system::read_process_resident_bytes().value_or(0) / 1024);
    block.vram_usage = ssd::video_memory_use();

    // The drive of the project folder.
    std::string folder = vesk::directory_manager::instance()->get_directory(vesk::project_directory);
    if (folder.empty())
        folder = ".";
    const auto space = linux_system::read_disk_space(folder);
    block.disk_usage =
        space && space->total_bytes > 0 ? 1.0 - double(space->free_bytes) / double(space->total_bytes) : -1.0;
    const auto transferred = linux_system::read_disk_transfer_bytes(folder);
    if (transferred && disk_bw_started_ && now > previous_disk_ms_)
        block.disk_bw = double(*transferred - std::min(*transferred, previous_disk_bytes_)) /
                        (double(now - previous_disk_ms_) / 1000.0) / 1000000.0;
    else if (!transferred)
        block.disk_bw = -1.0;
    if (transferred) {
        disk_bw_started_ = true;
        previous_disk_bytes_ = *transferred;
        previous_disk_ms_ = now;
    }

    // The GPU: the NVIDIA services' last poll; -1 temperature when they are not there.
    if (platform::nvidia::nvapi_wrapper::exists()) {
        auto* nvidia = platform::nvidia::nvapi_wrapper::instance();
        block.gpu_usage = nvidia->get_gpu_load();
        block.gpu_temperature = nvidia->get_gpu_temperature();
        block.gsync = nvidia->gsync().is_synchronized();
        block.house_sync_rate = nvidia->gsync().is_house_sync_source() ? nvidia->gsync().get_house_sync_rate() : 0.0;
    } else {
        block.gpu_usage = 0.0;
        block.gpu_temperature = -1.0;
        block.gsync = false;
        block.house_sync_rate = 0.0;
    }

    // Frames per second, over at least a second.
    if (fps_last_ms_ == 0)
        fps_last_ms_ = now;
    if (now - fps_last_ms_ >= ssd::fps_period_ms) {
        fps_ = double(fps_frames_) / double(now - fps_last_ms_) * 1000.0;
        fps_frames_ = 0;
        fps_last_ms_ = now;
        std::printf("fps: %g\n", fps_);
        std::fflush(stdout);
    }
    block.fps = fps_;
    block.net = get_network_activity();
    // (The current media task's progress, once the media task manager exists.)
    block.task = -1.0;

    uint32_t status = 0;
    const bool ui = vesk::vglui::vglui_interface::exists();
    if (ui && vesk::vglui::vglui_interface::instance()->is_shown())
        status |= computer_data::status_ui_shown;
    const bool fullscreen_mode = ui && vesk::vglui::vglui_interface::instance()->is_fullscreen();
    if (!(fullscreen_mode && (!application_ || (application_->is_foreground() && application_->is_fullscreen()))))
        status |= computer_data::status_not_fullscreen;
    if (application_ && !application_->is_vsync())
        status |= computer_data::status_vsync_off;
    block.status = status;
    block.version = data::version_text;
    block.master = is_time_master();
    local_data().system_state = block;
}

std::string sorvel_model::write_computer_data()
{
    update_system_state();
    return computer_data_text(local_data().system_state, false);
}

void sorvel_model::count_frame_for_fps()
{
    ++fps_frames_;
}

void sorvel_model::send_system_state()
{
    update_system_state();
    const computer_data& block = local_data().system_state;
    if (block.host_name.empty())
        return;
    if (network_communication_)
        network_communication_->send(computer_data_text(block, true));
    const uint64_t now = now_ms();
    if (!state_summary_started_) {
        state_summary_started_ = true;
        last_state_summary_ms_ = now;
        return;
    }
    if (now - last_state_summary_ms_ <= ssd::summary_period_ms)
        return;
    last_state_summary_ms_ = now;
    std::ostringstream line;
    line << std::setprecision(4) << block.host_name << " CPU " << block.cpu_usage << " RAM " << block.memory_usage
         << " Process RAM " << block.process_memory_usage << " VRAM " << block.vram_usage << " HDD " << block.disk_usage
         << " HDD-BW " << block.disk_bw << " GPU " << block.gpu_usage << " T " << block.gpu_temperature << " net "
         << block.net << " FPS " << block.fps << " Task " << block.task << " status " << block.status << " V "
         << block.version << " gsync " << block.house_sync_rate << " " << (block.gsync ? 1 : 0);
    vesk::log_info << vesk::log_module(ssd::module) << line.str() << vesk::log_end();
}

void sorvel_model::receive_computer_data(const std::string& text)
{
    computer_data block;
    const int32_t type = read_computer_data(text, block);
    if (type < 0)
        return;
    sorvel_data* record = data_->find_sorvel_data(block.host_name);
    if (!record)
        return; // a host the server list does not have: dropped without a line
    if (type == 8) {
        record->system_state.cpu_usage = block.cpu_usage;
        record->system_state.memory_usage = block.memory_usage;
        record->system_state.disk_usage = block.disk_usage;
        record->system_state.fps = block.fps;
        return;
    }
    block.time = int64_t(now_ms());
    record->system_state = block;
}

} // namespace sorvel
