// Feeds arbitrary bytes to the reader of image-sequence descriptors (<sequence_info> records of ".seq"
// files and import tasks) and, line by line, to the grouping of file names into sequences. Neither may
// crash, hang or allocate beyond the input; a record read whole writes back and reads back the same.
#include "fuzz/fuzz_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/system/file_sequence.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool same_record(const vesk::system::sequence_info& a, const vesk::system::sequence_info& b)
{
    return a.sequence_length_ == b.sequence_length_ && a.sequence_start_ == b.sequence_start_ &&
           a.num_digits_ == b.num_digits_ && a.directory_ == b.directory_ && a.base_name_ == b.base_name_ &&
           a.sequence_name_ == b.sequence_name_ && a.extension_ == b.extension_ && a.valid_ == b.valid_;
}
} // namespace

// Refused inputs are logged, many times a second: the log is stopped, so each line is built and dropped.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_file_sequence");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vesk::system::sequence_info;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::istringstream stream(text);
    sequence_info record;
    const bool read = sequence_info::read_xml(stream, record);
    if (record.is_valid()) {
        // A valid record names every frame; nothing is allocated beyond 20 digits per name.
        const std::string first = record.get_file_name(0);
        const std::string last = record.get_file_name(record.sequence_length_ - 1);
        if (first.empty() || last.empty() || first.size() > text.size() + 32 || last.size() > text.size() + 32)
            std::abort();
    } else if (!record.get_file_name(0).empty()) {
        std::abort();
    }
    if (read) {
        std::stringstream again;
        sequence_info::write_xml(again, record);
        sequence_info reread;
        if (!sequence_info::read_xml(again, reread) || !same_record(record, reread))
            std::abort();
    }

    // Each line is a path; at most a few hundred so one input stays quick.
    std::vector<std::string> paths;
    std::istringstream lines(text);
    std::string line;
    while (paths.size() < 512 && std::getline(lines, line))
        paths.push_back(line);
    const size_t given = paths.size();
    const auto sequences = vesk::system::file_sequence::group_sequences(paths);
    if (paths.size() > given)
        std::abort();
    const std::set<std::string> left(paths.begin(), paths.end());
    for (const auto& sequence : sequences) {
        if (!sequence.is_valid() || sequence.sequence_length_ < 2 || sequence.sequence_length_ > given)
            std::abort();
        for (uint64_t n = 0; n < sequence.sequence_length_; ++n) {
            if (left.count(sequence.get_file_name(n)) != 0)
                std::abort();
        }
    }
    return 0;
}
