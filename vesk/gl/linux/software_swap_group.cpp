#include "vesk/gl/linux/software_swap_group.h"

#include "vesk/gl/gl_context.h"
#include "vesk/gl/linux/native_window.h"

#include <barrier>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vesk::gl::software_swap_group {

namespace software_swap_group_detail {

struct frame_completion {
    void operator()() noexcept;
};
using frame_barrier = std::barrier<frame_completion>;

struct group_state {
    std::mutex mutex;
    std::set<native_window*> members; // the surfaces of group 1
    bool bound = false;               // group 1 is bound to barrier 1
    // The barrier each member arrives at; members that joined after it was made wait for the next one.
    std::map<native_window*, std::shared_ptr<frame_barrier>> admitted;
    // Barriers a member still counts in but will not arrive at (after an unbind): it drops out of them at
    // its next swap, so that nobody waits for it.
    std::map<native_window*, std::vector<std::shared_ptr<frame_barrier>>> stale;
    bool rebuild_pending = false;
};

group_state& state()
{
    static group_state* group = new group_state(); // used until the last render thread ends
    return *group;
}

// Makes a barrier for every member; the caller holds the mutex and nobody arrives at the old one again.
void rebuild_locked(group_state& group)
{
    group.rebuild_pending = false;
    group.admitted.clear();
    if (!group.bound || group.members.empty())
        return;
    auto barrier = std::make_shared<frame_barrier>(std::ptrdiff_t(group.members.size()));
    for (native_window* member : group.members)
        group.admitted[member] = barrier;
}

// Runs once per frame of the group, when every member reached its swap and before any is released: the
// place where members that joined meanwhile are taken in.
void frame_completion::operator()() noexcept
{
    auto& group = state();
    std::lock_guard<std::mutex> lock(group.mutex);
    if (group.rebuild_pending)
        rebuild_locked(group);
}

void join(native_window* surface)
{
    auto& group = state();
    std::lock_guard<std::mutex> lock(group.mutex);
    group.members.insert(surface);
    if (group.bound) {
        if (group.admitted.empty())
            rebuild_locked(group);
        else
            group.rebuild_pending = true;
    }
}

void leave(native_window* surface)
{
    auto& group = state();
    std::shared_ptr<frame_barrier> dropped;
    std::vector<std::shared_ptr<frame_barrier>> stale;
    {
        std::lock_guard<std::mutex> lock(group.mutex);
        group.members.erase(surface);
        if (auto it = group.admitted.find(surface); it != group.admitted.end()) {
            dropped = it->second;
            group.admitted.erase(it);
        }
        if (auto it = group.stale.find(surface); it != group.stale.end()) {
            stale = std::move(it->second);
            group.stale.erase(it);
        }
        if (group.admitted.empty() && group.bound && !group.members.empty())
            rebuild_locked(group);
    }
    // Outside the lock: dropping out may complete the frame, whose completion takes the lock.
    if (dropped)
        dropped->arrive_and_drop();
    for (auto& barrier : stale)
        barrier->arrive_and_drop();
}

void set_bound(bool bound)
{
    auto& group = state();
    std::lock_guard<std::mutex> lock(group.mutex);
    if (group.bound == bound)
        return;
    group.bound = bound;
    for (auto& [member, barrier] : group.admitted)
        group.stale[member].push_back(barrier);
    group.admitted.clear();
    group.rebuild_pending = false;
    if (bound)
        rebuild_locked(group);
}

bool swap_interval(device_context hdc, int interval)
{
    if (hdc == nullptr)
        return false;
    hdc->swap_interval = interval;
    native_context* current = native::current_context();
    if (current != nullptr && current->surface == hdc)
        return native::apply_swap_interval(interval);
    return true; // applied when the surface's context is next made current
}

int get_swap_interval(device_context hdc)
{
    return hdc != nullptr ? hdc->swap_interval : 0;
}

} // namespace software_swap_group_detail

bool query_max_swap_groups(device_context hdc, uint32_t* groups, uint32_t* barriers)
{
    if (hdc == nullptr || groups == nullptr || barriers == nullptr)
        return false;
    *groups = max_groups;
    *barriers = max_barriers;
    return true;
}

bool join_swap_group(device_context hdc, uint32_t group)
{
    if (hdc == nullptr || group > max_groups)
        return false;
    if (hdc->swap_group == group)
        return true;
    if (group == 0)
        software_swap_group_detail::leave(hdc);
    else
        software_swap_group_detail::join(hdc);
    hdc->swap_group = group;
    return true;
}

bool query_swap_group(device_context hdc, uint32_t* group, uint32_t* barrier)
{
    if (hdc == nullptr || group == nullptr || barrier == nullptr)
        return false;
    auto& state = software_swap_group_detail::state();
    std::lock_guard<std::mutex> lock(state.mutex);
    *group = hdc->swap_group;
    *barrier = hdc->swap_group != 0 && state.bound ? 1u : 0u;
    return true;
}

bool bind_swap_barrier(uint32_t group, uint32_t barrier)
{
    if (group == 0 || group > max_groups || barrier > max_barriers)
        return false;
    software_swap_group_detail::set_bound(barrier != 0);
    return true;
}

bool query_frame_count(device_context hdc, uint32_t* count)
{
    if (hdc == nullptr || count == nullptr)
        return false;
    *count = hdc->frame_count;
    return true;
}

bool reset_frame_count(device_context hdc)
{
    if (hdc == nullptr)
        return false;
    hdc->frame_count = 0;
    return true;
}

void before_swap(device_context hdc)
{
    if (hdc == nullptr || hdc->swap_group == 0)
        return;
    auto& group = software_swap_group_detail::state();
    std::shared_ptr<software_swap_group_detail::frame_barrier> barrier;
    std::vector<std::shared_ptr<software_swap_group_detail::frame_barrier>> stale;
    {
        std::lock_guard<std::mutex> lock(group.mutex);
        if (auto it = group.stale.find(hdc); it != group.stale.end()) {
            stale = std::move(it->second);
            group.stale.erase(it);
        }
        if (auto it = group.admitted.find(hdc); it != group.admitted.end())
            barrier = it->second;
    }
    for (auto& old : stale)
        old->arrive_and_drop();
    if (barrier)
        barrier->arrive_and_wait();
}

void after_swap(device_context hdc)
{
    if (hdc != nullptr)
        ++hdc->frame_count;
}

void forget(device_context hdc)
{
    if (hdc != nullptr && hdc->swap_group != 0) {
        software_swap_group_detail::leave(hdc);
        hdc->swap_group = 0;
    }
}

void* get_proc_address(const std::string& name)
{
    static const std::map<std::string, void*> entries = {
        {"wglSwapIntervalEXT", reinterpret_cast<void*>(&software_swap_group_detail::swap_interval)},
        {"wglGetSwapIntervalEXT", reinterpret_cast<void*>(&software_swap_group_detail::get_swap_interval)},
        {"wglQueryMaxSwapGroupsNV", reinterpret_cast<void*>(&query_max_swap_groups)},
        {"wglJoinSwapGroupNV", reinterpret_cast<void*>(&join_swap_group)},
        {"wglQuerySwapGroupNV", reinterpret_cast<void*>(&query_swap_group)},
        {"wglBindSwapBarrierNV", reinterpret_cast<void*>(&bind_swap_barrier)},
        {"wglQueryFrameCountNV", reinterpret_cast<void*>(&query_frame_count)},
        {"wglResetFrameCountNV", reinterpret_cast<void*>(&reset_frame_count)},
    };
    auto it = entries.find(name);
    return it != entries.end() ? it->second : nullptr;
}

} // namespace vesk::gl::software_swap_group
