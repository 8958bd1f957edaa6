// Feeds arbitrary bytes to the readers of tagged text: the xml_stream tree reader (whole document and
// embedded), the tag helpers' xml_reader with nested handlers, the value readers and the multi-line text
// reader. Also checks that any text stored as a value survives a write and a read unchanged, and that a
// multi-line text read writes back to a text that reads the same.
#include "fuzz/fuzz_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_stream.h"
#include "vesk/core/xml_utils.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void exercise_tree(const std::string& text)
{
    std::istringstream in(text);
    const auto tree = vesk::xml_stream::create(in, false);
    std::string value;
    int number = 0;
    double real = 0;
    bool flag = false;
    tree->get_value("a", value);
    tree->get_value("a", number);
    tree->get_value("b", real);
    tree->get_value("c", flag);
    tree->find_sub_streams_recursive("a");
    (void)tree->estimated_size();
    const std::string written = tree->to_string();
    std::istringstream again(written);
    vesk::xml_stream::create(again, true);

    // Nodes kept after their document is released keep their values and children (they lie in the reading's
    // arena); a root read by the constructor does not lie in it and keeps its own.
    std::vector<vesk::xml_stream::ptr> kept;
    std::string before;
    {
        std::istringstream kept_in(text);
        const auto document = vesk::xml_stream::create(kept_in, false);
        for (const auto& child : document->sub_streams()) {
            kept.push_back(child);
            child->append_to(before);
        }
    }
    std::string after;
    for (const auto& child : kept)
        child->append_to(after);
    if (after != before)
        std::abort();
    {
        std::istringstream root_in(text);
        const vesk::xml_stream root(root_in, false);
        if (root.to_string() != written)
            std::abort();
    }

    // Embedded elements one after the other, as the readers of larger formats take them.
    std::istringstream embedded(text);
    for (int i = 0; i < 4 && embedded.good(); ++i)
        vesk::xml_stream::create(embedded, true);
}

void exercise_reader(const std::string& text)
{
    std::istringstream in(text);
    {
        vesk::xml_reader reader(in);
        int count = 0;
        reader.handlers["a"] = [&] {
            int value = 0;
            in >> value;
        };
        reader.handlers["b"] = [&] {
            reader.handlers["a"] = [&] { ++count; };
            reader.handlers["b"] = [&] {
                std::string word;
                in >> word;
            };
        };
        reader.dispatch_children();
        for (int i = 0; i < 8 && in.good(); ++i) {
            if (!reader.read_element("c", [&](vesk::xml_reader& r) { r.handlers["a"] = [&] { ++count; }; }))
                reader.skip_tag();
        }
        reader.handlers["d"] = [] {};
    }

    std::istringstream values(text);
    int i = 0;
    double d = 0;
    bool b = false;
    std::string s;
    std::pair<float, float> p;
    vesk::xml_utils::read_value(values, "i", i);
    vesk::xml_utils::read_value(values, "d", d);
    vesk::xml_utils::read_value(values, "b", b);
    vesk::xml_utils::read_value(values, "s", s);
    vesk::xml_utils::read_value(values, "p", p);
    double matrix[16];
    vesk::xml_utils::read_matrix4(values, matrix);

    // The multi-line text reader: what it reads, the string writer writes as text that reads back the same.
    std::istringstream lines(text);
    const std::string block = vesk::string_utils::read_text_until_tag(lines, "</t>");
    std::istringstream written(vesk::xml_utils::make_tag_string("t", block));
    std::string open;
    written >> open;
    std::string again;
    if (!vesk::string_utils::read_text_block(written, "</t>", again) || again != block)
        std::abort();
}

// Any bytes stored as values are written and read back unchanged.
void check_round_trip(const std::string& text)
{
    auto root = vesk::xml_stream::create("root");
    size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t end = std::min(text.size(), start + text.size() / 3 + 1);
        root->add_sub_stream(vesk::xml_stream::create("t", text.substr(start, end - start)));
        start = end;
    }
    std::istringstream in(root->to_string());
    const auto back = vesk::xml_stream::create(in, false);
    const auto original = root->get_sub_streams("t");
    const auto read = back->get_sub_streams("t");
    if (read.size() != original.size())
        std::abort();
    for (size_t k = 0; k < read.size(); ++k)
        if (read[k]->value() != original[k]->value())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_xml_stream", true);
    char folder[] = "/tmp/vesk_fuzz_xml_XXXXXX";
    if (mkdtemp(folder) != nullptr)
        vesk::log_manager::set_log_directory(folder);
    vesk::log_manager::instance()->stop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    exercise_tree(text);
    exercise_reader(text);
    check_round_trip(text);
    return 0;
}
