#pragma once

#include "vesk/monitoring/repository_version.h"
#include "vesk/monitoring/thread_profile_v2.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::vglui {
class container;
struct event;
} // namespace vesk::vglui

namespace vesk::monitoring::view {
class profiler_view;
}

namespace vesk::monitoring {

class profiler_recorder;
class publication_clock_control;

// Profile repository version 2, current while the menu setting "Use Profiler V2 (WIP)" is on. Per thread a
// tree of sections keyed by the signature of their path, with statistics over one-second periods that the
// publication clock rolls over after publishing them. Single sections can be switched off from a monitoring
// view: a disabled section stops measuring and nothing opens inside it. Enabled while the profile server
// publishes; switching it off stops the clock and an open recording.
//
// Threads: begins and ends from every thread, serialised on the repository's lock; the clock's
// ticks (roll_over, visit_profiles) and the server's requests (set_profilers_enabled) from their own threads.
// Lock order: the clock's and the server's locks, then this repository's, then sections parent before child.
class profiler_repository_v2 : public repository_version {
public:
    using thread_profiles = std::map<uint32_t, std::unique_ptr<thread_profile_v2>>;

    profiler_repository_v2();
    ~profiler_repository_v2() override;

    void set_enabled(bool on) override;
    bool begin_profile(const uint32_t& signature) override;
    uint32_t begin_profile(const std::string& name) override;
    void end_profile(const uint32_t& signature) override;
    void end_profile(const std::string& name) override;
    void set_thread_name(uint32_t thread_id, const std::string& name) override;
    void get_thread_usage() override;
    std::vector<std::string> open_sections(uint32_t thread_id) const override;

    // Switches sections given by key (thread id low, signature high); unknown keys are skipped. While any
    // section of a thread is off, nothing of that thread is pruned.
    void set_profilers_enabled(const std::vector<uint64_t>& keys, bool on);
    // Starts a new period; with prune_threads, drops the threads that ended no section during the last one.
    // Idle sections are dropped on every call.
    void roll_over(bool prune_threads);
    // Runs the visitor on the thread profiles (in thread-id order) under the repository's lock.
    void visit_profiles(const std::function<void(const thread_profiles&)>& visitor) const;

    // The clock that the enabled flag starts and stops; null detaches it. The clock must stay alive until
    // it is detached.
    void set_publication_clock(publication_clock_control* clock);
    const std::shared_ptr<profiler_recorder>& recorder() const { return recorder_; }

    // --- The monitoring view's panel (defined with the view, library vesk_monitoring_view) ---------------
    // UI thread. The view is made by whoever makes the publication (it needs its client and server) and
    // attached here; detach it (null) before the publication goes: the view holds the server, which holds
    // this repository.
    void set_monitoring_view(std::shared_ptr<view::profiler_view> view);
    const std::shared_ptr<view::profiler_view>& monitoring_view() const { return view_; }
    // Makes the container's id the view's base id and builds the view into it; reported without a view.
    void build_panel(vglui::container& panel);
    // The events of the ids from the panel's id to that id + 119; true when the view took it.
    bool on_ui_event(const vglui::event& value);
    // The view's per-frame work, while its container is visible.
    void update_panel();

private:
    thread_profile_v2* find_profile(uint32_t thread_id);
    thread_profile_v2* find_or_create_profile(uint32_t thread_id);
    void enter_section(thread_profile_v2& profile, const std::shared_ptr<code_profiler_v2>& section);
    void end_current(thread_profile_v2& profile, int64_t counter);
    static void roll_over_section(code_profiler_v2& section);
    static void set_prunable(code_profiler_v2& section, bool prunable);

    thread_profiles thread_profiles_;
    std::shared_ptr<profiler_recorder> recorder_;
    // Guards the clock pointer only; never held while the repository's lock is taken.
    mutable std::mutex clock_mutex_;
    publication_clock_control* clock_ = nullptr;
    std::shared_ptr<view::profiler_view> view_;
};

} // namespace vesk::monitoring
