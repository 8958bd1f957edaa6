#pragma once

// null_primitive: a scene node without geometry of its own (kind 7). It groups children, and through `lt_id` it
// can mark a known point of the stage for calibration: when lt_id is 0 or more, the calibration takes the
// node's world position as the known 3D point with that id. The root of every scene graph is one.
//
// XML: "<null_primitive>\n<base>\n" base element "</base>\n<lt_id>\n" id "\n</lt_id>\n\n</null_primitive>\n".
//
// Threads: as every primitive (edits on the main thread).

#include "vesk/sg/primitive.h"

namespace vesk::sg {

class null_primitive : public primitive {
public:
    explicit null_primitive(const std::string& name);
    null_primitive(const null_primitive& other) = default;
    ~null_primitive() override;

    int type() const override { return null_primitive_type; }
    bool is_type_of(int t) const override { return t == null_primitive_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    int32_t get_lt_id() const { return lt_id_; }
    void set_lt_id(int32_t id) { lt_id_ = id; }

private:
    int32_t lt_id_ = -1;
};

} // namespace vesk::sg
