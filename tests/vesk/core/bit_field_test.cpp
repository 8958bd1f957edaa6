#include "vesk/core/bit_field.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

log_entry last_entry()
{
    auto all = log_manager::instance()->messages();
    return all.empty() ? log_entry{} : all.back();
}

TEST(bit_field, is_exactly_its_word)
{
    static_assert(sizeof(bit_field<uint32_t>) == sizeof(uint32_t));
    static_assert(sizeof(bit_field<uint8_t>) == sizeof(uint8_t));
}

TEST(bit_field, single_bits_are_set_and_cleared_without_touching_the_others)
{
    bit_field<uint32_t> flags;
    flags.set_bit_value(31, true);
    flags.set_bit_value(0, true);
    flags.set_bit_value(5, true);
    EXPECT_EQ(flags.word, 0x80000021u);
    EXPECT_TRUE(flags.get_bit_value(31));
    EXPECT_TRUE(flags.get_bit_value(5));
    EXPECT_FALSE(flags.get_bit_value(6));

    flags.set_bit_value(5, true); // already set: unchanged
    EXPECT_EQ(flags.word, 0x80000021u);
    flags.set_bit_value(5, false);
    EXPECT_EQ(flags.word, 0x80000001u);
    flags.set_bit_value(7, false); // already clear: unchanged
    EXPECT_EQ(flags.word, 0x80000001u);

    bit_field<uint32_t> all(0xFFFFFFFFu);
    all.set_bit_value(17, false);
    EXPECT_EQ(all.word, 0xFFFDFFFFu);
}

TEST(bit_field, a_bit_past_the_word_is_reported_reads_false_and_changes_nothing)
{
    bit_field<uint32_t> flags(0xFFFFFFFFu);
    for (uint8_t bit : {uint8_t(32), uint8_t(40), uint8_t(255)}) {
        EXPECT_FALSE(flags.get_bit_value(bit));
        auto report = last_entry();
        EXPECT_EQ(report.level, log_level::error);
        EXPECT_NE(report.text.find("VESK_ASSERT\n"), std::string::npos);
        EXPECT_NE(report.text.find("Assertion: bit < (int)sizeof( type ) * 8\n"), std::string::npos);
        EXPECT_NE(report.text.find("Msg: bit_field::get_bit_value : invalid bit index\n"), std::string::npos);

        flags.set_bit_value(bit, false);
        EXPECT_EQ(flags.word, 0xFFFFFFFFu);
        EXPECT_NE(last_entry().text.find("Msg: bit_field::set_bit_value : invalid bit index\n"), std::string::npos);
        EXPECT_NE(last_entry().text.find("bit_field.h"), std::string::npos);
    }
    bit_field<uint8_t> small;
    small.set_bit_value(8, true);
    EXPECT_EQ(small.word, 0u);
}

} // namespace
} // namespace vesk
