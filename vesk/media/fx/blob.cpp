#include "vesk/media/fx/blob.h"

namespace vesk::media::fx {

bool remove_blob(blob_list& blobs, size_t index)
{
    if (index >= blobs.size())
        return false;
    blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace vesk::media::fx
