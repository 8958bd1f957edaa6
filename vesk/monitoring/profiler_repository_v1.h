#pragma once

#include "vesk/monitoring/repository_version.h"
#include "vesk/monitoring/section_snapshot.h"
#include "vesk/monitoring/thread_profile_v1.h"

#include <map>
#include <memory>
#include <vector>

namespace vesk::vglui {
class container;
} // namespace vesk::vglui

namespace vesk::monitoring {

// Profile repository version 1, current while the menu setting "Use Profiler V2 (WIP)" is off (the default).
// Per thread a tree of sections keyed by name, shown in the "Code Profiler" table (code_profiler_table).
// It records only while that window is shown: once a second the application enables it, takes a snapshot
// for the table and calls reset_period, which starts a new period and drops idle threads and sections.
// No signatures, no per-section switches, no publication.
//
// Threads: begins and ends from every thread, serialised on the repository's lock; the snapshot
// and the reset from the application's thread.
class profiler_repository_v1 : public repository_version {
public:
    profiler_repository_v1() = default;
    ~profiler_repository_v1() override;

    void set_enabled(bool on) override;
    // Version 2's signatures mean nothing here: accepted and ignored.
    bool begin_profile(const uint32_t& signature) override;
    uint32_t begin_profile(const std::string& name) override;
    void end_profile(const uint32_t& signature) override;
    void end_profile(const std::string& name) override;
    void reset_period() override;
    void set_thread_name(uint32_t thread_id, const std::string& name) override;
    void get_thread_usage() override;
    std::vector<std::string> open_sections(uint32_t thread_id) const override;

    // Every thread's root with its whole tree, threads in id order.
    std::vector<section_snapshot> take_snapshot() const;

    // --- The "Code Profiler" window (defined with the view, library vesk_monitoring_view) -----------------
    // UI thread, while enabled: the container's id becomes the panel id, its items are replaced by a header
    // row and one row per thread and section (code_profiler_table), from a snapshot taken under the lock.
    // Nothing happens while disabled.
    void build_panel(vglui::container& panel);

private:
    thread_profile_v1* find_profile(uint32_t thread_id);
    static void reset_section(code_profiler_v1& section);
    static section_snapshot snapshot_of(const code_profiler_v1& section);

    std::map<uint32_t, std::unique_ptr<thread_profile_v1>> thread_profiles_;
};

} // namespace vesk::monitoring
