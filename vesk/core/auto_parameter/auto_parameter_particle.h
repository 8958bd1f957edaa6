#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/physics/particle/interpolators.h"

#include <array>

namespace vesk {

// A particle condition: property (0 Channel, 1 Lifetime, 2 Velocity, 3 Input) compared by statement
// (0 equal, 1 lower than, 2 higher than, 3 between value and high_value).
class auto_parameter_condition : public auto_parameter {
public:
    auto_parameter_condition(std::string name = {}, int32_t id = -1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_condition"; }
    int32_t id_count() const override { return 6; }
    std::string to_string() override;
    // Older projects stored only the base block; both forms read.
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    int32_t property = 0;
    int32_t statement = 0;
    float input = 0;
    float value = 0;
    float high_value = 1;
    // Owned by the particle modules; neither read nor saved here.
    bool flag_a = false;
    bool flag_b = false;
};

class auto_parameter_float_interpolation : public auto_parameter {
public:
    auto_parameter_float_interpolation(std::string name = {}, int32_t id = -1,
                                       interpolators::float_interpolator interpolator = {}, float min = 0,
                                       float max = 1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_float_interpolation"; }
    int32_t id_count() const override { return 4; }
    std::string to_string() override;
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    interpolators::float_interpolator interpolator;
    float min = 0;
    float max = 1;
};

// Shared by the float3 and colour interpolation kinds.
class auto_parameter_float3_interpolation_base : public auto_parameter {
public:
    using auto_parameter::auto_parameter;
    std::string to_string() override;

    interpolators::float3_interpolator interpolator;
    std::array<float, 3> min{0, 0, 0};
    std::array<float, 3> max{1, 1, 1};

protected:
    std::istream& read_interpolation_xml(std::istream& in);
    std::ostream& write_interpolation_xml(std::ostream& out);
};

class auto_parameter_float3_interpolation : public auto_parameter_float3_interpolation_base {
public:
    auto_parameter_float3_interpolation(std::string name = {}, int32_t id = -1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_float3_interpolation"; }
    int32_t id_count() const override { return 8; }
    std::istream& read_xml(std::istream& in) override { return read_interpolation_xml(in); }
    std::ostream& write_xml(std::ostream& out) override { return write_interpolation_xml(out); }
};

class auto_parameter_color_interpolation : public auto_parameter_float3_interpolation_base {
public:
    auto_parameter_color_interpolation(std::string name = {}, int32_t id = -1,
                                       interpolators::float3_interpolator interpolator = {}, float min_x = 0,
                                       float min_y = 0, float min_z = 0, float max_x = 1, float max_y = 1,
                                       float max_z = 1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_color_interpolation"; }
    int32_t id_count() const override { return 10; }
    // Older projects stored only the base block; both forms read.
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override { return write_interpolation_xml(out); }
};

} // namespace vesk
