#pragma once

// particle_system_primitive: an object that shows one particle system of the show (kind 8; counts as an object
// too, so it is found wherever objects are searched). The show's renderer matches a layer whose clip is a
// particle system to the primitive with that system's id (`ps_id`, -1 for none). It is never a surface of the
// sequence, whatever its object settings say.
//
// XML: "<particle_system_primitive>\n<base>\n" the whole object element "</base>\n<ps_id>\n" id
// "\n</ps_id>\n\n</particle_system_primitive>\n".

#include "vesk/sg/object.h"

namespace vesk::sg {

class particle_system_primitive : public object {
public:
    explicit particle_system_primitive(const std::string& name) : object(name) {}
    particle_system_primitive(const particle_system_primitive& other) = default;
    ~particle_system_primitive() override = default;

    int type() const override { return particle_system_type; }
    bool is_type_of(int t) const override { return t == particle_system_type || t == default_object_type; }
    bool is_sequence_surface() const override { return false; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;

    int32_t get_ps_id() const { return ps_id; }
    std::ostream& save(std::ostream& out, bool with_children) const override;

    int32_t ps_id = -1;
};

} // namespace vesk::sg
