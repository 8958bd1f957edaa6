#include "vesk/monitoring/monitoring_singleton.h"

#include "vesk/core/config_singleton.h"

namespace vesk::monitoring {

monitoring_singleton::monitoring_singleton()
    : repository_v2_(std::make_shared<profiler_repository_v2>()),
      repository_v1_(std::make_shared<profiler_repository_v1>())
{
    if (config_singleton::get_menu_setting(profiler_v2_menu_setting))
        use_repository_v2();
    else
        use_repository_v1();
    existing_.store(this, std::memory_order_release);
}

// Members go in reverse order: version 1 is released first, then version 2.
monitoring_singleton::~monitoring_singleton()
{
    existing_.store(nullptr, std::memory_order_release);
}

uint32_t monitoring_singleton::begin_profile(const std::string& name)
{
    repository_version* current = current_.load(std::memory_order_acquire);
    return current->is_enabled() ? current->begin_profile(name) : 0;
}

uint32_t monitoring_singleton::begin_profile(const char* name)
{
    repository_version* current = current_.load(std::memory_order_acquire);
    if (!current->is_enabled() || name == nullptr)
        return 0;
    return current->begin_profile(std::string(name));
}

void monitoring_singleton::end_profile(const std::string& name)
{
    repository_version* current = current_.load(std::memory_order_acquire);
    if (current->is_enabled())
        current->end_profile(name);
}

void monitoring_singleton::end_profile(const char* name)
{
    repository_version* current = current_.load(std::memory_order_acquire);
    if (current->is_enabled() && name != nullptr)
        current->end_profile(std::string(name));
}

void monitoring_singleton::set_thread_name(uint32_t thread_id, const std::string& name)
{
    current_.load(std::memory_order_acquire)->set_thread_name(thread_id, name);
}

repository_version* monitoring_singleton::use_repository_v1()
{
    if (current_.load() == repository_v2_.get())
        repository_v2_->set_enabled(false);
    return current_.exchange(repository_v1_.get());
}

repository_version* monitoring_singleton::use_repository_v2()
{
    if (current_.load() == repository_v1_.get())
        repository_v1_->set_enabled(false);
    return current_.exchange(repository_v2_.get());
}

} // namespace vesk::monitoring
