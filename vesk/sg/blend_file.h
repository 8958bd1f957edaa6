#pragma once

// blend_file: reads a ".blend" scene file into plain records: its objects (empties, meshes with their
// geometry, cameras with their lens), their names, parents, transforms and visibility, and its collections.
// No structure layout is assumed: every field is found by name through the structure catalogue ("DNA")
// that each file carries, so files of different Blender versions are read by the same code.
//
// File layout as read here (little-endian):
//   header, 12 bytes ... "BLENDER", '-' (8-byte pointers) or '_' (4-byte), 'v' (little-endian) or 'V'
//                        (big-endian: refused), three version digits
//   blocks ............. code (4 bytes), size (uint32), old address (pointer size), structure index
//                        (int32), count (uint32), then `size` bytes of data; "ENDB" ends the file
//   "DNA1" block ....... "SDNA", "NAME" + count + zero-ended names, align 4, "TYPE" + count + names,
//                        align 4, "TLEN" + one uint16 per type, align 4, "STRC" + count + per structure
//                        (type, field count, per field (type, name))
//
// Limits (a damaged file never costs more than its own size, and never throws):
//   - the file is read once into memory; a block's data is bounded by the bytes left in the file (a block
//     cut short keeps what is there and ends the walk);
//   - catalogue counts and indices are checked against the bytes and lists they refer to; a field name
//     whose dimension is not a decimal integer refuses the file;
//   - a field is read only when its bytes lie inside the block, an element field only when the element's
//     stride covers it;
//   - collection lists stop at a missing block and never visit an element twice;
//   - a big-endian file is refused with one log line.
// Blender 3.x keeps vertex normals out of the file (MVert is 16 bytes): such meshes have no normals here.
// Texture coordinates come from the mesh's "*mloopuv" array, or, in files whose Mesh has no such field,
// from the first UV layer of its loop data.
//
// Threads: none of its own; a blend_file is built and read by one thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

struct blend_block {
    std::string code; // exactly 4 bytes, trailing zero bytes included ("OB\0\0")
    uint64_t old_address = 0;
    uint32_t size = 0; // as stored; data may hold fewer bytes when the file was cut short
    int32_t structure_index = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;
};

struct DNA_type {
    std::string name;
    uint32_t length = 0;
};

struct DNA_field {
    std::shared_ptr<DNA_type> type;
    std::string name; // as in the catalogue: "*parent", "loc[3]", "mat[4][4]"
    int32_t pointer_size = 8;
    int64_t count = 1; // array_count, checked when the catalogue is read

    // 1 without '['; else the product of the bracketed dimensions. -1 when one is not a decimal integer
    // or the product is beyond any file.
    static int64_t array_count(const std::string& name);
    bool is_pointer() const { return !name.empty() && (name[0] == '*' || name[0] == '('); }
    int64_t size() const { return count * (is_pointer() ? pointer_size : static_cast<int64_t>(type->length)); }
};

struct DNA_struct {
    std::shared_ptr<DNA_type> type;
    std::vector<DNA_field> fields;

    // Byte offset of the field named exactly so; -1 when the structure has none.
    int64_t field_offset(const std::string& name) const;
};

struct DNA_catalog {
    std::vector<std::shared_ptr<DNA_type>> types;
    std::vector<std::unique_ptr<DNA_struct>> structures;
};

class blender_object {
public:
    enum kind : int32_t { empty = 0, mesh = 1, camera = 2 };
    virtual ~blender_object() = default;

    std::string name;
    std::string parent_name;
    double loc[3] = {0, 0, 0};
    double dloc[3] = {0, 0, 0};
    double size[3] = {0, 0, 0};
    double rot[3] = {0, 0, 0};  // degrees
    double drot[3] = {0, 0, 0}; // radians, as stored
    double quat[4] = {0, 0, 0, 0};
    bool visible = false;
    int32_t type = empty;
};

class blender_mesh : public blender_object {
public:
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<double, 3>> normals;   // one per vertex, when the file stores them
    std::vector<std::array<double, 3>> uvs;       // one per loop: (u, v, 0)
    std::vector<std::array<int32_t, 2>> loops;    // vertex index, edge index
    std::vector<std::array<int32_t, 2>> polygons; // first loop, loop count
    std::string mesh_name;
};

class blender_camera : public blender_object {
public:
    double fov_x = 0; // degrees
    double fov_y = 0;
    double shift_x = 0;
    double shift_y = 0;
};

struct blender_collection {
    std::vector<std::string> child_names;
    std::vector<std::string> object_names;
    std::string name;
};

class blend_file {
public:
    // Reads the whole file; a file that cannot be read leaves the lists empty, with one log line saying why.
    explicit blend_file(const std::string& path);
    // Reads from bytes already in memory (the fuzzer's and the tests' entry); `name` stands for the path.
    blend_file(const std::string& name, const std::vector<uint8_t>& bytes);
    blend_file(const blend_file&) = delete;
    blend_file& operator=(const blend_file&) = delete;

    std::string file_name;
    int32_t pointer_size = 8;
    bool big_endian = false;
    std::string version;
    std::map<uint64_t, std::unique_ptr<blend_block>> blocks;
    std::vector<std::unique_ptr<blender_object>> objects;
    std::vector<std::unique_ptr<blender_collection>> collections;
    DNA_catalog catalog;

    // Empty when the file was read; else why it was refused (also logged).
    const std::string& error() const { return error_; }

private:
    void read(const std::vector<uint8_t>& bytes);
    bool read_header(const std::vector<uint8_t>& bytes);
    bool read_catalog(const std::vector<uint8_t>& bytes, size_t position);
    void make_objects(const std::vector<const blend_block*>& object_blocks);
    void refuse(const std::string& why);

    std::string error_;
};

} // namespace vesk::sg
