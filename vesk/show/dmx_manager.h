#pragma once

// dmx_manager: what the show needs of the DMX manager: its control-type factory and the decoded controls of a
// patched fixture. Fixtures come with the DMX subsystem, which installs its controls source; until then a
// fixture has no controls (and that is said once).
//
// Threads: main thread; the controls source reads under its own fixture lock.

#include "vesk/show/control_type_factory.h"

#include <cstdint>
#include <functional>
#include <map>

namespace vesk::show {

class dmx_manager {
public:
    // (fixture id, mode, only active) -> control id -> value.
    using controls_source = std::function<std::map<int32_t, double>(int32_t, int32_t, bool)>;

    static dmx_manager& instance();

    control_type_factory& get_control_type_factory() { return factory_; }
    std::map<int32_t, double> get_fixture_controls(int32_t fixture_id, int32_t mode, bool only_active) const;
    void set_controls_source(controls_source source);

private:
    control_type_factory factory_;
    controls_source source_;
};

} // namespace vesk::show
