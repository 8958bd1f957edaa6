#include "vesk/core/xml_stream.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <istream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

bool convert(std::string_view text, int& out)
{
    return parse_integer(text, out);
}
bool convert(std::string_view text, unsigned& out)
{
    return parse_integer(text, out);
}
bool convert(std::string_view text, int64_t& out)
{
    return parse_integer(text, out);
}
bool convert(std::string_view text, uint64_t& out)
{
    return parse_integer(text, out);
}
bool convert(std::string_view text, float& out)
{
    return parse_real(text, out);
}
bool convert(std::string_view text, double& out)
{
    return parse_real(text, out);
}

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

// Where the line breaks and the bytes that matter to the line kinds stand in 64 bytes of text (bit i for
// byte i).
struct line_marks {
    uint64_t breaks = 0;
    uint64_t lts = 0;
    uint64_t gts = 0;
    uint64_t blanks = 0;
    uint64_t amps = 0;
    uint64_t highs = 0; // bytes above 0x7F
};

#if defined(__x86_64__) && defined(__GNUC__)
#define VESK_XML_MARKS_AVX2 1
// The same marks from two 32-byte steps, on processors that have them (chosen once at run time: the build
// targets the base instruction set).
[[gnu::target("avx2")]] line_marks mark_64_avx2(const char* text)
{
    line_marks marks;
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i gt = _mm256_set1_epi8('>');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i amp = _mm256_set1_epi8('&');
    for (int k = 0; k < 2; ++k) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * k));
        const int shift = 32 * k;
        marks.breaks |= uint64_t{uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, newline)))} << shift;
        marks.lts |= uint64_t{uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lt)))} << shift;
        marks.gts |= uint64_t{uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, gt)))} << shift;
        marks.blanks |= uint64_t{uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, blank)))} << shift;
        marks.amps |= uint64_t{uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, amp)))} << shift;
        marks.highs |= uint64_t{uint32_t(_mm256_movemask_epi8(bytes))} << shift;
    }
    return marks;
}

const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// The 64 bytes at text must be readable.
inline line_marks mark_64(const char* text)
{
#if defined(VESK_XML_MARKS_AVX2)
    if (has_avx2)
        return mark_64_avx2(text);
#endif
    line_marks marks;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i amp = _mm_set1_epi8('&');
    const auto bits = [](__m128i matches, int shift) {
        return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(matches))} << shift;
    };
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
        const int shift = 16 * k;
        marks.breaks |= bits(_mm_cmpeq_epi8(bytes, newline), shift);
        marks.lts |= bits(_mm_cmpeq_epi8(bytes, lt), shift);
        marks.gts |= bits(_mm_cmpeq_epi8(bytes, gt), shift);
        marks.blanks |= bits(_mm_cmpeq_epi8(bytes, blank), shift);
        marks.amps |= bits(_mm_cmpeq_epi8(bytes, amp), shift);
        marks.highs |= bits(bytes, shift);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = uint64_t{1} << i;
        marks.breaks |= text[i] == '\n' ? bit : 0;
        marks.lts |= text[i] == '<' ? bit : 0;
        marks.gts |= text[i] == '>' ? bit : 0;
        marks.blanks |= text[i] == ' ' ? bit : 0;
        marks.amps |= text[i] == '&' ? bit : 0;
        marks.highs |= (static_cast<unsigned char>(text[i]) & 0x80) != 0 ? bit : 0;
    }
#endif
    return marks;
}

// Whether the n bytes at text equal the first n bytes of known. The 16 bytes at text must be readable (text
// lies in the padded buffer); a string always holds at least 16 readable bytes (its own buffer, or a larger
// allocation).
inline bool equal_bytes(const char* text, const std::string& known, size_t n)
{
#if defined(__SSE2__)
    if (n <= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(known.data()));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        const unsigned wanted = (1u << n) - 1;
        return (same & wanted) == wanted;
    }
#endif
    return std::memcmp(text, known.data(), n) == 0;
}

// Nodes made by the reader live in one arena per reading: one allocation per block of nodes instead of one per
// node, and small nodes packed together. The arena also keeps one copy of each tag read, which the nodes
// share. It counts the nodes still alive (each node's control block hands its memory back through the
// allocator) and frees itself with the last one, so a subtree kept after its document is released stays
// valid. While a reading is under way the reader holds a large provisional count, so that nodes can be made
// without touching the shared counter and nodes dropped during the reading cannot free the arena early.
//
// The allocator carries no state (a control block would otherwise keep a copy of it in every node): it
// allocates from the arena of the reading under way on the thread, and finds the arena of a node from the
// start of the page the node lies in, where every page of a block names its arena.
class node_arena {
public:
    static constexpr int64_t reader_hold = int64_t{1} << 62;
    static constexpr size_t page_size = 4096;

    node_arena() = default;
    node_arena(const node_arena&) = delete;
    node_arena& operator=(const node_arena&) = delete;
    ~node_arena()
    {
        for (void* block : blocks_)
            ::operator delete (block, std::align_val_t{page_size});
    }

    // Memory for a node's control block, counted as a node alive.
    void* allocate_node(size_t size, size_t alignment)
    {
        void* memory = place(size, alignment);
        ++made_;
        return memory;
    }

    // Memory that lives as long as the arena (nothing is counted); a multiple of 8 bytes, at most a page less
    // its header.
    void* place(size_t size, [[maybe_unused]] size_t alignment)
    {
        if (used_ + size <= page_end_) {
            void* memory = static_cast<unsigned char*>(blocks_.back()) + used_;
            used_ += size;
            return memory;
        }
        return place_on_next_page(size);
    }

    [[gnu::noinline]] void* place_on_next_page(size_t size)
    {
        // Nothing straddles a page: its first bytes name the arena.
        size_t page = page_end_;
        if (blocks_.empty() || page >= block_size_) {
            // Blocks grow with the document: a small embedded element takes a page, a show few allocations.
            const size_t bytes = blocks_.empty() ? page_size : std::min(block_size_ * 2, max_block_size);
            void* block = ::operator new (bytes, std::align_val_t{page_size});
            blocks_.push_back(block);
            for (size_t start = 0; start < bytes; start += page_size) {
                node_arena* self = this;
                std::memcpy(static_cast<unsigned char*>(block) + start, &self, sizeof(self));
            }
            block_size_ = bytes;
            page = 0;
        }
        used_ = page + header_size + size;
        page_end_ = page + page_size;
        return static_cast<unsigned char*>(blocks_.back()) + page + header_size;
    }

    static node_arena* of(const void* memory)
    {
        node_arena* arena;
        const auto page = reinterpret_cast<uintptr_t>(memory) & ~uintptr_t{page_size - 1};
        std::memcpy(&arena, reinterpret_cast<const void*>(page), sizeof(arena));
        return arena;
    }

    // One node gone; the last one frees the arena.
    static void release(node_arena* arena, int64_t count = 1)
    {
        if (arena->live_.fetch_sub(count, std::memory_order_acq_rel) == count)
            delete arena;
    }

    // The reading is over: the provisional count becomes the number of nodes made.
    static void end_reading(node_arena* arena) { release(arena, reader_hold - arena->made_); }

    // A lasting copy of a tag read, for the nodes of this arena to share.
    const std::string* keep_tag(std::string_view tag)
    {
        strings_.emplace_back(tag);
        return &strings_.back();
    }

private:
    static constexpr size_t header_size = sizeof(node_arena*);
    static constexpr size_t max_block_size = 256 * 1024;

    std::vector<void*> blocks_;
    size_t block_size_ = 0;
    size_t used_ = 0;     // in the last block
    size_t page_end_ = 0; // end of the page being filled in the last block
    int64_t made_ = 0;    // changed by the reading thread only
    std::atomic<int64_t> live_{reader_hold};
    std::deque<std::string> strings_; // tags kept; element addresses stay put
};

// The tags of one reading: each distinct tag is kept once in the arena.
class tag_table {
public:
    explicit tag_table(node_arena& arena) : arena_(arena) {}

    // The arena's copy of the tag. padded: 16 bytes may be read from the tag's start (it lies in the
    // reader's padded buffer).
    const std::string* intern(std::string_view tag, bool padded)
    {
#if defined(__SSE2__)
        // Tags of up to 16 bytes read from the buffer: direct-mapped caches that hold the tag's bytes
        // themselves, so that a hit costs one comparison of 16 bytes (and a hash when the guess below misses).
        if (padded && tag.size() <= 16) {
            const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const __m128i inside = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(tag.size())), index);
            const __m128i bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tag.data())), inside);
            // Records repeat their shape: the tag read after a given tag is most often the one read after it
            // the time before. That guess is checked first, with no hash to compute.
            short_tag& guess = next_tags_[(reinterpret_cast<uintptr_t>(last_) >> 5) & (short_cache_size - 1)];
            if (guess.size == tag.size() && guess.tag != nullptr &&
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(guess.bytes)))) ==
                    0xFFFF)
                return last_ = guess.tag;
            const std::string* result = hashed(tag, bytes);
            _mm_store_si128(reinterpret_cast<__m128i*>(guess.bytes), bytes);
            guess.size = tag.size();
            guess.tag = result;
            return last_ = result;
        }
#endif
        return find_or_keep(tag);
    }

private:
#if defined(__SSE2__)
    // The tag of up to 16 bytes (bytes: the tag, zero after its end) from the cache by its hash.
    const std::string* hashed(std::string_view tag, __m128i bytes)
    {
        const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
        const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
        const uint64_t hash = (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full) ^ tag.size();
        short_tag& slot = short_tags_[(hash ^ (hash >> 29)) & (short_cache_size - 1)];
        const __m128i known = _mm_load_si128(reinterpret_cast<const __m128i*>(slot.bytes));
        if (slot.tag != nullptr && slot.size == tag.size() && _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, known)) == 0xFFFF)
            return slot.tag;
        const std::string* result = find_or_keep(tag);
        _mm_store_si128(reinterpret_cast<__m128i*>(slot.bytes), bytes);
        slot.size = tag.size();
        slot.tag = result;
        return result;
    }
#endif

    static constexpr size_t short_cache_size = 256;

    struct short_tag {
        alignas(16) char bytes[16] = {}; // the tag, zero after its end
        size_t size = 0;
        const std::string* tag = nullptr;
    };

    const std::string* find_or_keep(std::string_view tag)
    {
        const auto found = tags_.find(tag);
        if (found != tags_.end())
            return found->second;
        const std::string* kept = arena_.keep_tag(tag);
        tags_.emplace(std::string_view(*kept), kept);
        return kept;
    }

    node_arena& arena_;
    std::unordered_map<std::string_view, const std::string*> tags_;
    short_tag short_tags_[short_cache_size];
    // The tag read after each tag the last time (by the address of the earlier tag), and the last tag read.
    short_tag next_tags_[short_cache_size];
    const std::string* last_ = nullptr;
};

// The arena of the reading under way on this thread.
thread_local node_arena* reading_arena = nullptr;

// A piece is preceded by the arena it lies in, or by null when it lies on the heap. Pieces in an arena belong to
// nodes of the same arena, which outlive them; pieces larger than this go to the heap so that no page of the
// arena is left mostly empty.
constexpr size_t piece_header = 8;
constexpr size_t max_arena_piece = 1024;

} // namespace xml_stream_detail

void* xml_stream_detail::allocate_piece(size_t bytes)
{
    const size_t total = (bytes + piece_header + 7) & ~size_t{7};
    node_arena* const arena = reading_arena;
    unsigned char* memory;
    if (arena != nullptr && total <= max_arena_piece)
        memory = static_cast<unsigned char*>(arena->place(total, 8));
    else
        memory = static_cast<unsigned char*>(::operator new(total));
    const node_arena* const home = total <= max_arena_piece ? arena : nullptr;
    std::memcpy(memory, &home, sizeof(home));
    return memory + piece_header;
}

void xml_stream_detail::release_piece(void* memory) noexcept
{
    unsigned char* const start = static_cast<unsigned char*>(memory) - piece_header;
    const node_arena* home;
    std::memcpy(&home, start, sizeof(home));
    if (home == nullptr)
        ::operator delete(start);
}

namespace xml_stream_detail {

// Turns the three entities the writer puts in values back into their characters, in place.
template <class Text>
void unescape_in_place(Text& text)
{
    text.resize(string_utils::xml_unescape_in_place(text.data(), text.size()));
}

// Releasing a tree releases its nodes one by one. While a node is being destroyed on this thread, the nodes
// released inside it are counted here and handed back to their arena in one step when the outermost
// destruction ends (an arena may so live a little longer, never shorter).
struct release_batch {
    int depth = 0; // nodes being destroyed on this thread, one inside the other
    node_arena* arena = nullptr;
    int64_t count = 0;

    void flush()
    {
        if (count > 0) {
            node_arena* const target = arena;
            const int64_t released = count;
            count = 0;
            arena = nullptr;
            node_arena::release(target, released);
        }
    }

    void release(node_arena* node_home)
    {
        if (arena != node_home && count > 0)
            flush();
        arena = node_home;
        ++count;
        if (depth == 0)
            flush();
    }
};

thread_local release_batch releases;

template <class T>
struct arena_allocator {
    using value_type = T;

    arena_allocator() = default;
    template <class U>
    arena_allocator(const arena_allocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        static_assert(alignof(T) <= 8 && sizeof(T) % 8 == 0 && sizeof(T) <= 1024, "arena takes small nodes");
        if (n != 1) // control blocks come one at a time
            throw std::bad_array_new_length();
        return static_cast<T*>(reading_arena->allocate_node(sizeof(T), alignof(T)));
    }
    void deallocate(T* memory, size_t) { releases.release(node_arena::of(memory)); }
    template <class U>
    bool operator==(const arena_allocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const arena_allocator<U>&) const
    {
        return false;
    }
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
    // Zero bytes kept after the text, so that the line scanner may always look at 64 bytes at once.
    static constexpr size_t padding = 64;
    size_t chunk_size = first_chunk_size;

    explicit reader(std::istream& stream)
        : in(stream), arena(new xml_stream_detail::node_arena), outer_arena(xml_stream_detail::reading_arena),
          tags(*arena)
    {
        xml_stream_detail::reading_arena = arena;
        start = in.good() ? in.tellg() : std::streampos(-1);
        buffered = start != std::streampos(-1) && in.rdbuf() != nullptr;
        if (buffered)
            if (auto* const text = dynamic_cast<std::stringbuf*>(in.rdbuf()))
                borrow(text->view());
    }
    ~reader()
    {
        xml_stream_detail::reading_arena = outer_arena;
        xml_stream_detail::node_arena::end_reading(arena);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    std::istream& in;
    xml_stream_detail::node_arena* arena;
    xml_stream_detail::node_arena* outer_arena;
    xml_stream_detail::tag_table tags;
    std::vector<ptr> children; // children of the open elements, moved to their parent when it closes

    std::string_view line;
    size_t pos = 0;
    bool good = true;    // the last read ended on a line break: more may follow
    bool fail = false;   // the last read found nothing left
    bool failed = false; // an error was reported
    bool aborted = false;
    bool utf8_reported = false;
    size_t gt_cache = 0; // first '>' at or after gt_from (npos when none)
    size_t gt_from = xml_stream_detail::npos;
    size_t first_cache = 0; // first character other than blank and '<' at or after first_from
    size_t first_from = xml_stream_detail::npos;

    // Buffered reading: text in base[0, size), followed by at least padding readable bytes: zero bytes after
    // the text in data, or, while the text is borrowed from a string stream, the string's own text after a
    // line break (the scans stop at the first line break, so what lies after it is never taken).
    bool buffered = false;
    std::streampos start;
    std::unique_ptr<char[]> data;
    const char* base = nullptr;
    size_t size = 0;
    size_t capacity = 0;      // room for text in data, padding not counted
    size_t next = 0;          // start of the next line in base
    int64_t dropped = 0;      // bytes consumed and removed from the front of base
    bool source_done = false; // the stream's buffer has nothing more
    std::string_view borrowed_rest; // the string stream's text after the borrowed part (while borrowing)
    bool borrowing = false;
    // Marks of the 64 bytes from window (window is npos when none are known).
    size_t window = xml_stream_detail::npos;
    xml_stream_detail::line_marks marks;
    std::string storage;        // line storage when reading line by line
    bool line_has_lt = false;   // the current line holds a '<'
    bool line_has_high = false; // the current line holds a byte above 0x7F
    bool line_has_amp = true;   // the current line may hold a '&'
    // line_bits: the current line was taken whole from the window of marks (nearly all lines; they are shorter
    // than 64 bytes and lie in the padded buffer), starting line_shift bytes into it.
    bool line_bits = false;
    unsigned line_shift = 0;

    // Where the current line holds the byte that marks picks (bit i for byte i); line_bits must be true.
    uint64_t line_marks_of(uint64_t xml_stream_detail::line_marks::*kind) const
    {
        return (marks.*kind >> line_shift) & ((uint64_t{1} << line.size()) - 1);
    }

    ptr make_node(std::string_view tag = {}, bool padded = false)
    {
        return std::allocate_shared<xml_stream>(xml_stream_detail::arena_allocator<xml_stream>(), reader_key(),
                                                tags.intern(tag, padded));
    }

    // Gives a node read from text the children gathered from children[first] on (they keep their order,
    // after any children the node has already).
    void hand_children(xml_stream& node, size_t first)
    {
        if (children.size() <= first)
            return;
        if (node.parts_ == nullptr) {
            static_assert(alignof(parts) <= 8 && sizeof(parts) % 8 == 0);
            node.parts_ = new (arena->place(sizeof(parts), alignof(parts))) parts;
            node.home_ = parts_home::arena;
        }
        child_list& list = node.parts_->children;
        if (list.empty()) {
            list.assign(std::make_move_iterator(children.begin() + static_cast<ptrdiff_t>(first)),
                        std::make_move_iterator(children.end()));
        } else {
            list.reserve(list.size() + children.size() - first);
            for (size_t i = first; i < children.size(); ++i)
                list.push_back(std::move(children[i]));
        }
        children.resize(first);
    }

    // A string stream's text is read in place rather than copied: all of it up to the last line break that
    // leaves padding bytes after it; the rest is copied when reached. The stream is moved only at the end, as
    // for any buffered reading.
    void borrow(std::string_view whole)
    {
        const auto at = static_cast<size_t>(static_cast<std::streamoff>(start));
        if (at >= whole.size() || whole.size() - at <= padding)
            return;
        const std::string_view text = whole.substr(at);
        const size_t last_break = text.rfind('\n', text.size() - padding - 1);
        if (last_break == std::string_view::npos)
            return;
        base = text.data();
        size = last_break + 1;
        borrowed_rest = text.substr(size);
        borrowing = true;
    }

    // The borrowed part is consumed (it ends on a line break, so no line is left half taken): the rest of the
    // string goes into a padded buffer of our own.
    bool end_borrowing()
    {
        borrowing = false;
        window = xml_stream_detail::npos;
        marks = {};
        dropped += static_cast<int64_t>(size);
        next = 0;
        size = borrowed_rest.size();
        capacity = size;
        data = std::make_unique_for_overwrite<char[]>(size + padding);
        std::memcpy(data.get(), borrowed_rest.data(), size);
        std::memset(data.get() + size, 0, padding);
        base = data.get();
        source_done = true;
        return size > 0;
    }

    bool refill()
    {
        if (borrowing)
            return end_borrowing();
        if (source_done)
            return false;
        window = xml_stream_detail::npos;
        marks = {};
        if (next > 0) {
            std::memmove(data.get(), base + next, size - next);
            size -= next;
            dropped += static_cast<int64_t>(next);
            next = 0;
        }
        if (capacity - size < chunk_size) {
            const size_t wanted = size + chunk_size;
            auto bigger = std::make_unique_for_overwrite<char[]>(wanted + padding);
            if (size > 0)
                std::memcpy(bigger.get(), data.get(), size);
            data = std::move(bigger);
            base = data.get();
            capacity = wanted;
        }
        const std::streamsize got = in.rdbuf()->sgetn(data.get() + size, static_cast<std::streamsize>(chunk_size));
        size += static_cast<size_t>(std::max<std::streamsize>(got, 0));
        std::memset(data.get() + size, 0, padding);
        if (got < static_cast<std::streamsize>(chunk_size))
            source_done = true;
        chunk_size = std::min(chunk_size * 2, max_chunk_size);
        return got > 0;
    }

    // The next line, from 64 bytes of marks when the line ends within them (nearly all lines), else from the
    // slow path.
    [[gnu::always_inline]] bool next_line(std::string_view& taken)
    {
        if (buffered && next < size) {
            size_t shift = next - window; // huge when no window is known
            if (shift >= 64 || (marks.breaks >> shift) == 0) {
                // The padding after the text makes 64 bytes readable from any position in it.
                window = next;
                marks = xml_stream_detail::mark_64(base + next);
                shift = 0;
            }
            const uint64_t breaks = marks.breaks >> shift;
            if (breaks != 0) {
                const unsigned length = static_cast<unsigned>(std::countr_zero(breaks));
                const uint64_t before = (uint64_t{1} << length) - 1;
                line_has_lt = ((marks.lts >> shift) & before) != 0;
                line_has_amp = ((marks.amps >> shift) & before) != 0;
                line_has_high = ((marks.highs >> shift) & before) != 0;
                line_bits = true;
                line_shift = static_cast<unsigned>(shift);
                // Both views made from the same two registers: copying one into the other would read back
                // as one 16-byte load the two halves just stored, which stalls the processor.
                const char* const text = base + next;
                taken = std::string_view(text, length);
                line = std::string_view(text, length);
                next += length + 1;
                good = true;
                fail = false;
                return true;
            }
        }
        const bool ok = next_line_slow();
        taken = line;
        return ok;
    }

    [[gnu::noinline]] bool next_line_slow()
    {
        line_has_lt = false;
        line_has_high = false;
        line_has_amp = true;
        line_bits = false;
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
        // Lines are short (ten bytes on average in a show): the marks of 64 bytes serve several lines, and
        // they tell on the way whether the line holds a '<' or a byte above 0x7F.
        size_t scanned = next;
        uint64_t seen_lt = 0;
        uint64_t seen_high = 0;
        for (;;) {
            while (scanned < size) {
                if (window == xml_stream_detail::npos || scanned < window || scanned >= window + 64) {
                    window = scanned;
                    marks = xml_stream_detail::mark_64(base + scanned);
                }
                const unsigned shift = static_cast<unsigned>(scanned - window);
                const uint64_t breaks = marks.breaks >> shift;
                if (breaks != 0) {
                    const unsigned length = static_cast<unsigned>(std::countr_zero(breaks));
                    const uint64_t before = (uint64_t{1} << length) - 1;
                    seen_lt |= (marks.lts >> shift) & before;
                    seen_high |= (marks.highs >> shift) & before;
                    const size_t end = scanned + length;
                    line = std::string_view(base + next, end - next);
                    next = end + 1;
                    line_has_lt = seen_lt != 0;
                    line_has_high = seen_high != 0;
                    good = true;
                    fail = false;
                    return true;
                }
                // The padding after the text holds no marks, so whole windows may be taken.
                seen_lt |= marks.lts >> shift;
                seen_high |= marks.highs >> shift;
                scanned = window + 64;
            }
            const size_t pending = size - next;
            if (refill()) {
                scanned = pending;
                continue;
            }
            if (next < size) { // the last line, without a line break
                line = std::string_view(base + next, size - next);
                next = size;
                line_has_lt = seen_lt != 0;
                line_has_high = seen_high != 0;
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

    // Reads the next line into line, and also into taken: the caller's copy of it stays in registers (reading
    // back the two halves just stored as one would stall the processor).
    bool read_line()
    {
        std::string_view taken;
        return read_line(taken);
    }
    [[gnu::always_inline]] bool read_line(std::string_view& taken)
    {
        const bool ok = next_line(taken);
        pos = 0;
        // (The caches serve the tag scans, which stop at once on a line without '<'.)
        if (line_has_lt)
            gt_from = first_from = xml_stream_detail::npos;
        if (line_has_high && !utf8_reported)
            check_utf8();
        return ok;
    }

    [[gnu::noinline]] void check_utf8()
    {
        if (string_utils::is_valid_utf8(line))
            return;
        utf8_reported = true;
        failed = true;
        log_error << log_module("core.xml")
                  << "The tagged text holds bytes that are not valid UTF-8; its texts may show wrong characters. "
                     "Re-save the file as UTF-8."
                  << log_end();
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

// A node built by the program: the node and its parts in one allocation.
struct xml_stream::built_node {
    own_parts parts;
    xml_stream node;

    explicit built_node(const std::string& tag) : node(&parts, tag) {}
};

xml_stream::xml_stream(const std::string& tag)
{
    auto* own = new own_parts;
    own->tag = tag;
    parts_ = own;
    tag_ = &own->tag;
    VESK_ASSERT(!tag.empty(), "xml_stream::xml_stream : invalid tag");
}

xml_stream::xml_stream(own_parts* beside, const std::string& tag)
    : parts_(beside), tag_(&beside->tag), home_(parts_home::beside)
{
    beside->tag = tag;
    VESK_ASSERT(!tag.empty(), "xml_stream::xml_stream : invalid tag");
}

xml_stream::xml_stream(reader_key, const std::string* tag) : tag_(tag) {}

xml_stream::xml_stream(std::istream& in, bool embedded)
{
    auto* own = new own_parts;
    parts_ = own;
    tag_ = &own->tag;
    reader context(in);
    read_document(context, embedded);
    // This node does not lie in the reading's arena, which may be gone before it.
    move_pieces_to_heap();
}

void xml_stream::move_pieces_to_heap()
{
    xml_stream_detail::node_arena* const arena = std::exchange(xml_stream_detail::reading_arena, nullptr);
    value_text(value_.data(), value_.size()).swap(value_);
    if (parts_ != nullptr && !parts_->children.empty()) {
        child_list children(std::make_move_iterator(parts_->children.begin()),
                            std::make_move_iterator(parts_->children.end()));
        parts_->children.swap(children);
    }
    xml_stream_detail::reading_arena = arena;
}

xml_stream::~xml_stream()
{
    if (parts_ == nullptr)
        return;
    xml_stream_detail::release_batch& batch = xml_stream_detail::releases;
    ++batch.depth;
    // The children lie apart from one another in memory (each after the subtree of the one before), and the
    // parts of each after its own subtree: ask for all of them at once rather than wait for each in turn.
    const child_list& children = parts_->children;
    for (const ptr& child : children)
        __builtin_prefetch(reinterpret_cast<const char*>(child.get()) - 16); // its control block
    for (const ptr& child : children)
        if (child->parts_ != nullptr)
            __builtin_prefetch(child->parts_);
    if (home_ == parts_home::heap)
        delete static_cast<own_parts*>(parts_);
    else if (home_ == parts_home::arena)
        parts_->~parts(); // the memory goes with the arena
    if (--batch.depth == 0)
        batch.flush();
}

const std::string& xml_stream::empty_text()
{
    static const std::string empty;
    return empty;
}

const xml_stream::child_list& xml_stream::empty_children()
{
    static const child_list empty;
    return empty;
}

xml_stream::own_parts& xml_stream::owned()
{
    if (parts_ != nullptr && home_ != parts_home::arena)
        return *static_cast<own_parts*>(parts_);
    auto* own = new own_parts;
    if (parts_ != nullptr) {
        own->children = std::move(parts_->children);
        parts_->~parts();
    }
    parts_ = own;
    home_ = parts_home::heap;
    return *own;
}

xml_stream::parts& xml_stream::children_parts()
{
    if (parts_ == nullptr) {
        parts_ = new own_parts;
        home_ = parts_home::heap;
    }
    return *parts_;
}

void xml_stream::set_header(const std::string& header)
{
    if (has_own_parts() || !header.empty())
        owned().header = header;
}

void xml_stream::set_footer(const std::string& footer)
{
    if (has_own_parts() || !footer.empty())
        owned().footer = footer;
}

xml_stream::ptr xml_stream::create(std::istream& in, bool embedded)
{
    reader context(in);
    auto node = context.make_node();
    node->read_document(context, embedded);
    return node;
}

xml_stream::ptr xml_stream::create(const std::string& tag)
{
    auto holder = std::make_shared<built_node>(tag);
    xml_stream* node = &holder->node;
    return ptr(std::move(holder), node);
}

xml_stream::ptr xml_stream::create(const std::string& tag, const std::string& text)
{
    auto node = create(tag);
    node->value_.assign(text.data(), text.size());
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
        if (kind == tag_kind::none && !context.line.empty())
            owned().header += context.line;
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
    if (!embedded && !context.aborted) {
        std::string footer;
        if (context.in >> footer)
            owned().footer = std::move(footer);
    }

    if (element == tag_kind::none || element == tag_kind::declaration) {
        context.failed = true;
        log_error << log_module("core.xml")
                  << "The tagged text holds no element (empty or not tagged text). Check that the right file was "
                     "chosen."
                  << log_end();
    } else if (element == tag_kind::closing) {
        context.failed = true;
        log_error << log_module("core.xml") << "The tagged text starts with the closing tag <" << *tag_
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
        parse_attributes(context, line.data() + blank, gt - blank);
    const std::string_view name = line.substr(region_begin, name_end - region_begin);
    if (parts_ != nullptr && home_ != parts_home::arena && tag_ == &own_parts_of()->tag)
        static_cast<own_parts*>(parts_)->tag.assign(name); // a node that owns its tag
    else
        tag_ = context.tags.intern(name, false);
    context.pos = gt + 1;
    return kind;
}

void xml_stream::parse_attributes(reader& context, const char* text, size_t size)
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
            auto child = context.make_node(name);
            child->value_.assign(value.data(), value.size());
            xml_stream_detail::unescape_in_place(child->value_);
            child->is_root_ = false;
            if (parts_ == nullptr) {
                parts_ = new (context.arena->place(sizeof(parts), alignof(parts))) parts;
                home_ = parts_home::arena;
            }
            parts_->children.push_back(std::move(child));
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
    const std::string& tag = *tag_;
    const size_t gt = lt + 2 + tag.size();
    if (gt >= line.size() || line[gt] != '>' || line.compare(lt + 2, tag.size(), tag) != 0 ||
        tag.find('>') != std::string::npos)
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

inline void xml_stream::open_child(reader& context, ptr&& child, int depth)
{
    if (depth >= max_depth) {
        log_error << log_module("core.xml") << "The tagged text nests elements deeper than " << max_depth
                  << " levels (at <" << *child->tag_
                  << ">); reading stopped there. The file is damaged or not a file of this program." << log_end();
        context.aborted = true;
        context.failed = true;
    } else {
        child->build(context, depth + 1);
    }
    child->is_root_ = false;
    context.children.push_back(std::move(child));
}

void xml_stream::build(reader& context, int depth, bool first_pass, bool line_pending, bool may_hold_entities)
{
    const size_t first_child = context.children.size();
    bool building_done = false;
    for (;; first_pass = false) {
        std::string_view line;
        if (line_pending) {
            line_pending = false;
            line = context.line;
            goto take_line;
        }
        if (!context.rest_empty()) {
            if (consume_closing_tag(context)) {
                building_done = true;
                break;
            }
            if (context.aborted)
                break;
            const tag_kind kind = classify_line(context);
            if (kind == tag_kind::opening || kind == tag_kind::empty_element || kind == tag_kind::declaration) {
                auto child = context.make_node();
                const tag_kind parsed = child->parse_tag(context);
                if (parsed == tag_kind::none) {
                    may_hold_entities = true;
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
            may_hold_entities = true;
            append_value_text(context);
            continue;
        }
        // (An empty rest never holds the closing tag.)
        if (context.aborted || context.fail)
            break;
        if (!context.read_line(line))
            continue;
    take_line:
        // The three shapes of most lines, taken at once: a line of text without '<' (appended whole), the
        // closing tag alone, and an opening tag alone "<name>" (a child built right away). Every other line goes
        // through the general steps above.
        if (!context.line_has_lt) {
            if (!first_pass)
                value_ += '\n';
            value_.append(line);
            may_hold_entities = may_hold_entities || context.line_has_amp;
            context.pos = line.size();
            continue;
        }
        const size_t size = line.size();
        if (size < 3 || line[0] != '<' || line[size - 1] != '>') {
            if (!first_pass && classify_line(context) == tag_kind::none)
                value_ += '\n';
            continue;
        }
        // "</tag>" alone closes the element: what the closing check would find on the next pass.
        const std::string& tag = *tag_;
        if (line[1] == '/') {
            if (size == tag.size() + 3 && size >= 4 &&
                (context.line_bits ? xml_stream_detail::equal_bytes(line.data() + 2, tag, tag.size())
                                   : std::memcmp(line.data() + 2, tag.data(), tag.size()) == 0)) {
                context.pos = size;
                building_done = true;
                break;
            }
        } else if (context.line_bits
                       ? context.line_marks_of(&xml_stream_detail::line_marks::lts) == 1 &&
                             context.line_marks_of(&xml_stream_detail::line_marks::gts) == uint64_t{1} << (size - 1) &&
                             context.line_marks_of(&xml_stream_detail::line_marks::blanks) == 0 && line[1] != '?' &&
                             line[size - 2] != '/'
                       : xml_stream_detail::is_plain_opening_line(line)) {
            context.pos = size;
            ptr child = context.make_node(line.substr(1, size - 2), context.line_bits);
            if (depth >= max_depth) {
                open_child(context, std::move(child), depth); // reported there
                continue;
            }
            // The first two passes of the child's own loop, taken here for the most common element, a text
            // line and the closing tag; any other line hands the child its loop where these passes left it.
            bool child_first_pass = true;
            bool child_line_pending = false;
            bool child_entities = false;
            std::string_view text;
            if (context.read_line(text)) {
                child_line_pending = true;
                if (!context.line_has_lt) {
                    child->value_.append(text);
                    child_entities = context.line_has_amp;
                    context.pos = text.size();
                    child_first_pass = false;
                    child_line_pending = false;
                    std::string_view closing;
                    if (context.read_line(closing)) {
                        const std::string& child_tag = *child->tag_;
                        const size_t closing_size = closing.size();
                        if (closing_size == child_tag.size() + 3 && closing_size >= 4 && closing[0] == '<' &&
                            closing[1] == '/' && closing[closing_size - 1] == '>' &&
                            (context.line_bits
                                 ? xml_stream_detail::equal_bytes(closing.data() + 2, child_tag, child_tag.size())
                                 : std::memcmp(closing.data() + 2, child_tag.data(), child_tag.size()) == 0)) {
                            context.pos = closing_size;
                            if (child_entities)
                                xml_stream_detail::unescape_in_place(child->value_);
                            child->is_root_ = false;
                            context.children.push_back(std::move(child));
                            continue;
                        }
                        child_line_pending = true;
                    }
                }
            }
            child->build(context, depth + 1, child_first_pass, child_line_pending, child_entities);
            child->is_root_ = false;
            context.children.push_back(std::move(child));
            continue;
        }
        if (!first_pass && classify_line(context) == tag_kind::none)
            value_ += '\n';
    }
    context.hand_children(*this, first_child);
    if (!building_done && !context.aborted) {
        context.failed = true;
        const std::string message =
            "xml_stream::build : an error occured during building process, cannot find closing for tag <" + *tag_ +
            ">.";
        VESK_ASSERT(building_done, message.c_str());
    }
    if (may_hold_entities)
        xml_stream_detail::unescape_in_place(value_);
}

void xml_stream::add_sub_stream(const ptr& child)
{
    if (!child)
        return;
    child->is_root_ = false;
    children_parts().children.push_back(child);
}

std::string xml_stream::to_string() const
{
    std::string out;
    append_to(out);
    return out;
}

// Writes into the output string through a raw pointer: the string grows in large steps and is cut to the text
// written at the end, so that each piece of text costs one copy and no check of the string's own.
struct xml_stream::text_writer {
    std::string& out;
    size_t used;
    char* data;
    size_t room;

    explicit text_writer(std::string& target)
        : out(target), used(target.size()), data(target.data()), room(target.size())
    {
    }
    ~text_writer() { out.resize(used); }
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;

    // Makes room for n more bytes.
    void reserve(size_t n)
    {
        if (used + n > room)
            grow(n);
    }
    [[gnu::noinline]] void grow(size_t n)
    {
        out.resize(std::max({used + n, 2 * room, size_t{4096}}));
        data = out.data();
        room = out.size();
    }
    // Room for the bytes must have been reserved.
    void put(const char* text, size_t n)
    {
        std::memcpy(data + used, text, n);
        used += n;
    }
    void put(char c) { data[used++] = c; }

    // The value with '&', '<' and '>' written as entities.
    void put_escaped(std::string_view text)
    {
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c != '&' && c != '<' && c != '>')
                continue;
            const std::string_view entity = c == '&'   ? std::string_view("&amp;")
                                            : c == '<' ? std::string_view("&lt;")
                                                       : std::string_view("&gt;");
            reserve(i - start + entity.size() + (text.size() - i));
            put(text.data() + start, i - start);
            put(entity.data(), entity.size());
            start = i + 1;
        }
        reserve(text.size() - start);
        put(text.data() + start, text.size() - start);
    }
};

void xml_stream::append_to(std::string& out) const
{
    text_writer writer(out);
    write_to(writer);
}

void xml_stream::write_to(text_writer& writer) const
{
    if (has_own_parts() && !own_parts_of()->header.empty()) {
        VESK_ASSERT(is_root_, "xml_stream::to_string : header should not be present for sub stream");
        const std::string& header = own_parts_of()->header;
        writer.reserve(header.size() + 1);
        writer.put(header.data(), header.size());
        writer.put('\n');
    }
    const std::string& tag = *tag_;
    writer.reserve(tag.size() + 3 + value_.size() + 1);
    writer.put('<');
    writer.put(tag.data(), tag.size());
    writer.put(">\n", 2);
    if (!value_.empty()) {
        writer.put_escaped(value_);
        writer.reserve(1);
        writer.put('\n');
    }
    if (parts_ != nullptr)
        for (const ptr& child : parts_->children)
            child->write_to(writer);
    writer.reserve(tag.size() + 4);
    writer.put("</", 2);
    writer.put(tag.data(), tag.size());
    writer.put(">\n", 2);
    if (has_own_parts() && !own_parts_of()->footer.empty()) {
        VESK_ASSERT(is_root_, "xml_stream::to_string : footer should not be present for sub stream");
        const std::string& footer = own_parts_of()->footer;
        writer.reserve(footer.size() + 1);
        writer.put(footer.data(), footer.size());
        writer.put('\n');
    }
}

const xml_stream* xml_stream::find(const std::string& name) const
{
    if (*tag_ == name)
        return this;
    for (const ptr& child : sub_streams())
        if (const xml_stream* found = child->find(name))
            return found;
    return nullptr;
}

bool xml_stream::get_value(const std::string& name, std::string& out) const
{
    const xml_stream* node = find(name);
    if (!node)
        return false;
    out.assign(node->value_.data(), node->value_.size());
    return true;
}

std::string xml_stream::get_value_text(const std::string& name) const
{
    const xml_stream* node = find(name);
    return node ? std::string(node->value_.data(), node->value_.size()) : std::string();
}

#define VESK_XML_STREAM_CONVERSIONS(T)                                                             \
    template <>                                                                                    \
    bool xml_stream::get_value<T>(const std::string& name, T& out) const                           \
    {                                                                                              \
        const xml_stream* node = find(name);                                                       \
        return node != nullptr && xml_stream_detail::convert(std::string_view(node->value_), out); \
    }                                                                                              \
    template <>                                                                                    \
    bool xml_stream::extract_value<T>(T & out) const                                               \
    {                                                                                              \
        return !value_.empty() && xml_stream_detail::convert(std::string_view(value_), out);       \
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
    for (const ptr& child : sub_streams())
        if (*child->tag_ == name)
            found.push_back(child);
    return found;
}

void xml_stream::find_recursive(const std::string& name, std::vector<ptr>& found) const
{
    for (const ptr& child : sub_streams()) {
        if (*child->tag_ == name)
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
    for (const ptr& child : sub_streams())
        if (*child->tag_ == name)
            return child;
    return nullptr;
}

int64_t xml_stream::estimated_size() const
{
    int64_t size = 529 + static_cast<int64_t>(header().size() + footer().size() + tag_->size() + value_.size());
    for (const ptr& child : sub_streams())
        size += child->estimated_size();
    const child_list& children = sub_streams();
    size += 16 * static_cast<int64_t>(children.capacity() - children.size());
    return size;
}

} // namespace vesk
