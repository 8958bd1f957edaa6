#pragma once

// automation_primitive: the stage-automation system in the scene (kind 9; one per scene). It adds nothing to the
// base and is never drawn (its render does nothing); the stage automation component may register a fuller kind
// through the factory hook.
//
// XML: "<automation_primitive>\n<base>\n" base element "</base>\n\n</automation_primitive>\n".

#include "vesk/sg/primitive.h"

namespace vesk::sg {

class automation_primitive : public primitive {
public:
    explicit automation_primitive(const std::string& name) : primitive(name) {}
    automation_primitive(const automation_primitive& other) = default;
    ~automation_primitive() override = default;

    int type() const override { return automation_type; }
    bool is_type_of(int t) const override { return t == automation_type; }
    void render(const render_parameters&) override {}
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;
};

} // namespace vesk::sg
