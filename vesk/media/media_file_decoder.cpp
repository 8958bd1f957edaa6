#include "vesk/media/media_file_decoder.h"

#include "vesk/color/primaries.h"

namespace vesk::media {

std::string pixel_format_name(int32_t id)
{
    switch (id) {
    case 0: return "Auto";
    case 1: return "BGR";
    case 2: return "YV12";
    case 3: return "UYVY";
    case 4: return "YUYV";
    case 5: return "YVYU";
    case 6: return "YUY2";
    case 7: return "YVU9";
    case 8: return "BGRA";
    case 9: return "RGB";
    case 10: return "YA14";
    case 11: return "UYVYT";
    case 12: return "RGBA";
    case 13: return "ARGB";
    case 16: return "YA16";
    case 17: return "UYVA";
    case 30: return "BGRA64";
    case 31: return "ARGB64";
    case 32: return "BGR48";
    case 33: return "P016";
    case 34: return "BGR32";
    case 35: return "RGB32";
    case 36: return "V210";
    case 37: return "RGBA64F";
    case 38: return "RGB48F";
    case 39: return "YA16F";
    default: return "-";
    }
}

bool pixel_format_has_alpha(int32_t id)
{
    switch (id) {
    case 8:
    case 10:
    case 12:
    case 13:
    case 16:
    case 17:
    case 30:
    case 31:
    case 37:
    case 39: return true;
    default: return false;
    }
}

media_file_decoder::media_file_decoder()
    : chromaticities_(color::chromaticities::from_primaries(color::primaries::rec_709))
{
}

media_file_decoder::~media_file_decoder() = default;

namespace {

// One empty map for every decoder without audio routing, made once per process.
const channel_map& empty_channel_map()
{
    static const channel_map empty;
    return empty;
}

} // namespace

channel_map media_file_decoder::get_output_channel_map() const
{
    return empty_channel_map();
}

channel_map media_file_decoder::get_channel_gain_map() const
{
    return empty_channel_map();
}

} // namespace vesk::media
