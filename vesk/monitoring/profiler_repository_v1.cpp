#include "vesk/monitoring/profiler_repository_v1.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>

namespace vesk::monitoring {

profiler_repository_v1::~profiler_repository_v1()
{
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profiles_.clear();
}

void profiler_repository_v1::set_enabled(bool on)
{
    enabled_.store(on);
}

bool profiler_repository_v1::begin_profile(const uint32_t&)
{
    return false;
}

void profiler_repository_v1::end_profile(const uint32_t&) {}

thread_profile_v1* profiler_repository_v1::find_profile(uint32_t thread_id)
{
    auto it = thread_profiles_.find(thread_id);
    return it != thread_profiles_.end() ? it->second.get() : nullptr;
}

uint32_t profiler_repository_v1::begin_profile(const std::string& profiler_name)
{
    if (!is_enabled())
        return 0;
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profile_v1* profile = find_profile(thread_id);
    if (profile == nullptr) {
        auto created = std::make_unique<thread_profile_v1>();
        created->thread_id = thread_id;
        created->root = std::make_unique<code_profiler_v1>();
        created->root->data_.name_ = std::to_string(thread_id);
        created->current_profiler_ = created->root.get();
        profile = created.get();
        thread_profiles_[thread_id] = std::move(created);
    }
    code_profiler_v1* current_profiler_ = profile->current_profiler_;
    if (!VESK_ASSERT(current_profiler_ != 0))
        return 0;
    // A section does not nest inside one of its own name: the inner begin is refused, and the next end of
    // that name ends the outer section.
    if (!VESK_ASSERT(current_profiler_->data_.name_ != profiler_name))
        return 0;
    std::unique_ptr<code_profiler_v1>& slot = current_profiler_->children[profiler_name];
    if (!slot) {
        slot = std::make_unique<code_profiler_v1>();
        slot->data_.name_ = profiler_name;
        slot->parent = current_profiler_;
    }
    profile->current_profiler_ = slot.get();
    slot->data_.active = true;
    slot->timer.start();
    return 0;
}

void profiler_repository_v1::end_profile(const std::string& name)
{
    const int64_t counter = timing::get_performance_counter();
    if (!is_enabled())
        return;
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::mutex> lock(mutex_);
    thread_profile_v1* profile = find_profile(thread_id);
    if (profile == nullptr)
        return;
    code_profiler_v1* current_profiler_ = profile->current_profiler_;
    if (!VESK_ASSERT(current_profiler_ != 0))
        return;
    // The root is never ended, even by an end that carries the thread id as its name.
    if (current_profiler_->parent == nullptr || current_profiler_->data_.name_ != name)
        return;
    code_profiler_v1::section_data& data = current_profiler_->data_;
    const double duration = current_profiler_->timer.elapsed_ms_to(counter);
    data.min = std::min(data.min, duration);
    data.max = std::max(data.max, duration);
    data.total += duration;
    data.count += 1;
    data.active = false;
    profile->root->data_.count += 1;
    profile->current_profiler_ = current_profiler_->parent;
}

void profiler_repository_v1::reset_section(code_profiler_v1& section)
{
    section.data_.reset();
    for (auto it = section.children.begin(); it != section.children.end();) {
        code_profiler_v1& child = *it->second;
        if (child.data_.count != 0 || child.data_.active) {
            reset_section(child);
            ++it;
        } else {
            it = section.children.erase(it);
        }
    }
}

void profiler_repository_v1::reset_period()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = thread_profiles_.begin(); it != thread_profiles_.end();) {
        code_profiler_v1& root = *it->second->root;
        if (root.data_.count == 0) {
            it = thread_profiles_.erase(it);
            continue;
        }
        reset_section(root);
        ++it;
    }
}

void profiler_repository_v1::set_thread_name(uint32_t thread_id, const std::string& name)
{
    store_thread_name(thread_id, name);
}

void profiler_repository_v1::get_thread_usage()
{
    report_thread_usage("profiler_repository_v1");
}

std::vector<std::string> profiler_repository_v1::open_sections(uint32_t thread_id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    auto it = thread_profiles_.find(thread_id);
    if (it == thread_profiles_.end())
        return names;
    for (const code_profiler_v1* section = it->second->current_profiler_;
         section != nullptr && section->parent != nullptr; section = section->parent)
        names.push_back(section->data_.name_);
    std::reverse(names.begin(), names.end());
    return names;
}

section_snapshot profiler_repository_v1::snapshot_of(const code_profiler_v1& section)
{
    section_snapshot copy;
    copy.name = section.data_.name_;
    copy.min = section.data_.min;
    copy.max = section.data_.max;
    copy.total = section.data_.total;
    copy.count = section.data_.count;
    copy.active = section.data_.active;
    copy.children.reserve(section.children.size());
    for (const auto& [name, child] : section.children)
        copy.children.push_back(snapshot_of(*child));
    return copy;
}

std::vector<section_snapshot> profiler_repository_v1::take_snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<section_snapshot> threads;
    threads.reserve(thread_profiles_.size());
    for (const auto& [thread_id, profile] : thread_profiles_)
        threads.push_back(snapshot_of(*profile->root));
    return threads;
}

} // namespace vesk::monitoring
