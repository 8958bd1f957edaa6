#include "vesk/sg/blend_file.h"

#include "vesk/core/log_stream.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace vesk::sg {

namespace {

constexpr size_t header_size = 12;
// Blender's loop UV layer type in CustomData.
constexpr int32_t loop_uv_layer_type = 16;
// Beyond this, a dimension product names no structure a file could hold.
constexpr int64_t max_array_count = int64_t{1} << 32;

uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A cursor over the file's bytes that never reads past them: every read says whether it could.
struct cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    size_t left() const { return at < bytes.size() ? bytes.size() - at : 0; }
    bool skip(size_t n)
    {
        if (n > left())
            return false;
        at += n;
        return true;
    }
    bool word(uint32_t& value)
    {
        if (left() < 4)
            return false;
        value = u32(&bytes[at]);
        at += 4;
        return true;
    }
    bool half(uint16_t& value)
    {
        if (left() < 2)
            return false;
        value = u16(&bytes[at]);
        at += 2;
        return true;
    }
    bool text(std::string& value)
    {
        const auto* begin = bytes.data() + at;
        const auto* end = static_cast<const uint8_t*>(std::memchr(begin, 0, left()));
        if (end == nullptr)
            return false;
        value.assign(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
        at += value.size() + 1;
        return true;
    }
    void align_to_4() { at = std::min(bytes.size(), (at + 3) & ~size_t{3}); }
};

// Reads fields of one structure from a byte range, by name, each only when its bytes are inside the range.
class field_reader {
public:
    field_reader(const blend_file& file, const blend_block& block) : file_(file), block_(&block)
    {
        const auto& structures = file.catalog.structures;
        if (block.structure_index >= 0 && static_cast<size_t>(block.structure_index) < structures.size())
            structure_ = structures[static_cast<size_t>(block.structure_index)].get();
    }

    bool has_structure() const { return structure_ != nullptr; }
    const DNA_struct* structure() const { return structure_; }

    // Offset of the named field when `width` bytes from there lie inside the block; -1 otherwise.
    int64_t at(const std::string& name, int64_t width) const
    {
        if (structure_ == nullptr)
            return -1;
        const int64_t offset = structure_->field_offset(name);
        if (offset < 0 || offset + width > static_cast<int64_t>(block_->data.size()))
            return -1;
        return offset;
    }

    bool floats(const std::string& name, double* out, int n) const
    {
        const int64_t offset = at(name, 4 * n);
        if (offset < 0)
            return false;
        for (int i = 0; i < n; ++i)
            out[i] = read_float(block_->data.data() + offset + 4 * i);
        return true;
    }
    bool byte(const std::string& name, uint8_t& out) const
    {
        const int64_t offset = at(name, 1);
        if (offset < 0)
            return false;
        out = block_->data[static_cast<size_t>(offset)];
        return true;
    }
    bool integer(const std::string& name, int32_t& out) const
    {
        const int64_t offset = at(name, 4);
        if (offset < 0)
            return false;
        out = static_cast<int32_t>(u32(block_->data.data() + offset));
        return true;
    }
    uint64_t pointer(const std::string& name) const
    {
        const int64_t offset = at(name, file_.pointer_size);
        return offset < 0 ? 0 : pointer_at(block_->data.data() + offset);
    }
    uint64_t pointer_at(const uint8_t* p) const
    {
        uint64_t value = 0;
        for (int i = file_.pointer_size - 1; i >= 0; --i)
            value = value << 8 | p[i];
        return value;
    }
    static double read_float(const uint8_t* p)
    {
        const uint32_t bits = u32(p);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const blend_file& file_;
    const blend_block* block_;
    const DNA_struct* structure_ = nullptr;
};

const blend_block* find_block(const blend_file& file, uint64_t address)
{
    if (address == 0)
        return nullptr;
    const auto it = file.blocks.find(address);
    return it == file.blocks.end() ? nullptr : it->second.get();
}

// The name of an ID block without its two-letter kind code. The catalogue's "ID" structure places it; a
// file without one has it searched for in bytes 32 to 95.
std::string id_name(const blend_file& file, const blend_block& block)
{
    int64_t start = -1;
    for (const auto& structure : file.catalog.structures)
        if (structure->type->name == "ID") {
            const int64_t offset = structure->field_offset("name[66]");
            if (offset >= 0)
                start = offset;
            break;
        }
    const auto& data = block.data;
    if (start < 0) {
        for (size_t i = 32; i < 96 && i < data.size(); ++i)
            if (data[i] != 0) {
                start = static_cast<int64_t>(i);
                break;
            }
        if (start < 0)
            return {};
    }
    std::string name;
    for (size_t i = static_cast<size_t>(start) + 2; i < data.size() && data[i] != 0; ++i)
        name.push_back(static_cast<char>(data[i]));
    return name;
}

// The elements of an array block: the stride is the stored size over the count; an element's field is read
// only when the stride covers it and its bytes are in the block.
struct element_array {
    const blend_block* block = nullptr;
    size_t stride = 0;
    size_t count = 0;

    explicit element_array(const blend_block* b) : block(b)
    {
        if (b == nullptr || b->count == 0)
            return;
        stride = b->size / b->count;
        count = stride == 0 ? 0 : std::min<size_t>(b->count, b->data.size() / stride);
    }
    bool covers(size_t offset, size_t width) const { return offset + width <= stride; }
    const uint8_t* element(size_t i) const { return block->data.data() + i * stride; }
};

void read_object_part(const blend_file& file, const blend_block& block, blender_object& object)
{
    object.name = id_name(file, block);
    const field_reader fields(file, block);
    if (!fields.has_structure()) {
        log_error << log_module("sg") << "Blend file \"" << file.file_name << "\": the object \"" << object.name
                  << "\" names no structure of the file's catalogue; it keeps default placement." << log_end();
        return;
    }
    fields.floats("loc[3]", object.loc, 3);
    fields.floats("dloc[3]", object.dloc, 3);
    fields.floats("size[3]", object.size, 3);
    if (fields.floats("rot[3]", object.rot, 3))
        for (double& angle : object.rot)
            angle = angle * 180.0 / M_PI;
    fields.floats("drot[3]", object.drot, 3);
    fields.floats("quat[4]", object.quat, 4);
    uint8_t restrict_flag = 0;
    fields.byte("restrictflag", restrict_flag);
    object.visible = (restrict_flag & 1) == 0;
    if (const blend_block* parent = find_block(file, fields.pointer("*parent")))
        object.parent_name = id_name(file, *parent);
}

void read_uvs(const blend_block* uv_block, blender_mesh& mesh)
{
    const element_array uvs(uv_block);
    if (!uvs.covers(0, 8))
        return;
    for (size_t i = 0; i < uvs.count; ++i) {
        const uint8_t* e = uvs.element(i);
        mesh.uvs.push_back({field_reader::read_float(e), field_reader::read_float(e + 4), 0.0});
    }
}

// Files whose Mesh has no "*mloopuv" keep UVs only as a loop-data layer: the first layer of the UV type.
const blend_block* loop_uv_layer(const blend_file& file, const blend_block& mesh_block)
{
    const field_reader mesh_fields(file, mesh_block);
    const int64_t ldata = mesh_fields.at("ldata", 0);
    if (ldata < 0)
        return nullptr;
    const DNA_struct* custom_data = nullptr;
    for (const auto& structure : file.catalog.structures)
        if (structure->type->name == "CustomData")
            custom_data = structure.get();
    if (custom_data == nullptr)
        return nullptr;
    const int64_t layers_offset = custom_data->field_offset("*layers");
    if (layers_offset < 0 || ldata + layers_offset + file.pointer_size > static_cast<int64_t>(mesh_block.data.size()))
        return nullptr;
    const blend_block* layers =
        find_block(file, mesh_fields.pointer_at(mesh_block.data.data() + ldata + layers_offset));
    if (layers == nullptr)
        return nullptr;
    const field_reader layer_fields(file, *layers);
    if (!layer_fields.has_structure())
        return nullptr;
    const int64_t type_offset = layer_fields.structure()->field_offset("type");
    const int64_t data_offset = layer_fields.structure()->field_offset("*data");
    const element_array elements(layers);
    if (type_offset < 0 || data_offset < 0 || !elements.covers(static_cast<size_t>(type_offset), 4) ||
        !elements.covers(static_cast<size_t>(data_offset), static_cast<size_t>(file.pointer_size)))
        return nullptr;
    for (size_t i = 0; i < elements.count; ++i) {
        const uint8_t* e = elements.element(i);
        if (static_cast<int32_t>(u32(e + type_offset)) == loop_uv_layer_type)
            return find_block(file, layer_fields.pointer_at(e + data_offset));
    }
    return nullptr;
}

std::unique_ptr<blender_object> make_mesh(const blend_file& file, const blend_block& object_block,
                                          const blend_block& mesh_block)
{
    auto mesh = std::make_unique<blender_mesh>();
    read_object_part(file, object_block, *mesh);
    mesh->type = blender_object::mesh;
    mesh->mesh_name = id_name(file, mesh_block);
    const field_reader fields(file, mesh_block);
    if (!fields.has_structure())
        return mesh;
    const element_array vertices(find_block(file, fields.pointer("*mvert")));
    const bool with_positions = vertices.covers(0, 12);
    const bool with_normals = vertices.covers(12, 6);
    for (size_t i = 0; with_positions && i < vertices.count; ++i) {
        const uint8_t* e = vertices.element(i);
        mesh->vertices.push_back(
            {field_reader::read_float(e), field_reader::read_float(e + 4), field_reader::read_float(e + 8)});
        if (with_normals)
            mesh->normals.push_back({static_cast<int16_t>(u16(e + 12)) / 32767.0,
                                     static_cast<int16_t>(u16(e + 14)) / 32767.0,
                                     static_cast<int16_t>(u16(e + 16)) / 32767.0});
    }
    const element_array loops(find_block(file, fields.pointer("*mloop")));
    for (size_t i = 0; loops.covers(0, 8) && i < loops.count; ++i) {
        const uint8_t* e = loops.element(i);
        mesh->loops.push_back({static_cast<int32_t>(u32(e)), static_cast<int32_t>(u32(e + 4))});
    }
    const element_array polygons(find_block(file, fields.pointer("*mpoly")));
    for (size_t i = 0; polygons.covers(0, 8) && i < polygons.count; ++i) {
        const uint8_t* e = polygons.element(i);
        mesh->polygons.push_back({static_cast<int32_t>(u32(e)), static_cast<int32_t>(u32(e + 4))});
    }
    if (fields.structure()->field_offset("*mloopuv") >= 0)
        read_uvs(find_block(file, fields.pointer("*mloopuv")), *mesh);
    else
        read_uvs(loop_uv_layer(file, mesh_block), *mesh);
    return mesh;
}

std::unique_ptr<blender_object> make_camera(const blend_file& file, const blend_block& object_block,
                                            const blend_block& camera_block)
{
    auto camera = std::make_unique<blender_camera>();
    read_object_part(file, object_block, *camera);
    camera->type = blender_object::camera;
    const field_reader fields(file, camera_block);
    double sensor_x = 0, sensor_y = 0, lens = 0;
    fields.floats("sensor_x", &sensor_x, 1);
    fields.floats("sensor_y", &sensor_y, 1);
    fields.floats("lens", &lens, 1);
    fields.floats("shiftx", &camera->shift_x, 1);
    fields.floats("shifty", &camera->shift_y, 1);
    // Single precision, as the authoring tool computes it.
    const auto fov = [&](double sensor) {
        const float half = std::atan(static_cast<float>(sensor) / (static_cast<float>(lens) * 2.0f));
        return static_cast<double>(2.0f * half) * 180.0 / M_PI;
    };
    camera->fov_x = fov(sensor_x);
    camera->fov_y = fov(sensor_y);
    return camera;
}

// Walks a list whose first element's address is stored at `list` in the block: each element's `member`
// pointer names an ID block. Stops at a missing block and never visits an element twice.
void walk_list(const blend_file& file, const blend_block& block, const std::string& list, const std::string& member,
               std::vector<std::string>& names)
{
    const field_reader fields(file, block);
    const int64_t offset = fields.at(list, file.pointer_size);
    if (offset < 0)
        return;
    std::set<uint64_t> visited;
    uint64_t address = fields.pointer_at(block.data.data() + offset);
    while (address != 0 && visited.insert(address).second) {
        const blend_block* element = find_block(file, address);
        if (element == nullptr)
            break;
        const field_reader element_fields(file, *element);
        const blend_block* target = find_block(file, element_fields.pointer(member));
        if (target == nullptr)
            break;
        names.push_back(id_name(file, *target));
        address = element_fields.pointer("*next");
    }
}

} // namespace

int64_t DNA_field::array_count(const std::string& name)
{
    int64_t count = 1;
    size_t open = name.find('[');
    if (open == std::string::npos)
        return 1;
    while (open != std::string::npos) {
        const size_t close = name.find(']', open);
        if (close == std::string::npos || close == open + 1)
            return -1;
        int64_t dimension = 0;
        for (size_t i = open + 1; i < close; ++i) {
            const char c = name[i];
            if (c < '0' || c > '9')
                return -1;
            dimension = dimension * 10 + (c - '0');
            if (dimension > max_array_count)
                return -1;
        }
        count *= dimension;
        if (count > max_array_count)
            return -1;
        open = name.find('[', close);
    }
    return count;
}

int64_t DNA_struct::field_offset(const std::string& name) const
{
    int64_t offset = 0;
    for (const DNA_field& field : fields) {
        if (field.name == name)
            return offset;
        offset += field.size();
    }
    return -1;
}

blend_file::blend_file(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        refuse("cannot be opened; check that it exists and can be read");
        return;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    read(bytes);
}

blend_file::blend_file(const std::string& name, const std::vector<uint8_t>& bytes) : file_name(name)
{
    read(bytes);
}

void blend_file::refuse(const std::string& why)
{
    error_ = why;
    blocks.clear();
    objects.clear();
    collections.clear();
    log_error << log_module("sg") << "Blend file \"" << file_name << "\" " << why
              << ". Its objects are not imported; save the scene again from Blender." << log_end();
}

bool blend_file::read_header(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < header_size || std::memcmp(bytes.data(), "BLENDER", 7) != 0) {
        refuse("does not begin with \"BLENDER\" (not a blend file, or a compressed one)");
        return false;
    }
    pointer_size = bytes[7] == '-' ? 8 : 4;
    big_endian = bytes[8] == 'V';
    version.assign(reinterpret_cast<const char*>(bytes.data() + 9), 3);
    if (big_endian) {
        refuse("is big-endian, which is not read");
        return false;
    }
    return true;
}

void blend_file::read(const std::vector<uint8_t>& bytes)
{
    if (!read_header(bytes))
        return;
    cursor at{bytes, header_size};
    std::vector<const blend_block*> object_blocks;
    std::vector<const blend_block*> group_blocks;
    bool catalog_read = false;
    while (at.left() > 0) {
        if (at.left() < static_cast<size_t>(16 + pointer_size))
            break; // a partial block header ends the walk
        auto block = std::make_unique<blend_block>();
        block->code.assign(reinterpret_cast<const char*>(&bytes[at.at]), 4);
        block->size = u32(&bytes[at.at + 4]);
        uint64_t address = 0;
        for (int i = pointer_size - 1; i >= 0; --i)
            address = address << 8 | bytes[at.at + 8 + static_cast<size_t>(i)];
        block->old_address = address;
        block->structure_index = static_cast<int32_t>(u32(&bytes[at.at + 8 + static_cast<size_t>(pointer_size)]));
        block->count = u32(&bytes[at.at + 12 + static_cast<size_t>(pointer_size)]);
        at.skip(static_cast<size_t>(16 + pointer_size));
        if (block->code == "ENDB")
            break;
        const size_t stored_size = block->size;
        const size_t available = std::min<size_t>(stored_size, at.left());
        if (block->code == "DNA1") {
            // Only the first catalogue counts: a second one would shift every structure index.
            if (!catalog_read && !read_catalog(bytes, at.at))
                return;
            catalog_read = true;
        } else if (block->code != "TEST" && block->code != "REND") {
            block->data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at.at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at.at + available));
            // A later block of the same address replaces the earlier one, also in the object and group lists.
            auto& slot = blocks[address];
            if (slot) {
                std::erase(object_blocks, slot.get());
                std::erase(group_blocks, slot.get());
            }
            if (block->code == std::string("OB\0\0", 4))
                object_blocks.push_back(block.get());
            else if (block->code == std::string("GR\0\0", 4))
                group_blocks.push_back(block.get());
            slot = std::move(block);
        }
        at.skip(available);
        if (available < stored_size)
            break; // a block cut short by the end of the file keeps what is there and ends the walk
    }
    if (!catalog_read && !blocks.empty()) {
        refuse("has no structure catalogue (DNA1 block)");
        return;
    }
    make_objects(object_blocks);
    for (const blend_block* group : group_blocks) {
        auto collection = std::make_unique<blender_collection>();
        collection->name = id_name(*this, *group);
        walk_list(*this, *group, "gobject", "*ob", collection->object_names);
        walk_list(*this, *group, "children", "*collection", collection->child_names);
        collections.push_back(std::move(collection));
    }
}

bool blend_file::read_catalog(const std::vector<uint8_t>& bytes, size_t position)
{
    cursor at{bytes, position};
    uint32_t marker = 0, count = 0;
    std::vector<std::string> names;
    // Every count is bounded by the bytes left: a name or type takes at least one byte, a length two, a
    // structure four.
    const auto damaged = [&](const std::string& what) {
        refuse(std::string("has a damaged structure catalogue (") + what + ")");
        return false;
    };
    if (!at.word(marker) || !at.word(marker) || !at.word(count) || count > at.left())
        return damaged("names");
    names.resize(count);
    for (std::string& name : names)
        if (!at.text(name))
            return damaged("names");
    at.align_to_4();
    if (!at.word(marker) || !at.word(count) || count > at.left())
        return damaged("types");
    for (uint32_t i = 0; i < count; ++i) {
        auto type = std::make_shared<DNA_type>();
        if (!at.text(type->name))
            return damaged("types");
        catalog.types.push_back(std::move(type));
    }
    at.align_to_4();
    if (!at.word(marker))
        return damaged("type lengths");
    for (const auto& type : catalog.types) {
        uint16_t length = 0;
        if (!at.half(length))
            return damaged("type lengths");
        type->length = length;
    }
    at.align_to_4();
    if (!at.word(marker) || !at.word(count) || count > at.left() / 4)
        return damaged("structures");
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t type = 0, fields = 0;
        if (!at.half(type) || !at.half(fields) || type >= catalog.types.size() || fields > at.left() / 4)
            return damaged("structures");
        auto structure = std::make_unique<DNA_struct>();
        structure->type = catalog.types[type];
        for (uint16_t f = 0; f < fields; ++f) {
            uint16_t field_type = 0, field_name = 0;
            if (!at.half(field_type) || !at.half(field_name) || field_type >= catalog.types.size() ||
                field_name >= names.size())
                return damaged("fields");
            DNA_field field;
            field.type = catalog.types[field_type];
            field.name = names[field_name];
            field.pointer_size = pointer_size;
            field.count = DNA_field::array_count(field.name);
            if (field.count < 0)
                return damaged("the field \"" + field.name + "\" has a dimension that is not a number");
            structure->fields.push_back(std::move(field));
        }
        catalog.structures.push_back(std::move(structure));
    }
    return true;
}

void blend_file::make_objects(const std::vector<const blend_block*>& object_blocks)
{
    for (const blend_block* block : object_blocks) {
        const field_reader fields(*this, *block);
        const uint64_t data = fields.pointer("*data");
        std::unique_ptr<blender_object> object;
        if (data == 0) {
            object = std::make_unique<blender_object>();
            read_object_part(*this, *block, *object);
        } else if (const blend_block* target = find_block(*this, data)) {
            if (target->code == std::string("ME\0\0", 4))
                object = make_mesh(*this, *block, *target);
            else if (target->code == std::string("CA\0\0", 4))
                object = make_camera(*this, *block, *target);
        }
        if (object)
            objects.push_back(std::move(object));
    }
}

} // namespace vesk::sg
