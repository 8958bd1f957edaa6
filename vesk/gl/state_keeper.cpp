#include "vesk/gl/state_keeper.h"

#include "vesk/gl/engine.h"

#include <GL/glew.h>

namespace vesk::gl {

capability_record capability_record::of(uint32_t capability)
{
    return capability_record{capability, glIsEnabled(capability) == GL_TRUE};
}

state_keeper::state_keeper(graphic_state state) : state_(state)
{
    const auto value = static_cast<uint32_t>(state);
    const uint32_t gl_enum = engine::instance()->translate_graphic_state_to_gl(state);
    if (value >= first_capability_state && value <= last_capability_state) {
        capability_ = std::make_unique<capability_record>(capability_record::of(gl_enum));
    } else {
        value_ = std::make_unique<value_keeper>();
        value_->fetch(gl_enum);
    }
}

state_keeper::~state_keeper()
{
    if (capability_)
        restore_enable(*capability_);
    capability_.reset();
    value_.reset(); // releases the kept value
}

void state_keeper::restore_enable(capability_record& record)
{
    if (record.capability == 0)
        return;
    const bool enabled = glIsEnabled(record.capability) == GL_TRUE;
    if (enabled == record.was_enabled)
        return;
    if (record.was_enabled)
        glEnable(record.capability);
    else
        glDisable(record.capability);
    record = capability_record{};
}

} // namespace vesk::gl
