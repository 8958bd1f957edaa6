#include "vesk/gl/splines/bezier_shape.h"
#include "vesk/gl/splines/rectangle_shape.h"
#include "vesk/gl/splines/shape.h"
#include "vesk/gl/splines/square_shape.h"

namespace vesk::gl::splines {

std::unique_ptr<shape> create_shape(int32_t type)
{
    std::unique_ptr<shape> made;
    switch (type) {
    case shape_type_square: made = std::make_unique<square_shape>(); break;
    case shape_type_rectangle: made = std::make_unique<rectangle_shape>(); break;
    case shape_type_bezier:
        made = std::make_unique<bezier_shape>();
        made->add_point_unique({0.1, 0.1});
        made->add_point_unique({0.1, 0.9});
        made->add_point_unique({0.9, 0.9});
        made->add_point_unique({0.9, 0.1});
        made->close(true);
        made->centroid = made->compute_centroid();
        break;
    case shape_type_free_bezier: made = std::make_unique<bezier_shape>(); break;
    default: return nullptr;
    }
    made->type = type;
    return made;
}

} // namespace vesk::gl::splines
