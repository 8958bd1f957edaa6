#include "vesk/gl/shaders/cg_context.h"

#include <mutex>
#include <set>

namespace vesk::gl::cg {

namespace cg_context_detail {

struct registry {
    std::mutex mutex;
    std::set<uint32_t> contexts;
    uint32_t next = 1;
};

// Never destroyed: process-wide programs release their contexts from their destructors at exit, after
// other statics may be gone.
registry& the_registry()
{
    static registry* instance = new registry();
    return *instance;
}

} // namespace cg_context_detail

uint32_t create_context()
{
    auto& r = cg_context_detail::the_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const uint32_t context = r.next++;
    if (r.next == 0)
        r.next = 1;
    r.contexts.insert(context);
    return context;
}

bool is_context(uint32_t context)
{
    auto& r = cg_context_detail::the_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.contexts.count(context) != 0;
}

void destroy_context(uint32_t context)
{
    auto& r = cg_context_detail::the_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.contexts.erase(context);
}

} // namespace vesk::gl::cg
