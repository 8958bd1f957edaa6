#include "vesk/sg/primitive_factory.h"

#include "vesk/core/log_stream.h"
#include "vesk/sg/automation_primitive.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/primitive_factory_kinds.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/virtual_camera.h"
#include "vesk/sg/volumetric_model.h"

#include <array>
#include <utility>

namespace vesk::sg::primitive_factory {

namespace {

constexpr int code_count = 16;

template <class T>
kind_entry plain_kind()
{
    return {[](const std::string& name) { return std::make_shared<T>(name); },
            [](const primitive& source) -> std::shared_ptr<primitive> {
                const T* typed = dynamic_cast<const T*>(&source);
                return typed ? std::make_shared<T>(*typed) : nullptr;
            }};
}

std::array<kind_entry, code_count> builtin_kinds()
{
    std::array<kind_entry, code_count> kinds;
    kinds[default_object_type] = object_kinds::object_entry();
    kinds[virtual_camera_type] = plain_kind<virtual_camera>();
    kinds[volumetric_model_type] = plain_kind<volumetric_model>();
    kinds[corvax_primitive_type] = plain_kind<corvax_primitive>();
    kinds[projector_type] = plain_kind<projector>();
    kinds[camera_type] = {[](const std::string& name) {
                              auto camera = std::make_shared<projector>(name);
                              camera->set_type(camera_type);
                              camera->texture_projection_mix = 0.0;
                              camera->set_silhouette_opacity(0.3);
                              return camera;
                          },
                          plain_kind<projector>().copy};
    kinds[led_processor_type] = plain_kind<led_processor>();
    kinds[null_primitive_type] = plain_kind<null_primitive>();
    kinds[particle_system_type] = object_kinds::particle_system_entry();
    kinds[automation_type] = plain_kind<automation_primitive>();
    kinds[moving_light_type] = {[](const std::string& name) {
                                    auto light = std::make_shared<projector>(name);
                                    light->set_type(moving_light_type);
                                    return light;
                                },
                                plain_kind<projector>().copy};
    kinds[measurement_type] = plain_kind<measurement_primitive>();
    kinds[curve_type] = plain_kind<curve_primitive>();
    kinds[depth_sensor_type] = object_kinds::depth_sensor_entry();
    kinds[depth_sensor_mesher_type] = object_kinds::depth_sensor_mesher_entry();
    kinds[virtual_projector_code] = {[](const std::string& name) {
                                         auto camera = std::make_shared<virtual_camera>(name);
                                         camera->projection_color = virtual_camera::vector4{{1.0, 1.0, 0.2, 1.0}};
                                         return camera;
                                     },
                                     plain_kind<virtual_camera>().copy};
    return kinds;
}

std::array<kind_entry, code_count>& registry()
{
    static std::array<kind_entry, code_count> kinds = builtin_kinds();
    return kinds;
}

} // namespace

void register_kind(int code, maker make, copier copy)
{
    if (code < 0 || code >= code_count || !make) {
        log_error << log_module("scene_graph") << "A primitive kind was registered with the code " << code
                  << ", which is not a primitive kind (0 to 15); the registration was ignored." << log_end();
        return;
    }
    registry()[static_cast<size_t>(code)].make = std::move(make);
    if (copy)
        registry()[static_cast<size_t>(code)].copy = std::move(copy);
}

void reset_registrations()
{
    registry() = builtin_kinds();
}

std::shared_ptr<primitive> create(int code, const std::string& name)
{
    if (code < 0 || code >= code_count) {
        log_error << log_module("scene_graph") << "scene_graph::create_primitive : could not create primitive"
                  << log_end();
        return nullptr;
    }
    return registry()[static_cast<size_t>(code)].make(name);
}

int code_of_display_name(const std::string& name)
{
    static const std::pair<const char*, int> names[] = {
        {"LED Processor", led_processor_type},
        {"Virtual Camera", virtual_camera_type},
        {"Virtual Projector", virtual_projector_code},
        {"Projector", projector_type},
        {"Camera", camera_type},
        {"Moving Light", moving_light_type},
        {"Varnix", corvax_primitive_type},
        {"Corvax", corvax_primitive_type},
        {"Particle System", particle_system_type},
        {"Depth Sensor", depth_sensor_type},
        {"Depth Sensor Mesher", depth_sensor_mesher_type},
        {"Null", null_primitive_type},
        {"Automation", automation_type},
        {"Curve", curve_type},
        {"Measurement", measurement_type},
    };
    for (const auto& [display, code] : names)
        if (name == display)
            return code;
    return default_object_type;
}

std::shared_ptr<primitive> create_by_name(const std::string& name)
{
    return create(code_of_display_name(name), name);
}

std::shared_ptr<primitive> copy(const primitive* source)
{
    if (source == nullptr)
        return nullptr;
    const int code = source->type();
    if (code < 0 || code >= code_count) {
        log_warning << log_module("scen_graph") << "scene_graph::create_primitive : could not create primitive"
                    << log_end();
        return nullptr;
    }
    if (code == corvax_primitive_type) {
        log_warning << log_module("")
                    << "You can only have one instance of an Corvax object. One tracking system to rule them all!"
                    << log_end();
        return nullptr;
    }
    if (code == automation_type) {
        log_warning << log_module("")
                    << "You know that Voight-Kampff test of yours? Did you ever take that test yourself?\nYou can "
                       "only have one instance of an Automation object!"
                    << log_end();
        return nullptr;
    }
    return registry()[static_cast<size_t>(code)].copy(*source);
}

} // namespace vesk::sg::primitive_factory
