#pragma once

// The engine's process-wide settings.
//
//   typed settings ...... get_zlib ... get_h264_max_size, set_vp_transformation_delay (under the mutex)
//   frame counter ....... get_frame_counter / set_frame_counter (atomic, published by the render threads)
//   menu settings ....... get_menu_setting / set_menu_setting: 53 switches with ids 21 to 73 (atomic)
//   GL options .......... get_gl_options / set_gl_options (context version, profile, debug output)
//   persistence ......... read_xml / write_xml: the project's <config_singleton> section
//   Advanced Options .... the settings' window in the engine's UI is advanced_options_panel (vesk/core/ui); it
//                         changes the typed settings through the setters below

#include "vesk/core/gl_debug_output.h"
#include "vesk/core/singleton.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

namespace vesk {

// One switch of the menu-settings table: experimental options and feature flags that subsystems ask for
// by id and the Advanced Options panel shows one per row.
struct menu_setting {
    int32_t id;
    const char* label;
    std::atomic<bool> value;
    bool saved; // written to the project
};

// Threads: the typed settings from any thread (each access takes the mutex); the menu settings
// and the frame counter from any thread without a lock (atomic values); the GL options from any thread
// (under the mutex), changed by the main thread. read_xml and write_xml on the main thread.
class config_singleton : public singleton<config_singleton> {
    friend class singleton<config_singleton>;

public:
    // Exclusive bounds of the menu-setting ids.
    static constexpr int menu_cs_begin_static = 20;
    static constexpr int menu_cs_end_static = 74;
    static constexpr int menu_setting_count = menu_cs_end_static - menu_cs_begin_static - 1;
    // The menu setting that switches the texture manager's recycling of texture storage.
    static constexpr int texture_recycling_setting = 43;

    bool get_zlib();
    bool get_d_show_control();
    bool get_d_send_message();
    bool get_restart_on_thread_crash();
    double get_update_ids_ref_point_precision();
    double get_mipmap_level();
    uint64_t get_log_file_expiration();
    int32_t get_vp_transformation_delay();
    double get_h264_max_size();
    void set_vp_transformation_delay(int32_t frames);
    // The other typed settings change only when a project is read and through the Advanced Options panel.
    void set_zlib(bool on);
    void set_d_show_control(bool on);
    void set_d_send_message(bool on);
    void set_restart_on_thread_crash(bool on);
    void set_mipmap_level(double level);
    void set_log_file_expiration(uint64_t days);
    void set_h264_max_size(double gigabytes);

    int32_t get_frame_counter() const { return frame_counter_.load(); }
    void set_frame_counter(int32_t counter) { frame_counter_.exchange(counter); }

    gl::gl_debug_output get_gl_options();
    void set_gl_options(const gl::gl_debug_output& options);

    // The value of a menu setting; an id outside 21 to 73 is reported and gives false.
    static bool get_menu_setting(int id);
    // Changes a menu setting (an id outside 21 to 73 is reported and changes nothing); setting 43 is also
    // handed to the texture recycling listener.
    static void set_menu_setting(int id, bool value);
    // The whole table, in id order (row of id n is entry n - 21).
    static std::array<menu_setting, menu_setting_count>& menu_settings();
    // The XML tag of a row: its label with blanks replaced by underscores, in angle brackets.
    static std::string menu_setting_tag(const menu_setting& row);

    // The texture manager stands above this library: it registers here to follow setting 43. The listener
    // is called with the new value whenever setting 43 is set or a configuration section is read.
    static void set_texture_recycling_listener(std::function<void(bool)> listener);

    // True when setting 62 ("Convert Rec 601") is on, or when the YUV converters' colour-standard code is
    // 1 or 2.
    static bool uses_rec601(int code);

    // The <config_singleton> section. Reading leaves the stream and every setting as they were when the
    // next token is not "<config_singleton>"; unknown elements (one-word values) are skipped.
    static std::istream& read_xml(std::istream& in, config_singleton& config);
    static std::ostream& write_xml(std::ostream& out, config_singleton& config);

    // Called once when the configuration goes (main thread): a window of the UI that shows the settings
    // leaves the UI with them. Replaces the listener set before; an empty one removes it.
    void set_destroy_listener(std::function<void()> listener) { destroy_listener_ = std::move(listener); }

private:
    config_singleton();
    ~config_singleton();

    static void notify_texture_recycling();

    // One typed setting, read or written under the mutex.
    template <typename T>
    T read_locked(const T& field)
    {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <typename T>
    void write_locked(T& field, T value)
    {
        std::lock_guard lock(mutex_);
        field = value;
    }

    std::mutex mutex_;
    bool zlib_ = false;
    bool d_show_control_ = false;
    bool d_send_message_ = false;
    bool restart_on_thread_crash_ = false;
    double update_ids_ref_point_precision_ = 0.3;
    double mipmap_level_ = 0.0;
    uint64_t log_file_expiration_ = 10;
    int32_t vp_transformation_delay_ = 0;
    double h264_max_size_ = 2.0;
    std::atomic<int32_t> frame_counter_{-1};
    gl::gl_debug_output gl_options_;

    std::function<void()> destroy_listener_; // main thread
};

} // namespace vesk
