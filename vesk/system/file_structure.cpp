#include "vesk/system/file_structure.h"

#include <atomic>

namespace vesk::system {

namespace file_structure_ids {
std::atomic<int32_t> next_id{0};
}

file_structure::file_structure(std::string name_, std::string path_, bool is_folder_, uint64_t creation_time_,
                               uint64_t last_write_time_, std::string type_, uint64_t size_, uint64_t last_access_time_)
    : name(std::move(name_)), path(std::move(path_)), id(file_structure_ids::next_id.fetch_add(1)),
      is_folder(is_folder_ ? 1 : 0), creation_time(creation_time_), last_write_time(last_write_time_),
      last_access_time(last_access_time_), size(size_), type(std::move(type_))
{
}

int file_structure::count_descendants() const
{
    int count = 0;
    for (const auto& child : children) {
        if (child)
            count += child->count_descendants() + 1;
    }
    return count;
}

} // namespace vesk::system
