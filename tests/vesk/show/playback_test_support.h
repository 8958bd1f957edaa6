#pragma once

// Helpers of the playback tests: players that record what the layer asks of them (and on which thread), a
// media library holding the clips' media, and a millisecond clock the test moves.

#include "vesk/core/directory_manager.h"
#include "vesk/media/media_system.h"
#include "vesk/show/layer_playback.h"
#include "vesk/show/player.h"
#include "vesk/show/show_outside_services.h"

#include "show_test_support.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vesk::show::test {

// What every recording player of a test was asked, in order.
struct player_journal {
    struct open_call {
        int32_t player = -1;
        std::string path;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<open_call> opens;
    // Paths whose open fails.
    std::set<std::string> unreadable;
    // While set, an open waits until release() (the preload thread's open "takes long").
    bool hold_opens = false;
    std::condition_variable released;
    int32_t made = 0;

    std::vector<open_call> copy_opens()
    {
        std::lock_guard lock(mutex);
        return opens;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            hold_opens = false;
        }
        released.notify_all();
    }
};

struct recording_player : player {
    recording_player(std::shared_ptr<player_journal> to, int32_t number) : journal(std::move(to)), index(number) {}

    bool open(const std::string& path, bool, bool frame_accurate) override
    {
        // The library's folder for the media (if any) is left out: tests name files.
        const std::string name = path.substr(path.rfind('/') + 1);
        std::unique_lock lock(journal->mutex);
        journal->opens.push_back({index, name, std::this_thread::get_id()});
        journal->released.wait(lock, [this] { return !journal->hold_opens; });
        file = journal->unreadable.count(name) ? std::string() : name;
        accurate = frame_accurate;
        frame = 0;
        return !file.empty();
    }
    void close() override { file.clear(); }
    bool is_open() const override { return !file.empty(); }
    std::string get_file_name() const override { return file; }
    double get_media_frame_rate() const override { return 25.0; }
    int64_t get_frame(bool) const override { return frame; }
    int64_t get_frame_position(int32_t) const override { return is_open() ? frame : -1; }
    void set_frame(int64_t f, bool) override { frame = f; }
    double get_speed() const override { return speed; }
    void set_speed(double s) override
    {
        speed = s;
        speeds.push_back(s);
    }
    int32_t get_decoder_type() const override { return is_open() ? decoder_type : -1; }
    double get_volume() const override { return volume; }
    void set_volume(double v) override { volume = v; }

    std::shared_ptr<player_journal> journal;
    int32_t index = -1;
    std::string file;
    bool accurate = false;
    int64_t frame = 0;
    double speed = 0.0;
    std::vector<double> speeds; // every speed set, in order
    int32_t decoder_type = 1;
    double volume = 0.0;
};

// A show whose layers get recording players, with a media library holding the named media and a clock
// the test moves (ms).
struct playback_fixture : show_fixture {
    playback_fixture()
    {
        set_player_factory([journal = journal] {
            std::lock_guard lock(journal->mutex);
            return std::make_unique<recording_player>(journal, journal->made++);
        });
        set_playback_clock([this] { return now_ms; });
        // The media's folder (tests name bare files; the players drop the folder).
        directory_manager::instance()->set_directory(0, "/tmp");
        show.set_media_system(&system);
    }
    ~playback_fixture() override
    {
        journal->release();
        show.set_media_system(nullptr);
        set_playback_clock({});
        set_player_factory({});
    }
    void add_media(const std::string& name)
    {
        media::media record;
        record.set_name(name);
        record.set_extension(name.substr(name.rfind('.')));
        system.get_library().set_media(record);
    }
    std::shared_ptr<layer_container> add_media_clip(layer* target, double start_s, double duration_s,
                                                    const std::string& media_name)
    {
        auto clip = add_clip(target, start_s, clip_type_media, duration_s);
        clip->state.media_name = media_name;
        return clip;
    }
    static recording_player& current(layer& row) { return static_cast<recording_player&>(*row.players[0]); }
    static recording_player& outgoing(layer& row) { return static_cast<recording_player&>(*row.players[1]); }
    static recording_player& preloaded(layer& row) { return static_cast<recording_player&>(*row.players[2]); }
    // One frame of one layer, as the sequence step does it for an active layer.
    void frame(layer& row, double t_s)
    {
        row.set_time(seconds(t_s), false);
        row.update_current_clip();
    }

    std::shared_ptr<player_journal> journal = std::make_shared<player_journal>();
    media::media_system system;
    uint64_t now_ms = 1000000;
};

} // namespace vesk::show::test
