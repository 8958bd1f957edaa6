#include "vesk/show/dmx_manager.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"

namespace vesk::show {

dmx_manager& dmx_manager::instance()
{
    static dmx_manager manager;
    return manager;
}

std::map<int32_t, double> dmx_manager::get_fixture_controls(int32_t fixture_id, int32_t mode, bool only_active) const
{
    if (!source_) {
        VESK_LOG_ONCE(log_level::warning, "show.dmx",
                      "DMX fixtures not available: clips linked to a fixture keep their values until the DMX "
                      "manager is installed.");
        return {};
    }
    return source_(fixture_id, mode, only_active);
}

void dmx_manager::set_controls_source(controls_source source)
{
    source_ = std::move(source);
}

} // namespace vesk::show
