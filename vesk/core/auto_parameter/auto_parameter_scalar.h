#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"

namespace vesk {

class auto_parameter_bool : public auto_parameter {
public:
    auto_parameter_bool(std::string name = {}, int32_t id = -1, bool value = false);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_bool"; }
    int32_t id_count() const override { return 1; }
    std::string to_string() override { return value ? "True" : "False"; }
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    bool value = false;
};

class auto_parameter_button : public auto_parameter {
public:
    auto_parameter_button(std::string name = {}, int32_t id = -1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_button"; }
    int32_t id_count() const override { return 1; }
    std::string to_string() override { return s_value; }
};

class auto_parameter_int : public auto_parameter {
public:
    auto_parameter_int(std::string name = {}, int32_t id = -1, int32_t value = 0, int32_t min = 0, int32_t max = 100);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_int"; }
    int32_t id_count() const override { return 1; }
    std::string to_string() override { return std::to_string(value); }
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    int32_t value = 0;
    int32_t default_value = 0;
    int32_t min = 0;
    int32_t max = 100;
};

// Never clamps: min and max are the editor's range.
class auto_parameter_float : public auto_parameter {
public:
    auto_parameter_float(std::string name = {}, int32_t id = -1, float value = 0, float min = 0, float max = 1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_float"; }
    int32_t id_count() const override { return 1; }
    std::string to_string() override;
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    float value = 0;
    float default_value = 0;
    float min = 0;
    float max = 1;
};

class auto_parameter_text : public auto_parameter {
public:
    auto_parameter_text(std::string name = {}, int32_t id = -1, std::string text = {});
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_text"; }
    int32_t id_count() const override { return 1; }
    std::string to_string() override { return text; }
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    std::string text;
};

} // namespace vesk
