#include "vesk/system/zip_archive.h"

#include "vesk/core/log_stream.h"
#include "vesk/system/compression.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vesk::system::zlib_utils {

namespace zip_archive_detail {

constexpr uint32_t local_header_signature = 0x04034b50;
constexpr uint32_t directory_signature = 0x02014b50;
constexpr uint32_t end_signature = 0x06054b50;
constexpr uint16_t version = 20;
constexpr uint16_t utf8_names = 1u << 11;  // general purpose flag: the name is UTF-8
constexpr uint64_t limit_32 = 0xFFFFFFFEu; // 0xFFFFFFFF itself announces ZIP64 records
constexpr uint64_t max_entries = 0xFFFE;
constexpr size_t chunk = 16384;

void put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

bool write_bytes(std::ostream& out, const std::string& bytes)
{
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

uint16_t name_flags(const std::string& name)
{
    for (const unsigned char c : name) {
        if (c >= 0x80)
            return utf8_names;
    }
    return 0;
}

// MS-DOS time and date of a local time; times before 1980 (which the format cannot hold) become
// 1980-01-01 00:00.
uint16_t dos_time(const timing::date_time& t)
{
    if (t.year < 1980)
        return 0;
    return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

uint16_t dos_date(const timing::date_time& t)
{
    if (t.year < 1980)
        return static_cast<uint16_t>((0 << 9) | (1 << 5) | 1);
    if (t.year > 2107)
        return static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
}

std::string local_header(const zip_entry& entry)
{
    std::string h;
    put32(h, local_header_signature);
    put16(h, version);
    put16(h, name_flags(entry.name));
    put16(h, static_cast<uint16_t>(entry.method));
    put16(h, dos_time(entry.modified));
    put16(h, dos_date(entry.modified));
    put32(h, entry.crc32);
    put32(h, entry.compressed_size);
    put32(h, entry.uncompressed_size);
    put16(h, static_cast<uint16_t>(entry.name.size()));
    put16(h, 0);
    return h;
}

void report(const std::string& archive, const std::string& what)
{
    log_error << log_module("system.zip") << "Export to " << archive << " failed: " << what << log_end();
}

// Splits a path at '/' (a stored '\' counts as '/'), dropping empty and "." components.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '/';
        if (c == '/' || c == '\\') {
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

bool is_absolute(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// The folder that holds every path (as components), for archives made without a root folder.
std::vector<std::string> common_folder(const std::set<std::string>& paths)
{
    std::vector<std::string> common;
    bool first = true;
    for (const auto& path : paths) {
        std::vector<std::string> folder = components(path);
        if (!folder.empty())
            folder.pop_back();
        if (first) {
            common = folder;
            first = false;
            continue;
        }
        size_t same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same])
            ++same;
        common.resize(same);
    }
    return common;
}

// The entry name of a path inside the root: relative, "/"-separated, never with "..". Empty (with
// the reason) when the path lies outside the root or cannot be named safely.
std::string entry_name(const std::string& path, bool path_absolute, const std::vector<std::string>& root,
                       bool root_absolute, std::string& reason)
{
    const std::vector<std::string> parts = components(path);
    for (const auto& part : parts) {
        if (part == "..") {
            reason = path + " contains \"..\"; give the files by their path inside the exported folder";
            return {};
        }
    }
    if (path_absolute != root_absolute || parts.size() <= root.size() ||
        !std::equal(root.begin(), root.end(), parts.begin())) {
        reason = path + " is not inside the exported folder";
        return {};
    }
    std::string name;
    for (size_t i = root.size(); i < parts.size(); ++i) {
        if (!name.empty())
            name += '/';
        name += parts[i];
    }
    if (name.size() > 0xFFFF) {
        reason = path + " has a name too long for a ZIP entry";
        return {};
    }
    return name;
}

// A temporary file beside the target, created new (mode 0666 less the umask, as the archive's).
std::string create_temporary(const std::string& target)
{
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            target + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
        const int handle = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            ::close(handle);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool sync_path(const std::string& path, bool folder)
{
    const int handle = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool ok = ::fsync(handle) == 0;
    ::close(handle);
    return ok;
}

std::string parent_folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

file_identity identity_of(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, true};
}

bool same_file(const file_identity& a, const file_identity& b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

} // namespace zip_archive_detail

namespace zad = zip_archive_detail;

int32_t zip_method_deflate()
{
    return Z_DEFLATED;
}

bool write_zip_entry(zip_entry& entry, std::ostream& out)
{
    std::ifstream input(entry.path, std::ios::binary);
    struct stat info {};
    if (!input.is_open() || ::stat(entry.path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error_number = errno;
        log_error << log_module("system.zip") << "Cannot read " << entry.path << " for the archive ("
                  << (input.is_open() ? "it is a folder" : std::strerror(error_number))
                  << "). Check that the file exists and can be read, then export again." << log_end();
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > zad::limit_32) {
        log_error << log_module("system.zip") << entry.path << " is larger than 4 GiB, which a ZIP archive without "
                  << "ZIP64 records cannot hold. Leave it out of the export or copy it separately." << log_end();
        return false;
    }
    const std::streamoff start = out.tellp();
    if (start < 0 || static_cast<uint64_t>(start) > zad::limit_32) {
        log_error << log_module("system.zip") << "The archive passes 4 GiB before " << entry.path
                  << ", which a ZIP archive without ZIP64 records cannot hold. Export fewer files." << log_end();
        return false;
    }
    entry.local_header_offset = static_cast<uint32_t>(start);
    entry.modified = timing::date_time::from_file_time(static_cast<int64_t>(info.st_mtim.tv_sec),
                                                       static_cast<int32_t>(info.st_mtim.tv_nsec / 1000000));
    entry.crc32 = 0;
    entry.compressed_size = entry.uncompressed_size = 0;

    // The header goes first with the sizes unknown; the data is streamed after it in chunks and the
    // header is rewritten once the sizes and CRC are known, so only one chunk is held in memory.
    if (!zad::write_bytes(out, zad::local_header(entry)) || !zad::write_bytes(out, entry.name))
        return false;
    uint64_t written = 0;
    const auto sink = [&out, &written](const unsigned char* bytes, size_t count) {
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        written += count;
        return out.good();
    };
    detail::stream_summary summary;
    if (entry.method == 0) {
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[zad::chunk]);
        uLong crc = crc32(0L, Z_NULL, 0);
        while (input.good()) {
            input.read(reinterpret_cast<char*>(bytes.get()), zad::chunk);
            const auto got = static_cast<size_t>(input.gcount());
            crc = crc32(crc, bytes.get(), static_cast<uInt>(got));
            summary.input_bytes += got;
            if (got != 0 && !sink(bytes.get(), got))
                break;
        }
        summary.crc = static_cast<uint32_t>(crc);
        if (input.bad() || !out.good()) {
            log_error << log_module("system.zip") << "Copying " << entry.path << " into the archive failed."
                      << log_end();
            return false;
        }
    } else {
        const int result =
            detail::deflate_stream(input, sink, Z_DEFAULT_COMPRESSION, true, zad::chunk, nullptr, &summary);
        if (result != Z_OK) {
            log_error << log_module("system.zip") << "Compressing " << entry.path << " into the archive failed (zlib "
                      << result << ")." << log_end();
            return false;
        }
    }
    if (summary.input_bytes > zad::limit_32 || written > zad::limit_32) {
        log_error << log_module("system.zip") << entry.path << " grew past 4 GiB while it was archived; a ZIP "
                  << "archive without ZIP64 records cannot hold it." << log_end();
        return false;
    }
    entry.crc32 = summary.crc;
    entry.uncompressed_size = static_cast<uint32_t>(summary.input_bytes);
    entry.compressed_size = static_cast<uint32_t>(written);
    const std::streamoff end = out.tellp();
    out.seekp(start);
    zad::write_bytes(out, zad::local_header(entry));
    out.seekp(end);
    return out.good();
}

bool write_zip_directory_entry(const zip_entry& entry, std::ostream& out)
{
    std::string r;
    zad::put32(r, zad::directory_signature);
    zad::put16(r, zad::version);
    zad::put16(r, zad::version);
    zad::put16(r, zad::name_flags(entry.name));
    zad::put16(r, static_cast<uint16_t>(entry.method));
    zad::put16(r, zad::dos_time(entry.modified));
    zad::put16(r, zad::dos_date(entry.modified));
    zad::put32(r, entry.crc32);
    zad::put32(r, entry.compressed_size);
    zad::put32(r, entry.uncompressed_size);
    zad::put16(r, static_cast<uint16_t>(entry.name.size()));
    zad::put16(r, 0); // extra field length
    zad::put16(r, 0); // comment length
    zad::put16(r, 0); // disk number start
    zad::put16(r, 0); // internal attributes
    zad::put32(r, 0); // external attributes
    zad::put32(r, entry.local_header_offset);
    r += entry.name;
    return zad::write_bytes(out, r);
}

bool write_zip_archive(int32_t method, const std::string& archive_path, const std::vector<std::string>& paths,
                       const std::string& root_folder)
{
    if (method != 0 && method != Z_DEFLATED) {
        zad::report(archive_path, "compression method " + std::to_string(method) + " is not supported (0 or 8)");
        return false;
    }
    if (archive_path.empty()) {
        zad::report(archive_path, "no archive path was given");
        return false;
    }
    const std::set<std::string> ordered(paths.begin(), paths.end());
    const bool root_given = !root_folder.empty();
    const std::vector<std::string> root = root_given ? zad::components(root_folder) : zad::common_folder(ordered);
    const bool root_absolute =
        root_given ? zad::is_absolute(root_folder) : (!ordered.empty() && zad::is_absolute(*ordered.begin()));

    std::vector<zip_entry> entries;
    std::set<std::string> names;
    for (const auto& path : ordered) {
        std::string reason;
        std::string name = zad::entry_name(path, zad::is_absolute(path), root, root_absolute, reason);
        if (name.empty()) {
            zad::report(archive_path, reason + ".");
            return false;
        }
        if (!names.insert(name).second)
            continue; // the same file written two ways ("a//b", "./a/b")
        zip_entry entry;
        entry.name = std::move(name);
        entry.path = path;
        entry.method = method;
        entries.push_back(std::move(entry));
    }
    if (entries.size() > zad::max_entries) {
        zad::report(archive_path, std::to_string(entries.size()) +
                                      " files are more than a ZIP archive without ZIP64 records holds (65534); "
                                      "export fewer files.");
        return false;
    }

    const std::string temporary = zad::create_temporary(archive_path);
    if (temporary.empty()) {
        zad::report(archive_path, std::string("cannot create a file in its folder (") + std::strerror(errno) +
                                      "). Check that the folder exists and can be written.");
        return false;
    }
    const auto fail = [&](const std::string& what) {
        if (!what.empty())
            zad::report(archive_path, what);
        ::unlink(temporary.c_str());
        return false;
    };

    // Neither the archive being replaced nor the one being written goes into itself.
    const zad::file_identity old_archive = zad::identity_of(archive_path);
    const zad::file_identity new_archive = zad::identity_of(temporary);

    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return fail("cannot write " + temporary + ".");
    std::vector<zip_entry> written;
    for (auto& entry : entries) {
        const zad::file_identity identity = zad::identity_of(entry.path);
        if (zad::same_file(identity, old_archive) || zad::same_file(identity, new_archive))
            continue;
        if (!write_zip_entry(entry, out))
            return fail(out.good() ? entry.path + " could not be archived (see the previous message)."
                                   : "writing " + temporary + " failed. Check the free space of the disk.");
        written.push_back(entry);
    }
    const std::streamoff directory_start = out.tellp();
    for (const auto& entry : written) {
        if (!write_zip_directory_entry(entry, out))
            return fail("writing " + temporary + " failed. Check the free space of the disk.");
    }
    const std::streamoff directory_end = out.tellp();
    if (directory_start < 0 || directory_end < 0 || static_cast<uint64_t>(directory_end) > zad::limit_32)
        return fail("the archive passes 4 GiB, which a ZIP archive without ZIP64 records cannot hold. "
                    "Export fewer files.");
    std::string end;
    zad::put32(end, zad::end_signature);
    zad::put16(end, 0);
    zad::put16(end, 0);
    zad::put16(end, static_cast<uint16_t>(written.size()));
    zad::put16(end, static_cast<uint16_t>(written.size()));
    zad::put32(end, static_cast<uint32_t>(directory_end - directory_start));
    zad::put32(end, static_cast<uint32_t>(directory_start));
    zad::put16(end, 0);
    zad::write_bytes(out, end);
    out.close();
    if (out.fail())
        return fail("writing " + temporary + " failed. Check the free space of the disk.");

    if (!zad::sync_path(temporary, false))
        return fail("flushing " + temporary + " to the disk failed.");
    if (::rename(temporary.c_str(), archive_path.c_str()) != 0)
        return fail(std::string("cannot replace it (") + std::strerror(errno) +
                    "). Check the permissions of its folder.");
    zad::sync_path(zad::parent_folder(archive_path), true);
    return true;
}

} // namespace vesk::system::zlib_utils
