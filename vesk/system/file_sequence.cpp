#include "vesk/system/file_sequence.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"
#include "vesk/system/system_tools.h"

#include <algorithm>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <set>

namespace vesk::system {

namespace file_sequence_detail {

// The media file types of still images, by extension without regard to case: EXR 13, JPEG 14,
// PNG 15, TGA 16, TIFF 17; 0 for anything else. Only these take part in sequences.
int image_file_type(const std::string& extension)
{
    static const std::map<std::string, int> types = {
        {".exr", 13}, {".jpg", 14}, {".jpeg", 14}, {".png", 15}, {".tga", 16}, {".tif", 17}, {".tiff", 17},
    };
    const auto found = types.find(string_utils::to_lower(extension));
    return found == types.end() ? 0 : found->second;
}

std::string to_slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void report_bad_text(const std::string& what)
{
    log_error << log_module("system.file_sequence") << "Image sequence description: " << what
              << ". The description is damaged; import the image sequence again." << log_end();
}

// A text value just after its opening tag. Written values stand on lines of their own (read whole,
// blanks included, with the shared line reader's line ends); text written "<tag> value </tag>" on one line
// is read up to the closing tag.
std::string read_text_value(std::istream& in, const std::string& close_tag, bool& clean)
{
    while (in.peek() == ' ' || in.peek() == '\t')
        in.get();
    // Carriage returns here are the opening tag's line end (CR LF, or more CRs), or stray ones before a value
    // on the tag's own line; neither belongs to the value.
    while (in.peek() == '\r')
        in.get();
    if (in.peek() == '\n' || in.peek() == std::char_traits<char>::eof()) {
        std::string text = string_utils::read_text_until_tag(in, close_tag);
        if (in.fail()) {
            clean = false;
            in.setstate(std::ios::failbit);
        }
        return text;
    }
    std::string text;
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
        text += static_cast<char>(c);
        if (text.size() >= close_tag.size() &&
            text.compare(text.size() - close_tag.size(), close_tag.size(), close_tag) == 0) {
            text.resize(text.size() - close_tag.size());
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
                text.pop_back();
            return string_utils::xml_unescape(text);
        }
    }
    VESK_ASSERT(false, ("no " + close_tag + " after its value").c_str());
    clean = false;
    in.setstate(std::ios::failbit);
    return string_utils::xml_unescape(text);
}

bool read_number(std::istream& in, uint64_t& field, std::string& token, const char* tag)
{
    uint64_t value = 0;
    if (!(in >> value)) {
        report_bad_text(std::string("the value of <") + tag + "> is not a number");
        return false;
    }
    field = value;
    token.clear();
    in >> token;
    return true;
}

void write_number(std::ostream& out, const char* tag, uint64_t value)
{
    out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}

} // namespace file_sequence_detail

namespace fsq = file_sequence_detail;

// ---------------------------------------------------------------------------------------------------
// sequence_info

bool sequence_info::validate()
{
    valid_ = !directory_.empty() && !base_name_.empty() && !extension_.empty() && sequence_length_ != 0 &&
             sequence_start_ != unset_start && num_digits_ <= max_digits &&
             sequence_length_ - 1 <= unset_start - sequence_start_;
    return valid_;
}

std::string sequence_info::get_frame_name(uint64_t n) const
{
    if (!valid_ || num_digits_ > max_digits || n > unset_start - sequence_start_)
        return {};
    const std::string number = std::to_string(sequence_start_ + n);
    const size_t width = static_cast<size_t>(num_digits_);
    return base_name_ + (number.size() < width ? std::string(width - number.size(), '0') : std::string()) + number +
           extension_;
}

std::string sequence_info::get_file_name(uint64_t n) const
{
    const std::string frame = get_frame_name(n);
    return frame.empty() ? std::string() : make_path(directory_, frame);
}

void sequence_info::write_xml(std::ostream& out, const sequence_info& info)
{
    out << "<sequence_info>\n";
    fsq::write_number(out, "sequence_length_", info.sequence_length_);
    fsq::write_number(out, "sequence_start_", info.sequence_start_);
    fsq::write_number(out, "num_digits_", info.num_digits_);
    out << xml_utils::make_tag_string("directory_", info.directory_);
    out << xml_utils::make_tag_string("base_name_", info.base_name_);
    out << xml_utils::make_tag_string("sequence_name_", info.sequence_name_);
    out << xml_utils::make_tag_string("extension_", info.extension_);
    out << "\n</sequence_info>\n";
}

bool sequence_info::read_xml(std::istream& in, sequence_info& info)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<sequence_info>") {
        in.clear();
        if (start != std::streampos(-1))
            in.seekg(start);
        return false;
    }
    bool clean = true;
    while (!in.fail()) {
        if (!(in >> token))
            break;
        if (token == "</sequence_info>")
            break;
        if (token == "<sequence_length_>") {
            if (!fsq::read_number(in, info.sequence_length_, token, "sequence_length_"))
                clean = false;
            // clang-format off
            else if (!VESK_ASSERT(token == ::std::string( "</sequence_length_>" )))
                clean = false;
            // clang-format on
        } else if (token == "<sequence_start_>") {
            if (!fsq::read_number(in, info.sequence_start_, token, "sequence_start_"))
                clean = false;
            // clang-format off
            else if (!VESK_ASSERT(token == ::std::string( "</sequence_start_>" )))
                clean = false;
            // clang-format on
        } else if (token == "<num_digits_>") {
            if (!fsq::read_number(in, info.num_digits_, token, "num_digits_"))
                clean = false;
            // clang-format off
            else if (!VESK_ASSERT(token == ::std::string( "</num_digits_>" )))
                clean = false;
            // clang-format on
        } else if (token == "<directory_>") {
            // Stored by Windows builds with backslashes; folders are joined with "/" here.
            info.directory_ = fsq::to_slashes(fsq::read_text_value(in, "</directory_>", clean));
        } else if (token == "<base_name_>") {
            info.base_name_ = fsq::read_text_value(in, "</base_name_>", clean);
        } else if (token == "<sequence_name_>") {
            info.sequence_name_ = fsq::read_text_value(in, "</sequence_name_>", clean);
        } else if (token == "<extension_>") {
            info.extension_ = fsq::read_text_value(in, "</extension_>", clean);
        }
    }
    // clang-format off
    if (!VESK_ASSERT(token == ::std::string( "</sequence_info>" )))
        clean = false;
    // clang-format on
    info.validate();
    if (info.num_digits_ > max_digits) {
        fsq::report_bad_text("a frame number of " + std::to_string(info.num_digits_) + " digits");
        clean = false;
    } else if (info.sequence_start_ != unset_start && info.sequence_length_ != 0 &&
               info.sequence_length_ - 1 > unset_start - info.sequence_start_) {
        fsq::report_bad_text("frame numbers past the largest number");
        clean = false;
    } else if (!clean) {
        fsq::report_bad_text("unexpected text in <sequence_info>");
    }
    return clean;
}

// ---------------------------------------------------------------------------------------------------
// file_sequence

namespace file_sequence {

std::string make_sequence_name(const std::string& prefix)
{
    std::string name = prefix;
    if (!name.empty() && (name.back() == '.' || name.back() == '-' || name.back() == '_'))
        name.pop_back();
    return name + ".seq";
}

std::vector<sequence_info> group_sequences(std::vector<std::string>& paths)
{
    std::vector<sequence_info> result;
    if (paths.empty())
        return result;

    std::set<std::string> remaining;
    for (const auto& path : paths)
        remaining.insert(fsq::to_slashes(path));

    // Every image file by extension, in list order among equals. Each keeps its own folder, so files
    // of two folders never make one sequence whose frames lie in only one of them; a bare name
    // without a folder cannot be located and takes no part.
    struct image_name {
        std::string extension;
        std::string folder;
        std::string stem;
        std::string path;
    };
    std::vector<image_name> images;
    for (const auto& original : paths) {
        std::string path = fsq::to_slashes(original);
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            continue;
        std::string extension = get_extension(path.substr(slash + 1));
        if (fsq::image_file_type(extension) == 0)
            continue;
        // "/shots//a1.png" lies in "/shots" like "/shots/a1.png".
        size_t folder_end = slash;
        while (folder_end > 0 && path[folder_end - 1] == '/')
            --folder_end;
        std::string folder = folder_end == 0 ? std::string("/") : path.substr(0, folder_end);
        std::string stem = extract_file_name(path, false);
        images.push_back({std::move(extension), std::move(folder), std::move(stem), std::move(path)});
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const image_name& a, const image_name& b) { return a.extension < b.extension; });

    for (size_t group_start = 0; group_start < images.size();) {
        size_t group_end = group_start;
        while (group_end < images.size() && images[group_end].extension == images[group_start].extension)
            ++group_end;
        const std::string& extension = images[group_start].extension;

        // Numbered names: a trailing run of digits after a non-empty prefix.
        struct numbered {
            std::string prefix;
            const image_name* image;
            uint64_t number;
            size_t digits;
        };
        std::vector<numbered> entries;
        for (size_t i = group_start; i < group_end; ++i) {
            const std::string& stem = images[i].stem;
            size_t run = stem.size();
            while (run > 0 && stem[run - 1] >= '0' && stem[run - 1] <= '9')
                --run;
            const size_t digits = stem.size() - run;
            if (digits == 0 || run == 0 || digits > sequence_info::max_digits)
                continue;
            uint64_t number = 0;
            bool fits = true;
            for (size_t k = run; k < stem.size() && fits; ++k) {
                const uint64_t digit = static_cast<uint64_t>(stem[k] - '0');
                fits = number <= (sequence_info::unset_start - digit) / 10;
                number = number * 10 + digit;
            }
            // The all-ones number marks an unset start, so it cannot begin or be part of a run.
            if (fits && number != sequence_info::unset_start)
                entries.push_back({stem.substr(0, run), &images[i], number, digits});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const numbered& a, const numbered& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.image->folder < b.image->folder;
        });

        std::vector<bool> taken(entries.size(), false);
        for (size_t first = 0; first < entries.size(); ++first) {
            if (taken[first])
                continue;
            const std::string& prefix = entries[first].prefix;
            const std::string& folder = entries[first].image->folder;
            const size_t digits = entries[first].digits;
            std::map<uint64_t, std::vector<const std::string*>> numbers; // number -> its paths
            for (size_t k = first; k < entries.size() && entries[k].prefix == prefix; ++k) {
                if (!taken[k] && entries[k].digits == digits && entries[k].image->folder == folder) {
                    taken[k] = true;
                    numbers[entries[k].number].push_back(&entries[k].image->path);
                }
            }
            // Runs of consecutive numbers, smallest first.
            for (auto it = numbers.begin(); it != numbers.end();) {
                const uint64_t run_start = it->first;
                uint64_t length = 1;
                auto next = std::next(it);
                while (next != numbers.end() && next->first == run_start + length) {
                    ++length;
                    ++next;
                }
                if (length >= 2) {
                    for (auto frame = it; frame != next; ++frame) {
                        for (const std::string* path : frame->second)
                            remaining.erase(*path);
                    }
                    sequence_info info;
                    info.sequence_length_ = length;
                    info.sequence_start_ = run_start;
                    info.num_digits_ = digits;
                    info.extension_ = extension;
                    info.base_name_ = prefix;
                    info.sequence_name_ = make_sequence_name(prefix);
                    info.directory_ = folder;
                    info.validate();
                    result.push_back(std::move(info));
                }
                it = next;
            }
        }
        group_start = group_end;
    }

    paths.assign(remaining.begin(), remaining.end());
    return result;
}

std::vector<sequence_info> find_sequences(const std::string& folder)
{
    if (!system_tools::directory_exists(folder))
        return {};
    auto root = std::make_shared<file_structure>();
    system_tools::scan_directory(root, folder, 1, file_class_archive | file_class_normal, false, false);

    std::vector<file_structure_ptr> sub_folders;
    for (const auto& child : root->children) {
        if (child->is_folder != 0)
            sub_folders.push_back(child);
    }
    VESK_ASSERT(sub_folders.empty());
    for (const auto& sub_folder : sub_folders) {
        const int32_t id = sub_folder->id;
        std::erase_if(root->children, [id](const file_structure_ptr& node) { return node->id == id; });
    }
    if (root->children.empty())
        return {};

    std::vector<std::string> paths;
    paths.reserve(root->children.size());
    for (const auto& child : root->children)
        paths.push_back(make_path(child->path, child->name));
    return group_sequences(paths);
}

} // namespace file_sequence

} // namespace vesk::system
