#pragma once

// xml_stream: the engine's in-memory tree of tagged text with its own line-oriented reader and writer.
//
// A node has a tag, a text value and an ordered list of children (held by shared pointers; lookups hand out
// further pointers to the same nodes, never copies). A node created on its own is a root and may carry a
// header line (written before its opening tag) and a footer word (written after its closing tag).
// Undo actions, clipboard contents and the media library's documents are kept in these trees, and readers of
// larger formats hand their stream to the reading constructor to take in one embedded element at a time.
//
// Text form: one element per tag pair, plain text values between tags, attributes of a tag read as child
// elements, a declaration line ("<?...?>") tolerated at the top. The writer puts every tag and every value on
// lines of their own, without indentation, and escapes "&", "<", ">" in values; the reader turns those three
// entities back (text written without entities reads the same). The reader is tolerant: what it cannot place
// becomes text. Bad input (an element never closed, nesting deeper than max_depth, invalid UTF-8, no element
// at all) is logged and makes is_valid() false; what was read so far stays in the tree. Nothing throws.
//
// Threads: no locks. One thread at a time builds, reads or writes a tree; a finished tree may be handed to
// another thread.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class xml_stream;

namespace xml_stream_detail {

// Memory for the value texts and child lists of nodes: from the node arena of the reading under way on this
// thread (a document's nodes then need no allocation of their own, and releasing them frees no memory one
// piece at a time), otherwise from the heap. Each piece knows where it came from.
void* allocate_piece(size_t bytes);
void release_piece(void* memory) noexcept;

template <class T>
struct piece_allocator {
    static_assert(alignof(T) <= 8, "pieces are aligned to 8 bytes");
    using value_type = T;

    piece_allocator() = default;
    template <class U>
    piece_allocator(const piece_allocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocate_piece(n * sizeof(T)));
    }
    void deallocate(T* memory, size_t) noexcept { release_piece(memory); }
    template <class U>
    bool operator==(const piece_allocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace xml_stream_detail

class xml_stream {
public:
    using ptr = std::shared_ptr<xml_stream>;
    // The children of a node (a vector of shared pointers whose storage may lie in the reading's arena).
    using child_list = std::vector<ptr, xml_stream_detail::piece_allocator<ptr>>;
    // Elements nested deeper than this end the reading (reported; is_valid() false).
    static constexpr int max_depth = 256;

    // --- Construction -------------------------------------------------------------------------------------
    // A root node with the tag (an empty tag is reported and the node made all the same).
    explicit xml_stream(const std::string& tag);
    // Reads one element. embedded false: a whole document, and one word after the element is read as the
    // footer. embedded true: the caller reads the surrounding text itself; whole lines are consumed.
    xml_stream(std::istream& in, bool embedded);
    ~xml_stream();
    xml_stream(const xml_stream&) = delete;
    xml_stream& operator=(const xml_stream&) = delete;

    static ptr create(std::istream& in, bool embedded);
    static ptr create(const std::string& tag);
    // Value taken verbatim (escaped only when written).
    static ptr create(const std::string& tag, const std::string& text);
    static ptr create(const std::string& tag, const char* text);
    // Value in decimal; bool as 1 or 0; double as the shortest text that reads back to the same value (a
    // non-finite double as 0).
    static ptr create(const std::string& tag, int value);
    static ptr create(const std::string& tag, bool value);
    static ptr create(const std::string& tag, uint32_t value);
    static ptr create(const std::string& tag, int64_t value);
    static ptr create(const std::string& tag, uint64_t value);
    static ptr create(const std::string& tag, double value);

    // --- Building and writing ----------------------------------------------------------------------------
    // Appends a child (a null pointer is ignored); the child stops being a root.
    void add_sub_stream(const ptr& child);
    // The text form of the node and its descendants, every line ended by "\n".
    std::string to_string() const;
    // Appends the text form to out (for writers that assemble large documents).
    void append_to(std::string& out) const;

    // --- Lookups (tags compared exactly) -----------------------------------------------------------------
    // Pre-order search (the node itself first). Copies the whole value of the first match; false and the
    // output untouched when nothing matches.
    bool get_value(const std::string& name, std::string& out) const;
    // The value of the first match, or an empty string.
    std::string get_value_text(const std::string& name) const;
    // The same search, then one formatted conversion of the value (leading white space skipped, text after
    // the number ignored). False, with the output untouched, when no node matches or when the value does not
    // convert (empty, not a number, out of range). Members: int, unsigned, int64_t, uint64_t, char (the first
    // non-blank character), float, double, bool (a number: 0 false, any other true), std::string (the first
    // word; an empty value gives the empty string).
    template <class T>
    bool get_value(const std::string& name, T& out) const;
    // Converts the node's own value the same way.
    template <class T>
    bool extract_value(T& out) const;
    // Direct children with the tag, in order.
    std::vector<ptr> get_sub_streams(const std::string& name) const;
    // All descendants (the node excluded) with the tag, in pre-order.
    std::vector<ptr> find_sub_streams_recursive(const std::string& name) const;
    // First direct child with the tag, or null.
    ptr get_sub_stream(const std::string& name) const;

    // --- Fields ------------------------------------------------------------------------------------------
    const std::string& tag() const { return *tag_; }
    // A copy of the value (the node keeps its own in the reading's arena).
    std::string value() const { return std::string(value_.data(), value_.size()); }
    void set_value(const std::string& value) { value_.assign(value.data(), value.size()); }
    const std::string& header() const { return has_own_parts() ? own_parts_of()->header : empty_text(); }
    void set_header(const std::string& header);
    const std::string& footer() const { return has_own_parts() ? own_parts_of()->footer : empty_text(); }
    void set_footer(const std::string& footer);
    const child_list& sub_streams() const { return parts_ ? parts_->children : empty_children(); }
    bool is_root() const { return is_root_; }
    // False when reading this tree reported an error (see the class comment); true for built trees.
    bool is_valid() const { return valid_; }

    // Memory estimate used to bound the undo stack: 529 + lengths of header, footer, tag and value + the
    // children's estimates + 16 per spare slot of the child list.
    int64_t estimated_size() const;

    // Only the reader can make this key: nodes read from text are made through it (public only so that
    // allocate_shared can reach the constructor). The tag belongs to the reading's node arena.
    class reader_key {
        friend class xml_stream;
        reader_key() = default;
    };
    xml_stream(reader_key, const std::string* tag);

private:
    struct reader;
    struct built_node;
    struct text_writer;
    // A document of a show holds hundreds of thousands of nodes, most of them leaves without header or
    // footer, so a node keeps only its tag (shared by the nodes of one reading that have the same tag), its
    // value and a pointer to the parts that few nodes need.
    struct parts {
        child_list children;
    };
    struct own_parts : parts {
        std::string tag; // the tag of a node not read from text
        std::string header;
        std::string footer;
    };
    // Where parts_ lives: in the reading's arena (children only; destroyed in place), on the heap (deleted),
    // or in the same allocation as the node (destroyed with it).
    enum class parts_home : unsigned char { arena, heap, beside };
    enum class tag_kind { none, opening, closing, empty_element, declaration };
    // The value text, in the reading's arena for a node read from text.
    using value_text = std::basic_string<char, std::char_traits<char>, xml_stream_detail::piece_allocator<char>>;

    xml_stream(own_parts* beside, const std::string& tag);
    void read_document(reader& context, bool embedded);
    static tag_kind classify_line(reader& context);
    tag_kind parse_tag(reader& context);
    void parse_attributes(reader& context, const char* text, size_t size);
    // Reads the element's content. The defaults start it afresh; the reader's leaf shortcut may hand over an
    // element whose first passes it has taken (line_pending: the line just read is still to be taken).
    void build(reader& context, int depth, bool first_pass = true, bool line_pending = false,
               bool may_hold_entities = false);
    void open_child(reader& context, ptr&& child, int depth);
    bool consume_closing_tag(reader& context) const;
    void append_value_text(reader& context);
    void write_to(text_writer& writer) const;
    const xml_stream* find(const std::string& name) const;
    void find_recursive(const std::string& name, std::vector<ptr>& found) const;
    static const std::string& empty_text();
    static const child_list& empty_children();
    // Moves the value and the child list of a node that is not in the reading's arena to the heap.
    void move_pieces_to_heap();
    bool has_own_parts() const { return parts_ != nullptr && home_ != parts_home::arena; }
    const own_parts* own_parts_of() const { return static_cast<const own_parts*>(parts_); }
    // The parts, made on the heap (or moved there from the arena) when the node needs a header or footer.
    own_parts& owned();
    // The parts, made on the heap when the node has none.
    parts& children_parts();

    parts* parts_ = nullptr; // null while the node has no child, header, footer or own tag
    const std::string* tag_; // never null
    value_text value_;
    parts_home home_ = parts_home::heap;
    bool is_root_ = true;
    bool valid_ = true;
};

template <>
bool xml_stream::get_value<int>(const std::string& name, int& out) const;
template <>
bool xml_stream::get_value<unsigned>(const std::string& name, unsigned& out) const;
template <>
bool xml_stream::get_value<int64_t>(const std::string& name, int64_t& out) const;
template <>
bool xml_stream::get_value<uint64_t>(const std::string& name, uint64_t& out) const;
template <>
bool xml_stream::get_value<char>(const std::string& name, char& out) const;
template <>
bool xml_stream::get_value<float>(const std::string& name, float& out) const;
template <>
bool xml_stream::get_value<double>(const std::string& name, double& out) const;
template <>
bool xml_stream::get_value<bool>(const std::string& name, bool& out) const;
template <>
bool xml_stream::get_value<std::string>(const std::string& name, std::string& out) const;

template <>
bool xml_stream::extract_value<int>(int& out) const;
template <>
bool xml_stream::extract_value<unsigned>(unsigned& out) const;
template <>
bool xml_stream::extract_value<int64_t>(int64_t& out) const;
template <>
bool xml_stream::extract_value<uint64_t>(uint64_t& out) const;
template <>
bool xml_stream::extract_value<char>(char& out) const;
template <>
bool xml_stream::extract_value<float>(float& out) const;
template <>
bool xml_stream::extract_value<double>(double& out) const;
template <>
bool xml_stream::extract_value<bool>(bool& out) const;
template <>
bool xml_stream::extract_value<std::string>(std::string& out) const;

} // namespace vesk
