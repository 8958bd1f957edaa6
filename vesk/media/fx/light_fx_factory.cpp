#include "vesk/media/fx/light_fx_factory.h"

#include "vesk/core/log_stream.h"

namespace vesk::media::fx {

light_fx_factory& light_fx_factory::instance()
{
    static light_fx_factory factory;
    return factory;
}

void light_fx_factory::register_fx(const std::string& name, int32_t category, creator create)
{
    std::lock_guard lock(mutex_);
    creators_[name] = entry{std::move(create), category};
}

bool light_fx_factory::is_registered(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return creators_.contains(name);
}

std::unique_ptr<light_fx> light_fx_factory::create_fx(const std::string& name)
{
    creator create;
    int32_t category = 16;
    {
        std::lock_guard lock(mutex_);
        const auto found = creators_.find(name);
        if (found == creators_.end()) {
            if (!reported_[name])
                log_warning << log_module("fx") << "no effect named \"" << name
                            << "\" is available: the clip that asks for it draws nothing" << log_end();
            reported_[name] = true;
            return nullptr;
        }
        create = found->second.create;
        category = found->second.category;
    }
    std::unique_ptr<light_fx> effect = create();
    if (effect)
        effect->category = category;
    return effect;
}

} // namespace vesk::media::fx
