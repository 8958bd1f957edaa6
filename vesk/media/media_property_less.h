#pragma once

#include "vesk/media/media_record.h"

namespace vesk::media {

// Sort predicate of media by one property: medias lacking the property come last in both directions.
struct media_property_less {
    int property_id = 0;
    bool ascending = true;

    bool operator()(const media& a, const media& b) const
    {
        if (!a.has_property(property_id))
            return false;
        if (!b.has_property(property_id))
            return true;
        return ascending ? a.less(b, property_id) : b.less(a, property_id);
    }
};

} // namespace vesk::media
