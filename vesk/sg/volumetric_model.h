#pragma once

// volumetric_model: a node the renderer draws as a volume effect (kind 2). It owns the work texture of that
// effect (filled by the renderer with copies of the viewport, never saved; a copy made by the factory shares
// the texture's storage with its source).
//
// XML: "<volumetric_model>\n<vol_object>\n" base element "</vol_object>\n\n</volumetric_model>\n".

#include "vesk/sg/primitive.h"

#include <memory>

namespace vesk::sg {

class volumetric_model : public primitive {
public:
    explicit volumetric_model(const std::string& name);
    volumetric_model(const volumetric_model& other) = default;
    ~volumetric_model() override;

    int type() const override { return volumetric_model_type; }
    bool is_type_of(int t) const override { return t == volumetric_model_type; }
    void render(const render_parameters& parameters) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    // The texture name of the volume work texture (0 until the renderer makes it); shared by copies.
    std::shared_ptr<unsigned> volume_texture = std::make_shared<unsigned>(0u);
};

} // namespace vesk::sg
