#include "vesk/monitoring/profile_signature.h"

#include <gtest/gtest.h>

namespace vesk::monitoring {
namespace {

TEST(profile_signature, one_at_a_time_hash_of_the_bytes_as_signed_chars)
{
    EXPECT_EQ(profile_signature("abc"), 0xED131F5Bu);
    EXPECT_EQ(profile_signature(""), 0u);
    // A byte above 0x7F adds as a negative value: computed here by the formula with a signed char.
    uint32_t h = 0;
    h += static_cast<uint32_t>(-61); // 0xC3
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    EXPECT_EQ(profile_signature("\xC3"), h);
}

TEST(profile_signature, section_paths_join_with_one_backslash)
{
    struct case_row {
        const char* parent;
        const char* name;
        const char* path;
    };
    const case_row rows[] = {
        {"1234", "show_interface::render", "1234\\show_interface::render"},
        {"1234\\show_interface::render", "texture::allocate_memory",
         "1234\\show_interface::render\\texture::allocate_memory"},
        {"1234\\", "a", "1234\\a"},
        {"1234//\\", "a", "1234\\a"},
        {"", "a", "a"},
    };
    for (const case_row& row : rows)
        EXPECT_EQ(section_path(row.parent, row.name), row.path) << row.parent;
}

TEST(profile_signature, section_keys_carry_the_thread_low_and_the_signature_high)
{
    const uint64_t key = make_section_key(1234, 0xED131F5Bu);
    EXPECT_EQ(key, 0xED131F5B000004D2ull);
    EXPECT_EQ(section_key_thread(key), 1234u);
    EXPECT_EQ(section_key_signature(key), 0xED131F5Bu);
}

} // namespace
} // namespace vesk::monitoring
