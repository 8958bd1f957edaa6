#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/show/time_engine/time_engine.h"

namespace vesk {

// A time transport: the parameter owns its show clock. Only the base block is saved.
class auto_parameter_time : public auto_parameter {
public:
    auto_parameter_time(std::string name = {}, int32_t id = -1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_time"; }
    int32_t id_count() const override { return 3; }
    // Refreshed at every update while the clock plays.
    bool needs_update() override { return engine.get_speed() != 0 || refresh_mode == refresh_update; }
    std::string to_string() override;
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    time_engine engine{30000, false};
};

} // namespace vesk
