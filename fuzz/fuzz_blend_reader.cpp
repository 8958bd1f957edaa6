// Feeds arbitrary bytes to the .blend reader and turns every mesh it finds into a model. It may neither
// crash, hang nor keep more block data than the input holds, and a model never has more faces than its mesh
// has polygons.
#include "fuzz/fuzz_support.h"
#include "vesk/sg/blend_file.h"
#include "vesk/sg/blend_models.h"
#include "vesk/sg/mesh.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_blend_reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    const vesk::sg::blend_file file("input.blend", bytes);
    size_t kept = 0;
    for (const auto& [address, block] : file.blocks)
        kept += block->data.size();
    if (kept > size)
        std::abort();
    for (const auto& object : file.objects) {
        if (object->type != vesk::sg::blender_object::mesh)
            continue;
        const auto& mesh = static_cast<const vesk::sg::blender_mesh&>(*object);
        const auto model = vesk::sg::model_serializers::make_blend_model(mesh, "input.blend|");
        if (static_cast<size_t>(model->get_face_count()) > mesh.polygons.size())
            std::abort();
    }
    return 0;
}
