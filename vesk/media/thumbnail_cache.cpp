#include "vesk/media/thumbnail_cache.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_xml.h"

#include <istream>
#include <sstream>

namespace vesk::media {

namespace thumbnail_cache_detail {

void append_date(std::string& out, const timing::date_time& date)
{
    const int16_t fields[8] = {date.year, date.month,  date.day_of_week, date.day,
                               date.hour, date.minute, date.second,      date.millisecond};
    for (int i = 0; i < 8; ++i) {
        if (i > 0)
            out += ' ';
        // The fields are 16-bit values written unsigned, as the file has always held them.
        out += std::to_string(static_cast<uint16_t>(fields[i]));
    }
}

// The bytes left between the current position and the end; 0 when the stream cannot tell.
uint64_t remaining_bytes(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return 0;
    in.seekg(0, std::ios_base::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || end < here)
        return 0;
    return static_cast<uint64_t>(end - here);
}

bool read_date(std::istream& in, timing::date_time& out)
{
    // Eight unsigned 16-bit numbers.
    uint32_t fields[8] = {};
    for (uint32_t& field : fields)
        if (!(in >> field) || field > 0xFFFFu)
            return false;
    timing::date_time date;
    date.year = static_cast<int16_t>(fields[0]);
    date.month = static_cast<int16_t>(fields[1]);
    date.day_of_week = static_cast<int16_t>(fields[2]);
    date.day = static_cast<int16_t>(fields[3]);
    date.hour = static_cast<int16_t>(fields[4]);
    date.minute = static_cast<int16_t>(fields[5]);
    date.second = static_cast<int16_t>(fields[6]);
    date.millisecond = static_cast<int16_t>(fields[7]);
    out = date;
    return true;
}

// Reads one record after its "<thumbnail>"; problem says what was wrong when it answers false.
bool read_record(std::istream& in, thumbnail_record& record, std::string& problem)
{
    std::string token;
    for (;;) {
        if (!(in >> token)) {
            problem = "a record is cut off before </thumbnail>";
            return false;
        }
        if (token == "</thumbnail>")
            return true;
        if (token == "<name>") {
            std::string name;
            if (!media_xml::read_text_block(in, "</name>", name)) {
                problem = "a <name> is not closed by a line </name>";
                return false;
            }
            record.name = std::move(name);
        } else if (token == "<pic>") {
            int64_t width = 0;
            int64_t height = 0;
            int64_t maximum = 0;
            if (!(in >> width >> height >> maximum)) {
                problem = "a <pic> does not start with its width, height and maximum value";
                return false;
            }
            if (width < 0 || height < 0 || width > thumbnail_cache::max_side || height > thumbnail_cache::max_side) {
                problem = "a thumbnail claims " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels (at most " + std::to_string(thumbnail_cache::max_side) + " a side)";
                return false;
            }
            in.get(); // the line break after the maximum value
            thumbnail picture;
            if (width > 0 && height > 0) {
                const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3u;
                if (bytes > remaining_bytes(in)) {
                    problem = "a thumbnail of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels is larger than the rest of the file";
                    return false;
                }
                if (!picture.resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
                    problem = "there is not enough memory for a thumbnail";
                    return false;
                }
                if (!in.read(reinterpret_cast<char*>(picture.data()), static_cast<std::streamsize>(bytes))) {
                    problem = "a thumbnail's pixels are cut off";
                    return false;
                }
            }
            if (!media_xml::read_close_tag(in, "pic", token)) {
                problem = "expected </pic> after the pixels, found \"" + media_xml::excerpt(token) + "\"";
                return false;
            }
            record.picture = std::move(picture);
        } else if (token == "<creation_date>" || token == "<date_modified>") {
            const bool creation = token == "<creation_date>";
            timing::date_time& date = creation ? record.creation_date : record.modification_date;
            if (!read_date(in, date)) {
                problem = std::string("a <") + (creation ? "creation_date" : "date_modified") +
                          "> does not hold eight numbers";
                return false;
            }
            if (!media_xml::read_close_tag(in, creation ? "creation_date" : "date_modified", token)) {
                problem = "a date is not closed by its closing tag (found \"" + media_xml::excerpt(token) + "\")";
                return false;
            }
        }
        // Anything else is skipped, so newer fields read in this code.
    }
}

} // namespace thumbnail_cache_detail

void thumbnail_cache::append_record(std::string& out, const std::string& name, const thumbnail& picture,
                                    const timing::date_time& creation_date, const timing::date_time& modification_date)
{
    out += "<thumbnail>\n<name>\n";
    string_utils::append_xml_escaped(out, name);
    out += "\n</name>\n<pic>\n";
    out += std::to_string(picture.width());
    out += ' ';
    out += std::to_string(picture.height());
    out += "\n255\n";
    out.append(reinterpret_cast<const char*>(picture.data()), picture.size());
    out += "\n</pic>\n<creation_date>\n";
    thumbnail_cache_detail::append_date(out, creation_date);
    out += "\n</creation_date>\n<date_modified>\n";
    thumbnail_cache_detail::append_date(out, modification_date);
    out += "\n</date_modified>\n\n</thumbnail>\n";
}

bool thumbnail_cache::read(std::istream& in, const std::function<void(thumbnail_record&)>& on_record)
{
    std::string token;
    while (in >> token) {
        if (token != "<thumbnail>")
            continue;
        thumbnail_record record;
        std::string problem;
        if (!thumbnail_cache_detail::read_record(in, record, problem)) {
            log_error << log_module("media") << "The thumbnail cache is damaged: " << problem
                      << ". The thumbnails read before it are kept; the others are made again at the next "
                         "library refresh."
                      << log_end();
            return false;
        }
        if (on_record)
            on_record(record);
    }
    return true;
}

} // namespace vesk::media
