#pragma once

// ZIP archives of a project folder (the product's ".zip" export).
//
// Entries are stored (method 0) or deflated (method 8), with the files' modification times, names
// relative to the exported folder with "/" separators. The writer has no ZIP64 records: archives
// with more than 65535 entries or sizes and offsets past 4 GiB are refused. The archive is written to
// a temporary file beside it, flushed to the disk and renamed over the target, so a crash or an
// error never leaves a half-written archive where a good one was.
//
// Threads: any; nothing here keeps state. Nothing throws.

#include "vesk/timing/clock/date_time.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::system::zlib_utils {

// One archived file.
struct zip_entry {
    std::string name;           // the name stored in the archive
    std::string path;           // the file to read
    timing::date_time modified; // local modification time, filled by write_zip_entry
    uint32_t crc32 = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint32_t local_header_offset = 0;
    int32_t method = 0; // 0 stored, 8 deflated
};

// The method the product passes to the archive writer.
int32_t zip_method_deflate(); // 8

// Writes an archive of the files. Entry names are the paths relative to root_folder (when empty: the
// folder that holds all the paths). Refused, with a logged error and the target left as it was: a
// method other than 0 or 8, a file outside the folder or that cannot be read, an archive past the
// ZIP limits, a write failure. Returns true when the complete archive is in place.
bool write_zip_archive(int32_t method, const std::string& archive_path, const std::vector<std::string>& paths,
                       const std::string& root_folder = std::string());

// The two record writers. write_zip_entry reads entry.path and fills the entry's time, CRC, sizes
// and offset; false (logged) when the file cannot be read or passes the ZIP limits.
bool write_zip_entry(zip_entry& entry, std::ostream& out);
bool write_zip_directory_entry(const zip_entry& entry, std::ostream& out);

} // namespace vesk::system::zlib_utils
