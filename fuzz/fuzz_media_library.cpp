// Feeds arbitrary bytes to the media library's reader and to the thumbnail cache reader. A library text that
// is accepted must write back to a text that reads to the same library (written the same again).
#include "fuzz/fuzz_support.h"
#include "vesk/media/media_library.h"
#include "vesk/media/thumbnail_cache.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void exercise_library(const std::string& text)
{
    vesk::media::media_library library;
    library.add_preferred_playlist("Images", [](const vesk::media::media& m) { return m.get_media_type() == 1; });
    library.set_versioning(true, true);
    std::istringstream in(text);
    if (!library.read_xml(in))
        return;
    const std::string written = library.to_xml();
    for (const std::string& name : library.get_media_names()) {
        library.is_current_version(name);
        library.find_media(name, true);
    }
    library.get_playlist_medias("Preferred Media");

    vesk::media::media_library again;
    std::istringstream second(written);
    if (!again.read_xml(second) || again.to_xml() != written)
        std::abort(); // an accepted library must survive its own text
}

void exercise_thumbnail_cache(const std::string& bytes)
{
    std::istringstream in(bytes, std::ios_base::in | std::ios_base::binary);
    size_t records = 0;
    vesk::media::thumbnail_cache::read(in, [&records](vesk::media::thumbnail_record& record) {
        // The reader bounds what the file claims: never larger than a side of 4096.
        if (record.picture.width() > vesk::media::thumbnail_cache::max_side ||
            record.picture.height() > vesk::media::thumbnail_cache::max_side)
            std::abort();
        ++records;
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_media_library");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    exercise_library(text);
    exercise_thumbnail_cache(text);
    return 0;
}
