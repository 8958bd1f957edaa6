#include "vesk/video/vci_frame_reader.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

namespace vesk::video {
namespace {

// Data files of a UYVY clip written by python3: frame n is its number as a little-endian u32, repeated.
// `truncate` cuts that many bytes off the last data file.
struct clip_fixture {
    test::temp_dir dir;
    vci_clip_layout layout;

    clip_fixture(int32_t w, int32_t h, int32_t frames, int32_t per_file, int64_t truncate = 0)
    {
        const int64_t size = vci::compute_frame_size(3, w, h);
        const std::string base = dir.file("clip");
        const std::string script = "import struct,os\n"
                                   "base='" +
                                   base + "'; size=" + std::to_string(size) + "; frames=" + std::to_string(frames) +
                                   "; per=" + std::to_string(per_file) +
                                   "\nfor n in range(frames):\n"
                                   "    with open(base+str(n//per)+'.vcd','ab') as f:\n"
                                   "        f.write(struct.pack('<I',n)*(size//4))\n"
                                   "last=base+str((frames-1)//per)+'.vcd'\n"
                                   "os.truncate(last, os.path.getsize(last)-" +
                                   std::to_string(truncate) + ")\n";
        test::write_file(dir.file("make.py"), script);
        EXPECT_EQ(test::run_command("python3 " + dir.file("make.py")), 0);
        layout.info_path = base + ".vci";
        layout.data_file_name = [base](int32_t i) { return base + std::to_string(i) + ".vcd"; };
        layout.pixel_format = 3;
        layout.width = w;
        layout.height = h;
        layout.frame_count = frames;
        layout.frames_per_file = per_file;
    }
};

// Whether a buffer holds frame n as the fixture wrote it.
bool holds(const mem_buffer* b, int32_t n, int64_t size)
{
    for (int64_t i = 0; i < size; i += 4) {
        uint32_t v = 0;
        std::memcpy(&v, b->frame_data() + i, 4);
        if (v != static_cast<uint32_t>(n))
            return false;
    }
    return true;
}

TEST(vci_frame_reader, every_frame_of_every_data_file_arrives_whole_unbuffered_and_chunked)
{
    // 1000 x 1000 UYVY: 2,000,000 bytes, never on a sector boundary after frame 0; chunked in 4 MiB pieces.
    clip_fixture clip(1000, 1000, 8, 3);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "single read");
        vci_frame_reader reader;
        ASSERT_TRUE(reader.open(clip.layout, true, chunked));
        const vci_play_state paused{0, 0, 8, 0.0, 0, false};
        for (int32_t n : {0, 1, 2, 3, 7, 4, 5, 6}) {
            mem_buffer* b = reader.acquire_frame_buffer(n, paused);
            ASSERT_NE(b, nullptr) << n;
            EXPECT_TRUE(holds(b, n, reader.frame_size())) << n;
            reader.release(b);
        }
        EXPECT_TRUE(reader.direct()) << "ext4 grants O_DIRECT; on tmpfs this reads through the cache";
    }
}

TEST(vci_frame_reader, frames_read_into_caller_memory_arrive_whole_on_and_off_the_sector_grid)
{
    // Mapped pixel buffers need not lie on the sector grid, which unbuffered reads refuse: such memory is read
    // through the system cache. The last frame lacks its final 100 bytes and is refused.
    clip_fixture clip(1000, 1000, 5, 3, 100);
    vci_frame_reader reader;
    ASSERT_TRUE(reader.open(clip.layout, true, true));
    const int64_t capacity = reader.frame_size() + 2 * vci::sector_size;
    mem_buffer storage(capacity + vci::sector_size); // on the grid
    ASSERT_TRUE(storage.allocated());
    for (const int64_t shift : {int64_t{0}, int64_t{64}}) {
        SCOPED_TRACE(shift);
        uint8_t* destination = storage.storage() + shift;
        for (int32_t n : {1, 0, 3, 2}) {
            int64_t offset = -1;
            ASSERT_TRUE(reader.read_frame_into(n, destination, capacity, offset)) << n;
            for (int64_t i : {int64_t{0}, reader.frame_size() / 2, reader.frame_size() - 4}) {
                uint32_t v = 0;
                std::memcpy(&v, destination + offset + i, 4);
                EXPECT_EQ(v, static_cast<uint32_t>(n)) << n << " at " << i;
            }
            EXPECT_TRUE(reader.direct()) << "ext4 grants O_DIRECT";
        }
        int64_t offset = -1;
        EXPECT_FALSE(reader.read_frame_into(4, destination, capacity, offset));
        EXPECT_FALSE(reader.read_frame_into(1, destination, reader.frame_size() / 2, offset)) << "too small";
    }
    EXPECT_TRUE(reader.valid());
}

TEST(vci_frame_reader, a_read_past_a_truncated_file_is_dropped_and_the_earlier_frames_stay)
{
    // The last frame lacks its final 100 bytes: old code kept the frame number on a buffer of stale bytes.
    clip_fixture clip(64, 48, 5, 5, 100);
    vci_frame_reader reader;
    ASSERT_TRUE(reader.open(clip.layout, true, true));
    const vci_play_state paused{0, 0, 5, 0.0, 0, false};
    mem_buffer* b = reader.acquire_frame_buffer(3, paused);
    ASSERT_NE(b, nullptr);
    reader.release(b);
    EXPECT_EQ(reader.acquire_frame_buffer(4, paused), nullptr);
    EXPECT_FALSE(reader.pool().contains(4));
    EXPECT_EQ(reader.pool().unlocked_frames().size(), static_cast<size_t>(reader.pool().count()));
    b = reader.acquire_frame_buffer(3, paused);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(holds(b, 3, reader.frame_size()));
    reader.release(b);
    EXPECT_TRUE(reader.valid());
}

TEST(vci_frame_reader, a_missing_data_file_invalidates_the_clip_and_no_read_goes_without_a_buffer)
{
    clip_fixture clip(64, 48, 6, 3);
    std::filesystem::remove(clip.layout.data_file_name(1));
    vci_frame_reader reader;
    ASSERT_TRUE(reader.open(clip.layout, true, false));
    const vci_play_state paused{0, 0, 6, 0.0, 0, false};

    // Every buffer taken: the read is not issued at all, rather than read into nowhere.
    std::vector<mem_buffer*> taken;
    while (mem_buffer* b = reader.pool().lock_free_buffer())
        taken.push_back(b);
    ASSERT_FALSE(taken.empty());
    EXPECT_FALSE(reader.read_file_frame(2));
    EXPECT_EQ(reader.async_read_completion(), 0);
    EXPECT_FALSE(reader.pool().contains(2));
    for (mem_buffer* b : taken)
        reader.release(b);
    mem_buffer* b = reader.acquire_frame_buffer(2, paused);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(holds(b, 2, reader.frame_size()));
    reader.release(b);

    EXPECT_EQ(reader.acquire_frame_buffer(4, paused), nullptr);
    EXPECT_FALSE(reader.valid());
    EXPECT_EQ(reader.acquire_frame_buffer(0, paused), nullptr);
}

TEST(vci_frame_reader, the_read_ahead_thread_fills_the_window_in_the_direction_of_play)
{
    clip_fixture clip(256, 256, 40, 40);
    vci_frame_reader reader;
    ASSERT_TRUE(reader.open(clip.layout, true, true));
    ASSERT_EQ(reader.pool().count(), 10);
    std::mutex decoder_mutex;
    vci_play_state state{20, 0, 40, -1.0, 0, true};
    reader.start_read_ahead([&](vci_play_state& s) {
        std::lock_guard lock(decoder_mutex);
        s = state;
        return true;
    });
    // Reverse play reads 20, 19, ... 12 (nine frames: one buffer stays for the caller).
    ASSERT_TRUE(test::wait_until([&] { return reader.pool().contains(12); }));
    for (int32_t n = 12; n <= 20; ++n)
        EXPECT_TRUE(reader.pool().contains(n)) << n;
    EXPECT_FALSE(reader.pool().contains(21));
    for (int32_t n = 20; n >= 12; --n) {
        {
            std::lock_guard lock(decoder_mutex);
            state.current_frame = n;
        }
        mem_buffer* b = reader.acquire_frame_buffer(n, state);
        ASSERT_NE(b, nullptr) << n;
        EXPECT_TRUE(holds(b, n, reader.frame_size())) << n;
        reader.release(b);
    }
    reader.stop_read_ahead();
    EXPECT_FALSE(reader.reading_ahead());
}

} // namespace
} // namespace vesk::video
