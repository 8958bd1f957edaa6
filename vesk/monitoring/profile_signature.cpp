#include "vesk/monitoring/profile_signature.h"

namespace vesk::monitoring {

uint32_t profile_signature(std::string_view path)
{
    uint32_t hash = 0;
    for (char byte : path) {
        // Bytes above 0x7F add as negative values: the signatures must match those of servers built where
        // char is signed.
        hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

std::string section_path(std::string_view parent_path, std::string_view name)
{
    if (parent_path.empty())
        return std::string(name);
    size_t end = parent_path.size();
    while (end > 0 && (parent_path[end - 1] == '/' || parent_path[end - 1] == '\\'))
        --end;
    std::string path;
    path.reserve(end + 1 + name.size());
    path.append(parent_path.substr(0, end));
    path.push_back('\\');
    path.append(name);
    return path;
}

} // namespace vesk::monitoring
