#include "vesk/monitoring/profiler_repository_v2.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/profiler_recorder.h"
#include "vesk/monitoring/publication_clock_control.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>

namespace vesk::monitoring {

profiler_repository_v2::profiler_repository_v2() : recorder_(std::make_shared<profiler_recorder>()) {}

profiler_repository_v2::~profiler_repository_v2()
{
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profiles_.clear();
}

void profiler_repository_v2::set_enabled(bool on)
{
    {
        // The clock is started and stopped outside the repository's lock: a tick in progress takes it.
        std::lock_guard<std::mutex> lock(clock_mutex_);
        if (clock_ != nullptr) {
            if (on && !clock_->is_running())
                clock_->start();
            else if (!on && clock_->is_running())
                clock_->stop();
        }
    }
    enabled_.store(on);
    if (!on && recorder_->is_recording())
        recorder_->stop();
}

void profiler_repository_v2::set_publication_clock(publication_clock_control* clock)
{
    std::lock_guard<std::mutex> lock(clock_mutex_);
    clock_ = clock;
}

thread_profile_v2* profiler_repository_v2::find_profile(uint32_t thread_id)
{
    auto it = thread_profiles_.find(thread_id);
    return it != thread_profiles_.end() ? it->second.get() : nullptr;
}

thread_profile_v2* profiler_repository_v2::find_or_create_profile(uint32_t thread_id)
{
    if (!is_enabled())
        return nullptr;
    if (thread_profile_v2* profile = find_profile(thread_id))
        return profile;
    auto profile = std::make_unique<thread_profile_v2>();
    profile->thread_id = thread_id;
    profile->root = std::make_shared<code_profiler_v2>();
    profile->root->name_ = std::to_string(thread_id);
    profile->root->path = profile->root->name_;
    profile->root->signature_ = profile_signature(profile->root->path);
    profile->sections[profile->root->signature_] = profile->root;
    profile->current_profiler_ = profile->root;
    thread_profile_v2* result = profile.get();
    thread_profiles_[thread_id] = std::move(profile);
    return result;
}

void profiler_repository_v2::enter_section(thread_profile_v2& profile, const std::shared_ptr<code_profiler_v2>& section)
{
    profile.current_profiler_ = section;
    section->active = true;
    // Started last, so the bookkeeping above is not counted.
    if (section->enabled)
        section->timer.start();
}

uint32_t profiler_repository_v2::begin_profile(const std::string& name)
{
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profile_v2* profile = find_or_create_profile(thread_id);
    if (profile == nullptr)
        return 0;
    const std::shared_ptr<code_profiler_v2>& current_profiler_ = profile->current_profiler_;
    if (!VESK_ASSERT(current_profiler_ != nullptr) || !current_profiler_->enabled)
        return 0;
    std::string path = section_path(current_profiler_->path, name);
    const uint32_t signature = profile_signature(path);
    if (!VESK_ASSERT(current_profiler_->signature_ != signature))
        return 0;
    std::shared_ptr<code_profiler_v2> child;
    auto it = current_profiler_->children.find(signature);
    if (it != current_profiler_->children.end()) {
        child = it->second;
    } else {
        child = std::make_shared<code_profiler_v2>();
        child->signature_ = signature;
        child->name_ = name;
        child->path = std::move(path);
        child->parent = current_profiler_;
        child->enabled = current_profiler_->enabled;
        current_profiler_->children[signature] = child;
        // The map follows the live section: a section made again after pruning replaces the detached one,
        // so that switching it from a view acts on the one that measures.
        profile->sections[signature] = child;
    }
    enter_section(*profile, child);
    return signature;
}

bool profiler_repository_v2::begin_profile(const uint32_t& signature)
{
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profile_v2* profile = find_or_create_profile(thread_id);
    if (profile == nullptr)
        return false;
    const std::shared_ptr<code_profiler_v2>& current_profiler_ = profile->current_profiler_;
    if (VESK_ASSERT(current_profiler_ != nullptr) && current_profiler_->enabled &&
        VESK_ASSERT(current_profiler_->signature_ != signature)) {
        auto it = current_profiler_->children.find(signature);
        if (it != current_profiler_->children.end()) {
            const std::shared_ptr<code_profiler_v2> child = it->second;
            enter_section(*profile, child);
            return true;
        }
    }
    log_warning << log_module("global") << "Could not find given profiler" << log_end();
    return false;
}

void profiler_repository_v2::end_current(thread_profile_v2& profile, int64_t counter)
{
    const std::shared_ptr<code_profiler_v2> section = profile.current_profiler_;
    if (section->enabled) {
        const double duration = section->timer.elapsed_ms_to(counter);
        section->min = std::min(section->min, duration);
        section->max = std::max(section->max, duration);
        section->total += duration;
        section->count += 1;
        section->updated = true;
        profile.root->count += 1;
        profile.root->updated = true;
    }
    section->active = false;
    std::shared_ptr<code_profiler_v2> parent = section->parent.lock();
    // A parent that no longer exists leaves the thread at its root rather than without a current section.
    profile.current_profiler_ = parent ? parent : profile.root;
}

void profiler_repository_v2::end_profile(const std::string& name)
{
    const int64_t counter = timing::get_performance_counter();
    if (!is_enabled())
        return;
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profile_v2* profile = find_profile(thread_id);
    if (profile == nullptr)
        return;
    const std::shared_ptr<code_profiler_v2>& current_profiler_ = profile->current_profiler_;
    if (!VESK_ASSERT(current_profiler_ != nullptr))
        return;
    // The root is never ended, even by an end that carries the thread id as its name.
    if (current_profiler_ != profile->root && current_profiler_->name_ == name)
        end_current(*profile, counter);
}

void profiler_repository_v2::end_profile(const uint32_t& signature)
{
    const int64_t counter = timing::get_performance_counter();
    if (!is_enabled())
        return;
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profile_v2* profile = find_profile(thread_id);
    if (profile == nullptr)
        return;
    const std::shared_ptr<code_profiler_v2>& current_profiler_ = profile->current_profiler_;
    if (!VESK_ASSERT(current_profiler_ != nullptr))
        return;
    if (current_profiler_ != profile->root && current_profiler_->signature_ == signature)
        end_current(*profile, counter);
}

void profiler_repository_v2::set_thread_name(uint32_t thread_id, const std::string& name)
{
    store_thread_name(thread_id, name);
}

void profiler_repository_v2::get_thread_usage()
{
    if (is_enabled())
        report_thread_usage("profiler_repository_v2");
}

std::vector<std::string> profiler_repository_v2::open_sections(uint32_t thread_id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    auto it = thread_profiles_.find(thread_id);
    if (it == thread_profiles_.end())
        return names;
    for (std::shared_ptr<code_profiler_v2> section = it->second->current_profiler_;
         section && section != it->second->root; section = section->parent.lock())
        names.push_back(section->name_);
    std::reverse(names.begin(), names.end());
    return names;
}

void profiler_repository_v2::roll_over_section(code_profiler_v2& section)
{
    std::lock_guard<std::mutex> lock(section.mutex);
    if (!section.enabled)
        return;
    section.reset_statistics();
    for (auto it = section.children.begin(); it != section.children.end();) {
        code_profiler_v2& child = *it->second;
        if (!child.enabled) {
            ++it;
            continue;
        }
        if (child.prunable && child.count == 0 && !child.active) {
            it = section.children.erase(it);
            continue;
        }
        roll_over_section(child);
        ++it;
    }
}

void profiler_repository_v2::roll_over(bool prune_threads)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = thread_profiles_.begin(); it != thread_profiles_.end();) {
        code_profiler_v2& root = *it->second->root;
        if (!root.enabled) {
            ++it;
            continue;
        }
        if (prune_threads && root.prunable && root.count == 0) {
            it = thread_profiles_.erase(it);
            continue;
        }
        roll_over_section(root);
        ++it;
    }
}

void profiler_repository_v2::set_prunable(code_profiler_v2& section, bool prunable)
{
    for (auto& [signature, child] : section.children) {
        std::lock_guard<std::mutex> lock(child->mutex);
        if (child->prunable != prunable) {
            child->prunable = prunable;
            set_prunable(*child, prunable);
        }
    }
}

void profiler_repository_v2::set_profilers_enabled(const std::vector<uint64_t>& keys, bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint64_t key : keys) {
        thread_profile_v2* profile = find_profile(section_key_thread(key));
        if (profile == nullptr)
            continue;
        auto it = profile->sections.find(section_key_signature(key));
        if (it == profile->sections.end())
            continue;
        code_profiler_v2& section = *it->second;
        std::lock_guard<std::mutex> section_lock(section.mutex);
        if (!section.enabled && on)
            section.timer.start();
        else if (section.enabled && !on)
            section.timer.stop();
        section.count = 1;
        section.enabled = on;
    }
    for (auto& [thread_id, profile] : thread_profiles_) {
        const bool all_enabled = std::all_of(profile->sections.begin(), profile->sections.end(),
                                             [](const auto& entry) { return entry.second->enabled; });
        code_profiler_v2& root = *profile->root;
        std::lock_guard<std::mutex> root_lock(root.mutex);
        if (root.prunable != all_enabled) {
            root.prunable = all_enabled;
            set_prunable(root, all_enabled);
        }
    }
}

void profiler_repository_v2::visit_profiles(const std::function<void(const thread_profiles&)>& visitor) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    visitor(thread_profiles_);
}

} // namespace vesk::monitoring
