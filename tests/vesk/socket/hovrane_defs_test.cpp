// The Hovrane message format: the exact lines of a written message, values and binary parts read back byte
// for byte, and a binary length that claims more than the datagram holds.

#include "vesk/socket/hovrane_defs.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::socket {
namespace {

TEST(hovrane_defs, a_program_name_message_is_twelve_lines)
{
    const std::string text = write_hovrane_message(2, "sorvel", "");
    EXPECT_EQ(text, std::string(hovrane_magic) +
                        "\n<version/> 1 0\n<command>\n<type>\n2\n</type>\n<value>\nsorvel\n</value>\n\n</command>\n" +
                        hovrane_magic);
}

TEST(hovrane_defs, reads_back_what_it_writes)
{
    struct row {
        int32_t type;
        std::string value;
        std::string bin;
    };
    const row rows[] = {
        {1, "", ""},
        {7, "", ""},
        {2, "first line\nsecond line", ""},
        {-5, "", std::string("a\n</bin>\n b \0 c\n", 16)},
        {3, "v", "\n\n"},
    };
    for (const row& r : rows) {
        int32_t type = -1;
        std::string value;
        std::string bin;
        EXPECT_TRUE(read_hovrane_message(write_hovrane_message(r.type, r.value, r.bin), type, value, bin));
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(value, r.value);
        EXPECT_EQ(bin, r.bin);
    }
}

TEST(hovrane_defs, refuses_what_is_no_message_and_lengths_beyond_the_datagram)
{
    int32_t type = -1;
    std::string value;
    std::string bin;
    EXPECT_FALSE(read_hovrane_message("", type, value, bin));
    EXPECT_FALSE(read_hovrane_message("<command> <type> 7 </type> </command>", type, value, bin));
    EXPECT_FALSE(
        read_hovrane_message(std::string(hovrane_magic) + "\n<version/> 1 0\n" + hovrane_magic, type, value, bin));
    EXPECT_EQ(type, -1);

    // A length far beyond the bytes that follow: nothing is read past the datagram, nothing is allocated for it.
    for (const char* length : {"18446744073709551615", "4096", "78"}) {
        SCOPED_TRACE(length);
        const std::string text = std::string(hovrane_magic) + "\n<command>\n<bin>\n" + length +
                                 "\nshort\n</bin>\n<type>\n9\n</type>\n</command>\n" + hovrane_magic;
        bin.clear();
        type = -1;
        read_hovrane_message(text, type, value, bin);
        EXPECT_TRUE(bin.empty());
    }
    // A zero length at the very end of the text (found by the fuzz target: the position then reads as -1).
    EXPECT_FALSE(read_hovrane_message(std::string(hovrane_magic) + "\n<command>\n<bin>\n0", type, value, bin));
    // Exactly the bytes left is still a binary part.
    const std::string exact = std::string(hovrane_magic) + "\n<command>\n<bin>\n5\nabcde";
    EXPECT_FALSE(read_hovrane_message(exact, type, value, bin));
    EXPECT_EQ(bin, "abcde");
}

} // namespace
} // namespace vesk::socket
