// The model's small helpers: the desktop's default answers, the console, the key store, the network load, and
// the undo handling's entry points.
#include "products/sorvel/app/sorvel_model.h"

#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/project_file.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/undo_action.h"
#include "vesk/system/registry_store.h"
#include "vesk/threading/scoped_timer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace sorvel {

namespace sorvel_model_detail {
constexpr const char* module = "sorvel.model";
} // namespace sorvel_model_detail

void desktop_control::keep_awake(bool awake)
{
    // No screen-saver or power interface is reached from here: say it once, only when it was asked for.
    if (awake && !keep_awake_said_) {
        keep_awake_said_ = true;
        vesk::log_info << vesk::log_module(sorvel_model_detail::module)
                       << "Keeping the system awake is not available on this desktop: the option has no effect"
                       << vesk::log_end();
    }
}

int32_t desktop_control::lock_foreground(bool lock)
{
    if (lock && !lock_said_) {
        lock_said_ = true;
        vesk::log_info << vesk::log_module(sorvel_model_detail::module)
                       << "Locking the foreground window is not available on this desktop: the option has no effect"
                       << vesk::log_end();
    }
    return 1;
}

void set_console_visible(bool show)
{
    // The program runs in a terminal or under a service manager; there is no console window of its own.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        vesk::log_info << vesk::log_module(sorvel_model_detail::module)
                       << (show ? "Console window: nothing to show on this platform (standard output is kept)"
                                : "Console window: nothing to hide on this platform (standard output is kept)")
                       << vesk::log_end();
}

bool read_registry_string(const std::string& key, const std::string& value_name, std::string& out)
{
    const std::optional<std::string> value =
        vesk::system::registry_store::read_string(vesk::system::registry_root::local_machine, key, value_name);
    if (!value)
        return false;
    // The value is a zero-terminated text: what follows a NUL is not part of it.
    out = value->substr(0, value->find('\0'));
    return true;
}

const std::array<const char*, sorvel_model::update_step_count>& sorvel_model::update_step_names()
{
    static const std::array<const char*, update_step_count> names = {
        "update_linked_outputs",         // 1
        "update_server_names",           // 2
        "auto_move_windows",             // 3
        "sleep_prevention",              // 4
        "foreground_lock",               // 5
        "main_role",                     // 6
        "crash_filter",                  // 7
        "system_sleep",                  // 8
        "receive_system_state",          // 9
        "update_interface",              // 10
        "mapping_context",               // 11
        "process_show_control_messages", // 12
        "process_hovrane_messages",      // 13
        "device_hosting",                // 14
        "computer_data",                 // 15
        "autosave",                      // 16
        "network_update",                // 17
        "mappings",                      // 18
        "io_module_interface_",          // 19
        "controller_update",             // 20
        "update_active_cues",            // 21
        "tex_manager",                   // 22
        "cuvid_decoder_manager",         // 23
        "update_corvax",                 // 24
        "vglui_view_update",             // 25
    };
    return names;
}

double sorvel_model::network_load(const interface_counters& previous, const interface_counters& current, double seconds)
{
    if (!(seconds > 0.0))
        return 0.0;
    // Counters that went backwards (an interface reset) give a negative share, clamped to 0 below.
    auto share = [seconds](uint64_t before, uint64_t now, uint64_t link_bits_per_second) {
        // An interface that reports no link speed (the loopback, a virtual one) has no capacity to measure
        // against: it adds nothing rather than dividing by zero.
        if (link_bits_per_second == 0)
            return 0.0;
        const double delta = double(now) - double(before);
        return delta / (double(link_bits_per_second) * 0.125 * seconds);
    };
    const double ratio = share(previous.out_octets, current.out_octets, current.transmit_link_bits_per_second) +
                         share(previous.in_octets, current.in_octets, current.receive_link_bits_per_second);
    return std::clamp(ratio, 0.0, 1.0) * 100.0;
}

std::string sorvel_model::name() const
{
    return "sorvel_model";
}

std::unique_ptr<vesk::undo_action> sorvel_model::make_inverse_action(const vesk::undo_action&)
{
    // The project snapshots ("save_data", "save_sorvel_data") are restored by the snapshot undo, which
    // arrives with the project commands; until then there is nothing to invert.
    return nullptr;
}

void sorvel_model::undo(const vesk::undo_action& action)
{
    VESK_LOG_ONCE(vesk::log_level::warning, sorvel_model_detail::module,
                  "sorvel_model : project snapshots cannot be restored yet (action " + action.name() + ")");
}

// --- Project file ------------------------------------------------------------------------------------------

namespace sorvel_model_detail {
// One spelling per file, so that "config/default_save.sdx" and "./config/default_save.sdx" block each other.
std::string file_key(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
    return error ? path : absolute.string();
}

// The files a path stands for: itself as loaded, and the project file a save of it writes (a ".sdz" path
// saves as text beside it).
std::vector<std::string> file_keys(const std::string& path)
{
    std::vector<std::string> keys{file_key(path)};
    const std::string saved = save_paths_for(path).project;
    if (!saved.empty() && file_key(saved) != keys.front())
        keys.push_back(file_key(saved));
    return keys;
}
} // namespace sorvel_model_detail

bool sorvel_model::load(const std::string& path, bool companions_only)
{
    namespace detail = sorvel_model_detail;
    if (path.empty()) {
        // (The file chooser that answers an empty path arrives with the file commands.)
        vesk::log_warning << vesk::log_module(detail::module)
                          << "sorvel_model : no project file named to load; nothing was loaded" << vesk::log_end();
        last_load_status_ = project_status{project_status::code::empty_path, path, "no file named"};
        return false;
    }
    vesk::scoped_timer timing("sorvel_model::load", settings_.clock);
    const project_paths paths = load_paths(path);

    project_status status;
    if (!companions_only) {
        // The servers start again from the local record and the configured hosts, once the text is known
        // to be a whole project (a refused file leaves the project as it was).
        const auto prepare = [this](data& project) {
            project.reset();
            const std::string local = project.get_local_name();
            for (const std::string& host : network_communication_->get_hosts_list())
                if (host != local)
                    project.get_or_create_sorvel_data(host);
        };
        status = load_project(path, *data_, prepare);
        if (status.ok()) {
            for (const std::string& key : detail::file_keys(path))
                blocked_saves_.erase(key);
            set_canvas_view_mode(ui_options::canvas_full);
            // The forced adapter wins over the project's.
            const uint32_t id =
                forced_network_adapter_ != 0 ? forced_network_adapter_ : data_->settings().local_network_id;
            data_->settings().local_network_id = id;
            if (id != 0)
                network_communication_->set_network_id(id);
            // The show's time sync selects it too, and the show refreshes whole. (The structured-light
            // calibration selects it once it exists.)
            show_project_loaded();
            for (const std::string& name : data_->server_names())
                network_communication_->add_host(name);
            if (application_)
                application_->update_vglui();
        } else if (!status.loaded_or_missing()) {
            // A file that exists and was not read must survive the session: the save at exit would replace it
            // by the empty project the server runs with.
            for (const std::string& key : detail::file_keys(path))
                blocked_saves_[key] = status.message();
            vesk::log_error << vesk::log_module(detail::module) << "Project not loaded: " << status.message()
                            << ". The server runs with an empty project and will not save over \"" << path
                            << "\" at exit; repair or replace the file, then load it again" << vesk::log_end();
        }
    }

    // The companions, in all cases: (the I/O manager's devices, once it exists) and the UI layout.
    if (application_) {
        application_->load_ui(paths.uuc);
        application_->vglui_load_workspace(0);
    }

    // The refresh, in all cases.
    reset_media_preferences();
    if (application_)
        application_->update_vglui();
    // (The input-session panel and the scene editor reset their state here once they exist.)
    vesk::undo_manager::instance()->clear();
    if (application_) {
        sorvel_data& local = local_data();
        application_->set_msaa(local.msaa);
        application_->set_context_type(local.context_type);
        application_->reset_dialogs(local.auto_window_creation);
    }
    last_load_status_ = status;
    return status.ok();
}

bool sorvel_model::save(const std::string& path)
{
    namespace detail = sorvel_model_detail;
    vesk::scoped_timer timing("sorvel_model::save", settings_.clock);
    project_save_hooks hooks;
    if (application_)
        hooks.write_ui = [this](const std::string& temporary, std::string& cause) {
            application_->save_ui(temporary);
            std::error_code error;
            if (std::filesystem::exists(temporary, error))
                return true;
            cause = "the user interface's layout was not written";
            return false;
        };
    // (The I/O manager writes ".io" and the input sessions their files, once they exist.)
    hooks.after_commit = [this] {
        const std::string config = network_communication_->get_config_path();
        if (!config.empty())
            network_communication_->write_network_config(config);
    };
    const project_status status = save_project(path, *data_, hooks);
    last_save_status_ = status;
    if (status.ok())
        for (const std::string& key : detail::file_keys(path))
            blocked_saves_.erase(key);
    return status.ok();
}

bool sorvel_model::save_at_exit(const std::string& path)
{
    namespace detail = sorvel_model_detail;
    const std::string* reason = nullptr;
    for (const std::string& key : detail::file_keys(path)) {
        const auto found = blocked_saves_.find(key);
        if (found != blocked_saves_.end())
            reason = &found->second;
    }
    if (reason) {
        vesk::log_error << vesk::log_module(detail::module) << "Exit save of \"" << path
                        << "\" skipped: its load failed (" << *reason << "); the file is kept as it was"
                        << vesk::log_end();
        return false;
    }
    return save(path);
}

bool sorvel_model::is_save_blocked(const std::string& path) const
{
    for (const std::string& key : sorvel_model_detail::file_keys(path))
        if (blocked_saves_.count(key) != 0)
            return true;
    return false;
}

} // namespace sorvel
