#include "vesk/media/fx/light_fx_factory.h"

#include "vesk/core/log_stream.h"

#include <array>

namespace vesk::media::fx {

light_fx_factory& light_fx_factory::instance()
{
    static light_fx_factory factory;
    return factory;
}

void light_fx_factory::register_fx(const std::string& name, creator create, int32_t category, bool unlisted)
{
    if (name.empty() || !create)
        return;
    std::lock_guard lock(mutex_);
    (unlisted ? unlisted_ : listed_)[name] = entry{std::move(create), category};
}

bool light_fx_factory::is_registered(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return listed_.contains(name) || unlisted_.contains(name);
}

std::unique_ptr<light_fx> light_fx_factory::create_fx(const std::string& name)
{
    creator create;
    int32_t category = fx_type_other;
    {
        std::lock_guard lock(mutex_);
        const entry* found = nullptr;
        if (const auto listed = listed_.find(name); listed != listed_.end())
            found = &listed->second;
        else if (const auto unlisted = unlisted_.find(name); unlisted != unlisted_.end())
            found = &unlisted->second;
        if (found != nullptr) {
            create = found->create;
            category = found->category;
        }
    }
    // Made outside the lock: a constructor may create effects of its own through the factory.
    std::unique_ptr<light_fx> effect = create ? create() : nullptr;
    if (!effect) {
        log_warning << log_module("fx") << "Cannot create fx with name : " << name << ". It is not a valid fx name."
                    << log_end();
        return nullptr;
    }
    effect->category = category;
    effect->create_textures();
    effect->attach_factory_context(context_);
    return effect;
}

std::map<int32_t, std::vector<std::string>> light_fx_factory::fx_names_by_type() const
{
    std::map<int32_t, std::vector<std::string>> names;
    std::lock_guard lock(mutex_);
    for (const auto& [name, entry] : listed_)
        names[entry.category].push_back(name);
    return names;
}

std::string light_fx_factory::category_name(int32_t category)
{
    static constexpr std::array<const char*, 18> names = {"Blur/Sharpen",
                                                          "Color Correction",
                                                          "Warp & Distort",
                                                          "Time",
                                                          "Stylize",
                                                          "Simulation & Generate",
                                                          "Record",
                                                          "Analysis/Vision",
                                                          "Transition",
                                                          "Masking/Alpha/Blend/Channel",
                                                          "Keying",
                                                          "Misc",
                                                          "2D/3D Transform",
                                                          "Noise/Grain",
                                                          "External Devices/IO",
                                                          "Obsolete/Legacy",
                                                          "Other FXs",
                                                          "Glitch"};
    if (category < 0 || category >= static_cast<int32_t>(names.size()))
        return "Other FXs";
    return names[static_cast<size_t>(category)];
}

} // namespace vesk::media::fx
