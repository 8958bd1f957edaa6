// Feeds arbitrary bytes to the readers of the media records: the media record, the media system
// preferences, the conversion parameters and the watch-folder settings. None may crash, hang or allocate
// beyond the input. A refused text must leave the record as it was (and the stream failed, so no caller can
// loop on it); an absent element must leave the stream where it was; an accepted record must write a text
// that reads back to the same record.
#include "fuzz/fuzz_support.h"
#include "vesk/media/conversion_params.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system_preferences.h"
#include "vesk/media/watch_folder_parameters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// A record that differs from the defaults, so "unchanged" is not the same as "reset".
template <class Record>
Record start_value();

template <>
vesk::media::media start_value<vesk::media::media>()
{
    vesk::media::media m;
    m.set_name("start.mov");
    m.set_size(7);
    return m;
}

template <>
vesk::media::conversion_params start_value<vesk::media::conversion_params>()
{
    vesk::media::conversion_params p;
    p.ub_frame_idx = 77;
    p.vep.codec = 10;
    return p;
}

template <>
vesk::media::watch_folder_parameters start_value<vesk::media::watch_folder_parameters>()
{
    vesk::media::watch_folder_parameters p;
    p.directory_selected = true;
    p.watch_directory = "/start";
    return p;
}

template <>
vesk::media::media_system_preferences start_value<vesk::media::media_system_preferences>()
{
    vesk::media::media_system_preferences p;
    p.monitored_directory = {3};
    p.ip_addr_ex = {"peer"};
    p.split_obj_id = 5;
    return p;
}

template <class Record>
void check_reader(const std::string& text)
{
    std::istringstream in(text);
    const Record before = start_value<Record>();
    Record record = before;
    const std::istream::pos_type start = in.tellg();
    if (!record.read_xml(in)) {
        if (!(record == before))
            std::abort();
        // Absent: the stream is back where it was; otherwise refused: the stream is failed.
        if (in.good() && in.tellg() != start)
            std::abort();
        return;
    }
    // What was accepted writes and reads back the same (read into a copy of itself, so the members that
    // are not written keep their values).
    Record again = record;
    std::istringstream written(record.to_xml());
    if (!again.read_xml(written) || !(again == record))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_media_record");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_reader<vesk::media::media>(text);
    check_reader<vesk::media::media_system_preferences>(text);
    check_reader<vesk::media::conversion_params>(text);
    check_reader<vesk::media::watch_folder_parameters>(text);
    (void)vesk::media::media::get_file_type(text);
    return 0;
}
