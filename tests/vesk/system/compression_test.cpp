#include "vesk/system/compression.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace vesk::system {
namespace {

std::string random_bytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Python's zlib on a file: "decompress" (zlib format), "decompress_raw", "crc32".
std::string python_zlib(const std::string& operation, const std::string& input_path)
{
    const std::string expression = operation == "decompress"       ? "zlib.decompress(d)"
                                   : operation == "decompress_raw" ? "zlib.decompress(d, -15)"
                                                                   : "str(zlib.crc32(d)).encode()";
    return test::command_output("python3 -c 'import sys, zlib; d = open(\"" + input_path +
                                "\", \"rb\").read(); sys.stdout.buffer.write(" + expression + ")'");
}

class compression_python : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_TOOL(test::missing_program("python3", "python3")); }
    test::temp_dir dir;
};

TEST_F(compression_python, python_reads_what_we_compress)
{
    struct input_case {
        std::string name;
        std::string bytes;
    };
    const input_case cases[] = {
        {"empty", ""},
        {"exactly two chunks", std::string(32768, 'a')},
        {"incompressible, several chunks", random_bytes(100000, 1)},
        {"text", "line one\nline two\n"},
    };
    for (const auto& item : cases) {
        for (const bool raw : {false, true}) {
            SCOPED_TRACE(item.name + (raw ? " raw" : " zlib"));
            std::istringstream input(item.bytes);
            std::string output = "prefix";
            ASSERT_EQ(zlib_utils::compress(input, output, raw ? -1 : 1, nullptr, 16384, raw), 0);
            ASSERT_EQ(output.substr(0, 6), "prefix"); // appended, never replaced
            test::write_file(dir.file("c.bin"), output.substr(6));
            EXPECT_EQ(python_zlib(raw ? "decompress_raw" : "decompress", dir.file("c.bin")), item.bytes);
        }
    }

    // With the caller's output buffer and a stream already read to its end (it is rewound).
    std::istringstream input("rewind me");
    std::string ignored;
    std::getline(input, ignored);
    unsigned char buffer[64];
    std::string output;
    ASSERT_EQ(zlib_utils::compress(input, output, 1, buffer, sizeof buffer, false), 0);
    test::write_file(dir.file("c.bin"), output);
    EXPECT_EQ(python_zlib("decompress", dir.file("c.bin")), "rewind me");
}

TEST_F(compression_python, crc_matches_python)
{
    const std::string bytes = random_bytes(50000, 2);
    test::write_file(dir.file("d.bin"), bytes);
    std::istringstream input(bytes);
    EXPECT_EQ(std::to_string(zlib_utils::crc32_stream(input)), python_zlib("crc32", dir.file("d.bin")));
    std::istringstream empty("");
    EXPECT_EQ(zlib_utils::crc32_stream(empty), 0u);
}

// The packing tool's side, written in Python from the same three constants.
std::string pack_with_python(const test::temp_dir& dir, const std::vector<std::string>& texts)
{
    std::string pieces;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string path = dir.file("piece" + std::to_string(i));
        test::write_file(path, texts[i]);
        const std::string piece = test::command_output(
            "python3 -c 'import sys, zlib, base64; d = zlib.compress(open(\"" + path +
            "\", \"rb\").read()); d = bytes(b ^ " + std::to_string(zlib_utils::packed_text_key) +
            " for b in d); sys.stdout.write(base64.b64encode(d).decode().rstrip(\"=\").replace(\"" +
            std::string(1, zlib_utils::packed_text_replaced) + "\", \"" +
            std::string(1, zlib_utils::packed_text_replacement) + "\"))'");
        pieces += (i == 0 ? "" : "*") + piece;
    }
    return pieces;
}

TEST_F(compression_python, unpacks_what_python_packs)
{
    const std::string first = "void main()\r\n{\r\n" + std::string(300000, ' ') + "}\r\n";
    const std::string second = "// second part\n";
    const std::string packed = pack_with_python(dir, {first, second});

    std::string expected = first + second;
    for (auto& c : expected) {
        if (c == '\r')
            c = '\n';
    }
    EXPECT_EQ(zlib_utils::unpack_text(packed), expected);
    EXPECT_EQ(zlib_utils::unpack_text("**" + packed + "*"), expected); // empty pieces are skipped

    // A text that unpacks past the limit is refused, not allocated.
    EXPECT_EQ(zlib_utils::unpack_text(packed, 1000), "");
}

TEST(compression, bad_packed_texts_give_nothing)
{
    std::string good;
    {
        // A valid piece made here, to damage in several ways.
        std::istringstream input("shader text");
        std::string compressed;
        ASSERT_EQ(zlib_utils::compress(input, compressed), 0);
        for (auto& c : compressed)
            c = static_cast<char>(static_cast<unsigned char>(c) ^ zlib_utils::packed_text_key);
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        uint32_t bits = 0;
        int count = 0;
        for (const unsigned char byte : compressed) {
            bits = (bits << 8) | byte;
            count += 8;
            while (count >= 6) {
                count -= 6;
                good += alphabet[(bits >> count) & 63];
            }
        }
        if (count > 0)
            good += alphabet[(bits << (6 - count)) & 63];
        for (auto& c : good) {
            if (c == zlib_utils::packed_text_replaced)
                c = zlib_utils::packed_text_replacement;
        }
    }
    ASSERT_EQ(zlib_utils::unpack_text(good), "shader text");

    const std::string bad[] = {
        good.substr(0, good.size() - 4), // cut short
        good + "*" + "!!!!",             // a piece that is not base64
        "AAAA",                          // base64, but no zlib stream
        good.substr(0, 1),               // too short to hold a byte
    };
    for (const auto& text : bad)
        EXPECT_EQ(zlib_utils::unpack_text(text), "") << text;
    EXPECT_EQ(zlib_utils::unpack_text(""), "");
}

TEST(compression, base64_decoding)
{
    struct decode_case {
        std::string text;
        std::string bytes;
    };
    const decode_case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE", "Ma"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {"T!==", ""},
        {"TW=E", ""},
        {"TWFu\n", ""},
        {"----", "\xff\xff\xff"},
        {"////", "\xff\xff\xff"},
    };
    for (const auto& item : cases) {
        const auto decoded = zlib_utils::base64_decode(item.text);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), item.bytes) << item.text;
    }
}

} // namespace
} // namespace vesk::system
