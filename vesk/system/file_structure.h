#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::system {

// One node of a folder listing: a file, a folder or a network share. Nodes are always held by
// shared ownership; a listing fills the children of a root node that the caller makes.
//
// Times are file times: 100 ns units since 1601-01-01 UTC (the stored form the project files keep),
// so they compare directly whatever the machine's time zone.
// Threads: a node belongs to the thread that lists into it; ids come from one process-wide counter.
class file_structure {
public:
    file_structure() = default;
    // Takes the next value of the process-wide id counter.
    file_structure(std::string name, std::string path, bool is_folder, uint64_t creation_time, uint64_t last_write_time,
                   std::string type, uint64_t size, uint64_t last_access_time);

    // The number of nodes below this one: the sum over the children of (the child's count + 1).
    int count_descendants() const;

    std::vector<std::shared_ptr<file_structure>> children;
    std::string name;      // the entry's own name, extension included
    std::string path;      // a folder or share: its own full path; a file: the folder that holds it
    int32_t id = 0;        // running number of the node's construction
    int32_t is_folder = 0; // 1 for folders and shares
    uint64_t creation_time = 0;
    uint64_t last_write_time = 0;
    uint64_t last_access_time = 0;
    uint64_t size = 0; // bytes; 0 for folders and shares
    std::string type;  // "File folder", "Shared folder", "file" or the type name of a listed file
};

using file_structure_ptr = std::shared_ptr<file_structure>;

} // namespace vesk::system
