#include "vesk/video/mp4_probe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace vesk::video {

namespace {

constexpr size_t max_description_bytes = 64 * 1024;
constexpr int max_depth = 16; // containers nest a few levels; a deeper file is hostile

// Random access to the bytes of a file or of a buffer, reads checked against the end.
class atom_source {
public:
    virtual ~atom_source() = default;
    virtual uint64_t size() const = 0;
    virtual bool read(uint64_t offset, void* out, size_t count) const = 0;
};

class buffer_source : public atom_source {
public:
    buffer_source(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, size_t count) const override
    {
        if (offset > size_ || count > size_ - offset)
            return false;
        std::memcpy(out, data_ + offset, count);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class file_source : public atom_source {
public:
    explicit file_source(std::FILE* file) : file_(file)
    {
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            const off_t end = ftello(file_);
            size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
    }
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, size_t count) const override
    {
        if (offset > size_ || count > size_ - offset)
            return false;
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(out, 1, count, file_) == count;
    }

private:
    std::FILE* file_;
    uint64_t size_ = 0;
};

uint32_t be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint64_t be64(const uint8_t* p)
{
    return (uint64_t{be32(p)} << 32) | be32(p + 4);
}

bool readable_type(const char* type)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(type[i]);
        if (!std::isalnum(c) && c != ' ')
            return false;
    }
    return true;
}

bool is_container(const std::string& type)
{
    static const char* const containers[] = {"moov", "trak", "mdia", "minf", "stbl", "dinf", "gmin", "alis"};
    return std::any_of(std::begin(containers), std::end(containers), [&](const char* c) { return type == c; });
}

class walker {
public:
    explicit walker(const atom_source& source) : source_(source) {}

    mp4_atoms run()
    {
        walk(0, source_.size(), 0, "");
        return std::move(result_);
    }

private:
    mp4_track& current()
    {
        if (result_.tracks.empty())
            result_.tracks.emplace_back();
        return result_.tracks.back();
    }

    void walk(uint64_t begin, uint64_t end, int depth, const std::string& parent)
    {
        uint64_t position = begin;
        while (end - position >= 8) {
            uint8_t header[16];
            if (!source_.read(position, header, 8))
                return;
            uint64_t size = be32(header);
            uint64_t header_size = 8;
            if (size == 1) {
                if (end - position < 16 || !source_.read(position + 8, header + 8, 8))
                    return;
                size = be64(header + 8);
                header_size = 16;
            } else if (size == 0) {
                size = end - position; // the atom runs to the end of its parent
            }
            // An atom shorter than its own header, or reaching past its parent, cannot be trusted, nor can
            // anything after it at this level.
            if (size < header_size || size > end - position)
                return;
            const std::string type(reinterpret_cast<const char*>(header) + 4, 4);
            const uint64_t body = position + header_size;
            const uint64_t body_end = position + size;
            if (readable_type(type.c_str())) {
                if (is_container(type)) {
                    if (type == "trak")
                        result_.tracks.emplace_back();
                    if (depth < max_depth)
                        walk(body, body_end, depth + 1, type);
                } else {
                    leaf(type, parent, position, body, body_end);
                }
            }
            position = body_end;
        }
    }

    void leaf(const std::string& type, const std::string& parent, uint64_t atom_begin, uint64_t body, uint64_t end)
    {
        uint8_t fields[32];
        const uint64_t available = end - body;
        if (type == "hdlr") {
            // The media's handler names the track; QuickTime's data handler in "minf" names a reference kind.
            if (parent == "mdia" && available >= 12 && source_.read(body, fields, 12)) {
                const std::string handler(reinterpret_cast<const char*>(fields) + 8, 4);
                if (handler != "alis")
                    current().handler = handler;
            }
        } else if (type == "mdhd") {
            if (available < 4 || !source_.read(body, fields, 4))
                return;
            uint32_t time_scale = 0;
            uint64_t duration = 0;
            if (fields[0] == 1) {
                if (available < 32 || !source_.read(body, fields, 32))
                    return;
                time_scale = be32(fields + 20);
                duration = be64(fields + 24);
            } else {
                if (available < 20 || !source_.read(body, fields, 20))
                    return;
                time_scale = be32(fields + 12);
                duration = be32(fields + 16);
            }
            current().time_scale = time_scale;
            current().duration = duration;
            if (!have_length_ && time_scale > 0) {
                result_.video_length_seconds = static_cast<double>(duration) / time_scale;
                have_length_ = true;
            }
        } else if (type == "stsd") {
            if (available >= 16 && source_.read(body, fields, 16) && current().codec.empty())
                current().codec.assign(reinterpret_cast<const char*>(fields) + 12, 4);
            const uint64_t atom_size = end - atom_begin;
            if (current().description.empty() && atom_size <= max_description_bytes) {
                std::vector<uint8_t> bytes(static_cast<size_t>(atom_size));
                if (source_.read(atom_begin, bytes.data(), bytes.size()))
                    current().description = std::move(bytes);
            }
        } else if (type == "stts") {
            if (available < 8 || !source_.read(body, fields, 8))
                return;
            // The count is bounded by the atom's own size, whatever the field claims.
            const uint64_t count = std::min<uint64_t>(be32(fields + 4), (available - 8) / 8);
            mp4_track& track = current();
            for (uint64_t i = 0; i < count; ++i) {
                if (!source_.read(body + 8 + i * 8, fields, 8))
                    return;
                const uint32_t samples = be32(fields);
                const uint32_t duration = be32(fields + 4);
                if (samples > 1)
                    track.sample_duration = duration;
                track.total_length += uint64_t{samples} * duration;
            }
        }
    }

    const atom_source& source_;
    mp4_atoms result_;
    bool have_length_ = false;
};

} // namespace

mp4_atoms read_mp4_atoms(const uint8_t* data, size_t size)
{
    const buffer_source source(data, data ? size : 0);
    return walker(source).run();
}

std::optional<mp4_atoms> read_mp4_atoms(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    const file_source source(file.get());
    return walker(source).run();
}

std::optional<double> find_mp4_frame_rate(const std::string& path, const std::string& handler, const std::string& codec)
{
    const std::optional<mp4_atoms> atoms = read_mp4_atoms(path);
    if (!atoms)
        return std::nullopt;
    for (const mp4_track& track : atoms->tracks) {
        if (track.handler != handler || track.codec != codec)
            continue;
        if (track.sample_duration == 0 || track.time_scale == 0)
            return std::nullopt;
        return static_cast<double>(static_cast<float>(static_cast<double>(track.time_scale) / track.sample_duration));
    }
    return std::nullopt;
}

std::string sample_description_text(const mp4_atoms& atoms)
{
    for (const mp4_track& track : atoms.tracks) {
        if (track.handler != "vide" || track.description.empty())
            continue;
        std::string text;
        for (size_t i = 0; i < track.description.size(); ++i) {
            if (i)
                text += ';';
            text += std::to_string(track.description[i]);
        }
        return text;
    }
    return {};
}

sample_description parse_sample_description(const std::string& text)
{
    sample_description result;
    // Offsets of the fields after each separator: field n starts at starts[n].
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size() && starts.size() <= 100; ++i)
        if (text[i] == ';')
            starts.push_back(i + 1);

    // A field counts only when it is a decimal number followed by a separator.
    auto field = [&](size_t n) -> long {
        if (n + 1 >= starts.size())
            return -1;
        const size_t begin = starts[n];
        const size_t end = starts[n + 1] - 1;
        if (begin == end || end - begin > 9)
            return -1;
        long value = 0;
        for (size_t i = begin; i < end; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };

    if (starts.size() > 48) {
        const long w1 = field(48), w2 = field(49), h1 = field(50), h2 = field(51);
        if (w1 >= 0 && w2 >= 0 && h1 >= 0 && h2 >= 0) {
            const long width = 256 * w1 + w2;
            const long height = 256 * h1 + h2;
            if (width >= 9 && width <= 65536 && height >= 9 && height <= 65536) {
                result.width = static_cast<uint32_t>(width);
                result.height = static_cast<uint32_t>(height);
            }
        }
    }
    if (starts.size() > 99) {
        // Field 99 is the rest of the text: its leading digits are the depth.
        long depth = 0;
        for (size_t i = starts[99];
             i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && depth < 100000; ++i)
            depth = depth * 10 + (text[i] - '0');
        result.bit_depth = static_cast<int32_t>(depth);
    }
    return result;
}

} // namespace vesk::video
