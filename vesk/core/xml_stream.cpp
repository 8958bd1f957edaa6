#include "vesk/core/xml_stream.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <string_view>

namespace vesk {

namespace xml_stream_detail {

constexpr size_t npos = std::string::npos;

std::string_view skip_white(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return text.substr(i);
}

// One formatted integer extraction: leading white space skipped, an optional sign, decimal digits; text after
// the number is ignored. False when there is no number or it does not fit.
template <class Int>
bool parse_integer(std::string_view text, Int& out)
{
    text = skip_white(text);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    if (text[0] == '-' && (std::is_unsigned_v<Int> || text.size() < 2))
        return false;
    Int value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        return false;
    out = value;
    return true;
}

template <class Real>
bool parse_real(std::string_view text, Real& out)
{
    text = skip_white(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Decimal numbers only, as a stream reads them ("inf" and "nan" words do not convert).
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
        return false;
    Real value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        return false;
    out = negative ? -value : value;
    return true;
}

bool convert(std::string_view text, int& out) { return parse_integer(text, out); }
bool convert(std::string_view text, unsigned& out) { return parse_integer(text, out); }
bool convert(std::string_view text, int64_t& out) { return parse_integer(text, out); }
bool convert(std::string_view text, uint64_t& out) { return parse_integer(text, out); }
bool convert(std::string_view text, float& out) { return parse_real(text, out); }
bool convert(std::string_view text, double& out) { return parse_real(text, out); }

bool convert(std::string_view text, char& out)
{
    text = skip_white(text);
    if (text.empty())
        return false;
    out = text[0];
    return true;
}

bool convert(std::string_view text, bool& out)
{
    long long number = 0;
    if (!parse_integer(text, number))
        return false;
    out = number != 0;
    return true;
}

bool convert(std::string_view text, std::string& out)
{
    text = skip_white(text);
    size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    out.assign(text.data(), end);
    return true;
}

// Nodes made by the reader live in one arena per document: one allocation per block of nodes instead of one
// per node, and nothing to free node by node. Every node keeps the arena alive through its control block, so
// a subtree kept after its document is released stays valid (the arena goes with the last node).
class node_arena {
public:
    void* allocate(size_t size, size_t alignment)
    {
        size_t offset = (used_ + alignment - 1) & ~(alignment - 1);
        if (blocks_.empty() || offset + size > block_size_) {
            const size_t bytes = std::max(block_size_, size);
            blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(bytes));
            block_size_ = bytes;
            offset = 0;
        }
        used_ = offset + size;
        return blocks_.back().get() + offset;
    }

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t block_size_ = 64 * 1024;
    size_t used_ = 0;
};

template <class T>
struct arena_allocator {
    using value_type = T;

    explicit arena_allocator(std::shared_ptr<node_arena> a) : arena(std::move(a)) {}
    template <class U>
    arena_allocator(const arena_allocator<U>& other) : arena(other.arena)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) {}
    template <class U>
    bool operator==(const arena_allocator<U>& other) const
    {
        return arena == other.arena;
    }
    template <class U>
    bool operator!=(const arena_allocator<U>& other) const
    {
        return arena != other.arena;
    }

    std::shared_ptr<node_arena> arena;
};

} // namespace xml_stream_detail

// State of one reading: the current line, how much of it is consumed, and a few cached positions that keep
// every scan linear in the length of the line even when a line holds thousands of '<' characters.
//
// Lines come from a buffer filled from the stream's buffer in large chunks when the stream can report and
// restore its position; at the end the stream is put just after the last line consumed, as if it had been
// read line by line. A stream without positions (a pipe) is read line by line.
struct xml_stream::reader {
    // Chunks start small, so that taking one small embedded element from a large file reads little ahead,
    // and double up to a limit for whole documents.
    static constexpr size_t first_chunk_size = 4 * 1024;
    static constexpr size_t max_chunk_size = 1024 * 1024;
    size_t chunk_size = first_chunk_size;

    explicit reader(std::istream& stream) : in(stream), allocator(std::make_shared<xml_stream_detail::node_arena>())
    {
        start = in.good() ? in.tellg() : std::streampos(-1);
        buffered = start != std::streampos(-1) && in.rdbuf() != nullptr;
    }

    std::istream& in;
    xml_stream_detail::arena_allocator<xml_stream> allocator;
    std::vector<ptr> children; // children of the open elements, moved to their parent when it closes

    std::string_view line;
    size_t pos = 0;
    bool good = true;     // the last read ended on a line break: more may follow
    bool fail = false;    // the last read found nothing left
    bool failed = false;  // an error was reported
    bool aborted = false;
    bool utf8_reported = false;
    size_t gt_cache = 0; // first '>' at or after gt_from (npos when none)
    size_t gt_from = xml_stream_detail::npos;
    size_t first_cache = 0; // first character other than blank and '<' at or after first_from
    size_t first_from = xml_stream_detail::npos;

    // Buffered reading.
    bool buffered = false;
    std::streampos start;
    std::string buffer;
    size_t next = 0;          // start of the next line in buffer
    int64_t dropped = 0;      // bytes consumed and removed from the front of buffer
    bool source_done = false; // the stream's buffer has nothing more
    std::string storage;      // line storage when reading line by line
    bool line_has_lt = false;   // the current line holds a '<'
    bool line_has_high = false; // the current line holds a byte above 0x7F

    ptr make_node() { return std::allocate_shared<xml_stream>(allocator, reader_key{}); }

    bool refill()
    {
        if (source_done)
            return false;
        if (next > 0) {
            buffer.erase(0, next);
            dropped += static_cast<int64_t>(next);
            next = 0;
        }
        const size_t old_size = buffer.size();
        buffer.resize(old_size + chunk_size);
        const std::streamsize got = in.rdbuf()->sgetn(buffer.data() + old_size, static_cast<std::streamsize>(chunk_size));
        buffer.resize(old_size + static_cast<size_t>(std::max<std::streamsize>(got, 0)));
        if (got < static_cast<std::streamsize>(chunk_size))
            source_done = true;
        chunk_size = std::min(chunk_size * 2, max_chunk_size);
        return got > 0;
    }

    bool next_line()
    {
        line_has_lt = false;
        line_has_high = false;
        if (!buffered) {
            if (std::getline(in, storage)) {
                line = storage;
                line_has_lt = line.find('<') != std::string_view::npos;
                line_has_high = true; // checked by the validator
                good = in.good();
                fail = false;
                return true;
            }
            line = std::string_view();
            good = false;
            fail = true;
            return false;
        }
        size_t scanned = next;
        for (;;) {
            // Lines are short: a plain loop beats a library search here, and it notes whether the line holds
            // a '<' or a byte above 0x7F on the way, which spares two more passes over it.
            const char* base = buffer.data();
            const size_t size = buffer.size();
            size_t end = scanned;
            unsigned char seen_high = 0;
            bool seen_lt = false;
            while (end < size) {
                const char c = base[end];
                if (c == '\n')
                    break;
                seen_high |= static_cast<unsigned char>(c);
                seen_lt |= c == '<';
                ++end;
            }
            line_has_lt = line_has_lt || seen_lt;
            line_has_high = line_has_high || (seen_high & 0x80) != 0;
            if (end < size) {
                line = std::string_view(base + next, end - next);
                next = end + 1;
                good = true;
                fail = false;
                return true;
            }
            const size_t pending = buffer.size() - next;
            if (refill()) {
                scanned = next + pending;
                continue;
            }
            // (seen_lt and seen_high above already cover this last, unterminated line.)
            if (next < buffer.size()) { // the last line, without a line break
                line = std::string_view(buffer.data() + next, buffer.size() - next);
                next = buffer.size();
                good = false;
                fail = false;
                return true;
            }
            line = std::string_view();
            good = false;
            fail = true;
            return false;
        }
    }

    bool read_line()
    {
        const bool ok = next_line();
        pos = 0;
        gt_from = first_from = xml_stream_detail::npos;
        if (!utf8_reported && line_has_high && !string_utils::is_valid_utf8(line)) {
            utf8_reported = true;
            failed = true;
            log_error << log_module("core.xml")
                      << "The tagged text holds bytes that are not valid UTF-8; its texts may show wrong characters. "
                         "Re-save the file as UTF-8."
                      << log_end();
        }
        return ok;
    }

    // Puts the stream just after the last line consumed, in the state line-by-line reading leaves.
    void finish()
    {
        if (!buffered)
            return;
        in.clear();
        in.seekg(start + static_cast<std::streamoff>(dropped + static_cast<int64_t>(next)));
        if (fail)
            in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        else if (!good)
            in.setstate(std::ios_base::eofbit);
    }

    size_t rest_size() const { return line.size() - pos; }
    bool rest_empty() const { return pos >= line.size(); }

    // Position of the first '>' at or after pos.
    size_t next_gt()
    {
        if (gt_from == xml_stream_detail::npos || gt_from > pos ||
            (gt_cache != xml_stream_detail::npos && gt_cache < pos)) {
            gt_cache = line.find('>', pos);
            gt_from = pos;
        }
        return gt_cache;
    }

    // Position of the first character that is neither a blank nor '<' at or after pos.
    size_t next_first()
    {
        if (first_from == xml_stream_detail::npos || first_from > pos ||
            (first_cache != xml_stream_detail::npos && first_cache < pos)) {
            size_t i = pos;
            while (i < line.size() && (line[i] == ' ' || line[i] == '<'))
                ++i;
            first_cache = i < line.size() ? i : xml_stream_detail::npos;
            first_from = pos;
        }
        return first_cache;
    }
};

xml_stream::xml_stream(const std::string& tag) : tag_(tag)
{
    VESK_ASSERT(!tag.empty(), "xml_stream::xml_stream : invalid tag");
}

xml_stream::xml_stream(reader_key) {}

xml_stream::xml_stream(std::istream& in, bool embedded)
{
    reader context(in);
    read_document(context, embedded);
}

xml_stream::~xml_stream() = default;

xml_stream::ptr xml_stream::create(std::istream& in, bool embedded)
{
    reader context(in);
    auto node = context.make_node();
    node->read_document(context, embedded);
    return node;
}

xml_stream::ptr xml_stream::create(const std::string& tag)
{
    return std::make_shared<xml_stream>(tag);
}

xml_stream::ptr xml_stream::create(const std::string& tag, const std::string& text)
{
    auto node = std::make_shared<xml_stream>(tag);
    node->value_ = text;
    return node;
}

xml_stream::ptr xml_stream::create(const std::string& tag, const char* text)
{
    return create(tag, std::string(text ? text : ""));
}

xml_stream::ptr xml_stream::create(const std::string& tag, int value)
{
    return create(tag, std::to_string(value));
}

xml_stream::ptr xml_stream::create(const std::string& tag, bool value)
{
    return create(tag, std::string(value ? "1" : "0"));
}

xml_stream::ptr xml_stream::create(const std::string& tag, uint32_t value)
{
    return create(tag, std::to_string(value));
}

xml_stream::ptr xml_stream::create(const std::string& tag, int64_t value)
{
    return create(tag, std::to_string(value));
}

xml_stream::ptr xml_stream::create(const std::string& tag, uint64_t value)
{
    return create(tag, std::to_string(value));
}

xml_stream::ptr xml_stream::create(const std::string& tag, double value)
{
    return create(tag, string_utils::format_double(value));
}

void xml_stream::read_document(reader& context, bool embedded)
{
    tag_kind element = tag_kind::none;
    for (;;) {
        context.read_line();
        const tag_kind kind = classify_line(context);
        if (kind == tag_kind::none)
            header_ += context.line;
        if (kind == tag_kind::none && context.good)
            continue;
        element = parse_tag(context);
        if (element == tag_kind::opening)
            build(context, 1);
        if (element == tag_kind::declaration && context.good)
            continue;
        break;
    }
    context.finish();
    if (!embedded && !context.aborted)
        context.in >> footer_;

    if (element == tag_kind::none || element == tag_kind::declaration) {
        context.failed = true;
        log_error << log_module("core.xml")
                  << "The tagged text holds no element (empty or not tagged text). Check that the right file was "
                     "chosen."
                  << log_end();
    } else if (element == tag_kind::closing) {
        context.failed = true;
        log_error << log_module("core.xml") << "The tagged text starts with the closing tag <" << tag_
                  << "> instead of an element. Check or re-save the file." << log_end();
    }
    valid_ = !context.failed;
}

xml_stream::tag_kind xml_stream::classify_line(reader& context)
{
    using xml_stream_detail::npos;
    const std::string_view line = context.line;
    if (context.rest_size() <= 2)
        return tag_kind::none;
    const size_t lt = line.find('<', context.pos);
    if (lt == npos || lt + 1 >= line.size())
        return tag_kind::none;
    const size_t gt = context.next_gt();
    const size_t first = context.next_first();
    if (gt == npos || first == npos || !(lt < first && first < gt))
        return tag_kind::none;
    if (line[lt + 1] == '/')
        return tag_kind::closing;
    if (line[gt - 1] == '/')
        return tag_kind::empty_element;
    if (line[lt + 1] == '?')
        return tag_kind::declaration;
    return tag_kind::opening;
}

xml_stream::tag_kind xml_stream::parse_tag(reader& context)
{
    using xml_stream_detail::npos;
    const std::string_view line = context.line;
    const size_t lt = line.find('<', context.pos);
    if (lt == npos || lt + 1 >= line.size())
        return tag_kind::none;
    const size_t gt = context.next_gt();
    if (gt == npos)
        return tag_kind::none;
    size_t first = context.pos;
    while (first < gt && (line[first] == ' ' || line[first] == '<' || line[first] == '>'))
        ++first;
    if (!(lt < first && first < gt))
        return tag_kind::none;

    tag_kind kind = tag_kind::opening;
    if (line[lt + 1] == '/')
        kind = tag_kind::closing;
    else if (line[gt - 1] == '/')
        kind = tag_kind::empty_element;
    else if (line[lt + 1] == '?')
        kind = tag_kind::declaration;

    size_t region_begin = first;
    size_t region_end = gt;
    if (kind == tag_kind::empty_element) {
        region_end = gt - 1;
    } else if (kind == tag_kind::declaration) {
        region_begin = lt + 2;
        region_end = gt - 1;
    }
    if (region_end < region_begin)
        region_end = region_begin;

    size_t blank = line.find(' ', region_begin);
    if (blank >= region_end)
        blank = npos;
    const size_t name_end = blank == npos ? region_end : blank;
    if (blank != npos)
        parse_attributes(line.data() + blank, gt - blank);
    tag_.assign(line, region_begin, name_end - region_begin);
    context.pos = gt + 1;
    return kind;
}

void xml_stream::parse_attributes(const char* text, size_t size)
{
    using xml_stream_detail::npos;
    std::string_view rest(text, size);
    for (;;) {
        const size_t a = rest.find_first_not_of(" =\"/>");
        if (a == npos)
            return;
        const size_t eq = rest.find("=\"");
        if (eq == npos || a >= eq)
            return;
        const size_t q = rest.find('"', eq + 2);
        if (q == npos)
            return;
        const std::string_view name = rest.substr(a, eq - a);
        const std::string_view value = rest.substr(eq + 2, q - eq - 2);
        if (!name.empty() && !value.empty()) {
            auto child = std::make_shared<xml_stream>(reader_key{});
            child->tag_.assign(name);
            child->value_ = string_utils::xml_unescape(value);
            child->is_root_ = false;
            sub_streams_.push_back(std::move(child));
        }
        rest.remove_prefix(q + 1);
    }
}

bool xml_stream::consume_closing_tag(reader& context) const
{
    if (context.rest_size() < 4)
        return false;
    const std::string_view line = context.line;
    size_t lt = context.pos;
    while (lt < line.size() && line[lt] == ' ')
        ++lt;
    if (lt + 1 >= line.size() || line[lt] != '<' || line[lt + 1] != '/')
        return false;
    // The text from '<' to the first '>' must be "</" + tag + ">". A tag read from text never holds '>', so
    // matching the tag and then a '>' finds exactly that first '>'.
    const size_t gt = lt + 2 + tag_.size();
    if (gt >= line.size() || line[gt] != '>' || line.compare(lt + 2, tag_.size(), tag_) != 0 ||
        tag_.find('>') != std::string::npos)
        return false;
    context.pos = gt + 1;
    return true;
}

void xml_stream::append_value_text(reader& context)
{
    const std::string_view line = context.line;
    if (line[context.pos] == '<') {
        value_ += '<';
        ++context.pos;
        return;
    }
    size_t lt = line.find('<', context.pos);
    if (lt == std::string::npos)
        lt = line.size();
    value_.append(line, context.pos, lt - context.pos);
    context.pos = lt;
}

namespace xml_stream_detail {

// "<name>" and nothing else, where name holds no blank, '<' or '>' and is neither a closing tag, a
// declaration nor an empty element: the line kinds and the tag parser give an opening tag named name.
bool is_plain_opening_line(std::string_view line)
{
    const size_t size = line.size();
    if (size < 3 || line[0] != '<' || line[size - 1] != '>')
        return false;
    const char first = line[1];
    if (first == '/' || first == '?' || line[size - 2] == '/')
        return false;
    for (size_t i = 1; i + 1 < size; ++i) {
        const char c = line[i];
        if (c == '<' || c == '>' || c == ' ')
            return false;
    }
    return true;
}

} // namespace xml_stream_detail

void xml_stream::open_child(reader& context, ptr child, int depth)
{
    if (depth >= max_depth) {
        log_error << log_module("core.xml") << "The tagged text nests elements deeper than " << max_depth
                  << " levels (at <" << child->tag_
                  << ">); reading stopped there. The file is damaged or not a file of this program." << log_end();
        context.aborted = true;
        context.failed = true;
    } else {
        child->build(context, depth + 1);
    }
    child->is_root_ = false;
    context.children.push_back(std::move(child));
}

void xml_stream::build(reader& context, int depth)
{
    const size_t first_child = context.children.size();
    bool first_pass = true;
    bool building_done = false;
    for (;; first_pass = false) {
        if (consume_closing_tag(context)) {
            building_done = true;
            break;
        }
        if (context.aborted || (context.fail && context.rest_empty()))
            break;
        if (context.rest_empty()) {
            if (!context.read_line())
                continue;
            const std::string_view line = context.line;
            // The two shapes of most lines, taken at once: a line of text without '<' (appended whole), and a
            // line that is exactly an opening tag "<name>" (a child built right away). Every other line goes
            // through the general steps below.
            if (!context.line_has_lt) {
                if (!first_pass)
                    value_ += '\n';
                value_.append(line);
                context.pos = line.size();
                continue;
            }
            if (xml_stream_detail::is_plain_opening_line(line)) {
                auto child = context.make_node();
                child->tag_.assign(line.data() + 1, line.size() - 2);
                context.pos = line.size();
                open_child(context, std::move(child), depth);
                continue;
            }
            if (!first_pass && classify_line(context) == tag_kind::none)
                value_ += '\n';
            continue;
        }
        const tag_kind kind = classify_line(context);
        if (kind == tag_kind::opening || kind == tag_kind::empty_element || kind == tag_kind::declaration) {
            auto child = context.make_node();
            const tag_kind parsed = child->parse_tag(context);
            if (parsed == tag_kind::none) {
                append_value_text(context); // cannot happen for a classified tag line; keeps the loop moving
                continue;
            }
            if (parsed == tag_kind::opening) {
                open_child(context, std::move(child), depth);
                continue;
            }
            child->is_root_ = false;
            context.children.push_back(std::move(child));
            continue;
        }
        append_value_text(context);
    }
    if (context.children.size() > first_child) {
        sub_streams_.reserve(sub_streams_.size() + context.children.size() - first_child);
        for (size_t i = first_child; i < context.children.size(); ++i)
            sub_streams_.push_back(std::move(context.children[i]));
        context.children.resize(first_child);
    }
    if (!building_done && !context.aborted) {
        context.failed = true;
        const std::string message =
            "xml_stream::build : an error occured during building process, cannot find closing for tag <" + tag_ +
            ">.";
        VESK_ASSERT(building_done, message.c_str());
    }
    string_utils::xml_unescape_in_place(value_);
}

void xml_stream::add_sub_stream(const ptr& child)
{
    if (!child)
        return;
    child->is_root_ = false;
    sub_streams_.push_back(child);
}

std::string xml_stream::to_string() const
{
    std::string out;
    append_to(out);
    return out;
}

void xml_stream::append_to(std::string& out) const
{
    if (!header_.empty()) {
        VESK_ASSERT(is_root_, "xml_stream::to_string : header should not be present for sub stream");
        out += header_;
        out += '\n';
    }
    out += '<';
    out += tag_;
    out += ">\n";
    if (!value_.empty()) {
        string_utils::append_xml_escaped(out, value_);
        out += '\n';
    }
    for (const ptr& child : sub_streams_)
        child->append_to(out);
    out += "</";
    out += tag_;
    out += ">\n";
    if (!footer_.empty()) {
        VESK_ASSERT(is_root_, "xml_stream::to_string : footer should not be present for sub stream");
        out += footer_;
        out += '\n';
    }
}

const xml_stream* xml_stream::find(const std::string& name) const
{
    if (tag_ == name)
        return this;
    for (const ptr& child : sub_streams_)
        if (const xml_stream* found = child->find(name))
            return found;
    return nullptr;
}

bool xml_stream::get_value(const std::string& name, std::string& out) const
{
    const xml_stream* node = find(name);
    if (!node)
        return false;
    out = node->value_;
    return true;
}

std::string xml_stream::get_value_text(const std::string& name) const
{
    const xml_stream* node = find(name);
    return node ? node->value_ : std::string();
}

#define VESK_XML_STREAM_CONVERSIONS(T)                                                                               \
    template <>                                                                                                      \
    bool xml_stream::get_value<T>(const std::string& name, T& out) const                                             \
    {                                                                                                                \
        const xml_stream* node = find(name);                                                                         \
        return node != nullptr && xml_stream_detail::convert(node->value_, out);                                    \
    }                                                                                                                \
    template <>                                                                                                      \
    bool xml_stream::extract_value<T>(T & out) const                                                                 \
    {                                                                                                                \
        return !value_.empty() && xml_stream_detail::convert(value_, out);                                          \
    }

VESK_XML_STREAM_CONVERSIONS(int)
VESK_XML_STREAM_CONVERSIONS(unsigned)
VESK_XML_STREAM_CONVERSIONS(int64_t)
VESK_XML_STREAM_CONVERSIONS(uint64_t)
VESK_XML_STREAM_CONVERSIONS(char)
VESK_XML_STREAM_CONVERSIONS(float)
VESK_XML_STREAM_CONVERSIONS(double)
VESK_XML_STREAM_CONVERSIONS(bool)
VESK_XML_STREAM_CONVERSIONS(std::string)
#undef VESK_XML_STREAM_CONVERSIONS

std::vector<xml_stream::ptr> xml_stream::get_sub_streams(const std::string& name) const
{
    std::vector<ptr> found;
    for (const ptr& child : sub_streams_)
        if (child->tag_ == name)
            found.push_back(child);
    return found;
}

void xml_stream::find_recursive(const std::string& name, std::vector<ptr>& found) const
{
    for (const ptr& child : sub_streams_) {
        if (child->tag_ == name)
            found.push_back(child);
        child->find_recursive(name, found);
    }
}

std::vector<xml_stream::ptr> xml_stream::find_sub_streams_recursive(const std::string& name) const
{
    std::vector<ptr> found;
    find_recursive(name, found);
    return found;
}

xml_stream::ptr xml_stream::get_sub_stream(const std::string& name) const
{
    for (const ptr& child : sub_streams_)
        if (child->tag_ == name)
            return child;
    return nullptr;
}

int64_t xml_stream::estimated_size() const
{
    int64_t size = 529 + static_cast<int64_t>(header_.size() + footer_.size() + tag_.size() + value_.size());
    for (const ptr& child : sub_streams_)
        size += child->estimated_size();
    size += 16 * static_cast<int64_t>(sub_streams_.capacity() - sub_streams_.size());
    return size;
}

} // namespace vesk
