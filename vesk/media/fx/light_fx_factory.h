#pragma once

// Creates effects by their registered name. Effects register a creator once (at start-up, with the
// shared GL context current, since a registration may build its programs).
//
// Threads: any (a lock guards the table).

#include "vesk/media/fx/light_fx.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::media::fx {

class light_fx_factory {
public:
    using creator = std::function<std::unique_ptr<light_fx>()>;

    static light_fx_factory& instance();

    // A second registration of a name replaces the first.
    void register_fx(const std::string& name, int32_t category, creator create);
    bool is_registered(const std::string& name) const;
    // A new effect with its category written; null (logged once per name) for an unknown name.
    std::unique_ptr<light_fx> create_fx(const std::string& name);

private:
    struct entry {
        creator create;
        int32_t category = 16;
    };
    mutable std::mutex mutex_;
    std::map<std::string, entry> creators_;
    std::map<std::string, bool> reported_;
};

} // namespace vesk::media::fx
