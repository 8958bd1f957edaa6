#include "vesk/video/linux/overlapped_file.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

// 8 MiB whose every 4-byte word holds its own index, so a misplaced or missing piece shows.
std::string make_file(const test::temp_dir& dir)
{
    std::vector<uint32_t> words(2u << 20);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i);
    const std::string path = dir.file("data.vcd");
    test::write_file(path, std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4));
    return path;
}

// Memory on the sector grid, as unbuffered reads need.
struct sector_words {
    static constexpr size_t count = 2u << 20;
    std::unique_ptr<uint32_t[], decltype(&std::free)> words{
        static_cast<uint32_t*>(std::aligned_alloc(overlapped_file::sector_size, count * 4)), &std::free};
    static constexpr uint64_t length = count * 4;

    void clear() { std::memset(words.get(), 0, length); }
    // Whether words [at, at + n) hold the file's words from `first` on.
    bool hold(size_t at, size_t n, uint32_t first) const
    {
        for (size_t i = 0; i < n; ++i)
            if (words[at + i] != first + i)
                return false;
        return true;
    }
};

// Reads are performed off the caller's thread; whatever runs them must be gone once the file is closed or the object
// destroyed, also when that happens with reads in flight: a thread left behind outlives what it reads into, and
// one still alive at exit breaks the leak check's tracer.
TEST(overlapped_file, close_and_destruction_with_reads_in_flight_finish_them_and_leave_no_thread_behind)
{
    test::temp_dir dir;
    const std::string path = make_file(dir);
    const size_t before = test::thread_count();
    sector_words memory;
    constexpr uint64_t length = sector_words::length;

    overlapped_file file;
    for (bool unbuffered : {false, true}) {
        SCOPED_TRACE(unbuffered ? "unbuffered" : "through the cache");
        ASSERT_TRUE(file.open(path, unbuffered)) << file.last_error();
        memory.clear();
        ASSERT_TRUE(file.issue(memory.words.get(), 0, length, overlapped_file::sector_size));
        EXPECT_TRUE(file.pending());
        EXPECT_EQ(file.wait(), static_cast<int64_t>(length));
        EXPECT_TRUE(memory.hold(0, sector_words::count, 0));
        // Issued and never collected: the close collects it.
        memory.clear();
        ASSERT_TRUE(file.issue(memory.words.get(), 0, length, overlapped_file::sector_size));
        file.close();
        EXPECT_FALSE(file.pending());
        EXPECT_TRUE(memory.hold(0, sector_words::count, 0));
        EXPECT_EQ(test::thread_count(), before);
    }

    // Destroyed with pieces in flight: the first half of the memory gets the file from its second sector on, the
    // sector after it the file's first sector.
    memory.clear();
    {
        auto owner = std::make_unique<overlapped_file>();
        ASSERT_TRUE(owner->open(path, true));
        const size_t half = sector_words::count / 2;
        const overlapped_file::piece pieces[] = {{memory.words.get(), 4096, length / 2},
                                                 {memory.words.get() + half, 0, 4096}};
        ASSERT_TRUE(owner->issue_pieces(pieces, 2));
    }
    EXPECT_TRUE(memory.hold(0, sector_words::count / 2, 1024));
    EXPECT_TRUE(memory.hold(sector_words::count / 2, 1024, 0));
    EXPECT_EQ(memory.words[sector_words::count / 2 + 1024], 0u);
    EXPECT_EQ(test::thread_count(), before);
}

} // namespace
} // namespace vesk::video
