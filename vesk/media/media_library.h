#pragma once

// media_library: every media of the project, keyed by lower-case file name, with the ordinary playlists
// users build, the preferred playlists (filtered ones recomputed from the medias, and "Preferred Media",
// which holds the versions users pinned), the version rules of converted clips, thumbnails with their cache
// file, media locks and the watch-folder timer. One module of the media system, stored in the project as
// the "<media_library>" element.
//
// Index
//   medias ............ set_media, set_media_with_thumbnail, get_media, find_media, contains,
//                       find_case_variant, get_media_names, get_media_count, get_modification_date,
//                       is_convertible
//   edits ............. remove_media, clear_medias, clear_playlists, clear_playlist_contents,
//                       set_selected_medias, set_current_filter (media_library_edit.cpp)
//   playlists ......... add_playlist, add_preferred_playlist, add_to_playlist, has_playlist,
//                       get_playlist_names, get_preferred_playlist_names, get_playlist, get_playlist_medias,
//                       get_playlist_vci_media_names, playlist_contains, refresh_preferred_playlist(s),
//                       apply_preferred_playlist_filters
//   versions .......... set_versioning, check_version, is_current_version, is_current_versioned_media,
//                       get_current_version, select_version, update_current_versions
//                       (media_library_versions.cpp; name rules in media_version.h)
//   thumbnails ........ set_thumbnail, get_thumbnail, clear_thumbnails, set_thumbnail_cache_folder,
//                       write_thumbnail_cache, read_thumbnail_cache (media_library_thumbnails.cpp)
//   locks ............. lock_media, is_media_locked, the media changing / changed signals
//   watch folder ...... set_watch_folder_parameters, set_watch_callback, watch_tick (media_library_watch.cpp)
//   XML ............... write_xml, to_xml, read_xml (media_library_xml.cpp)
//
// Rules
//   - Lookups never fail: unknown names give empty medias, empty lists, default dates or false.
//   - Names are kept as found on disk; keys are their lower-case form (ASCII letters only). A media whose
//     name differs only in case from a stored one is another file on this system: set_media refuses it
//     with a WARNING instead of merging the two (find_case_variant lets an import rename it first).
//   - Results are copies; nothing the library holds is handed out by reference.
//
// XML form (write_xml):
//   "<media_library>\n"
//   { "<media>\n" media "\n</media>\n" }                       every media in name order (media_record.h)
//   { "<playlist>\n" media_playlist "\n</playlist>\n" }         every ordinary playlist in name order
//   "<preferred_playlist>\n" "Preferred Media" "\n</preferred_playlist>\n"   (filtered ones are not stored)
//   "\n</media_library>\n"
// then the thumbnail cache is written. read_xml reads the whole element before it changes anything: an
// absent element answers false with the stream put back; a damaged one (a closing tag that does not match,
// a damaged media or playlist, text that ends first) is logged, answered false, leaves the stream failed
// and the library as it was. A sound element replaces the medias and ordinary playlists, restores
// "Preferred Media", recomputes the versions, reads the thumbnail cache and recomputes the filtered
// playlists. Two stored medias whose names differ only in case keep the first, with a WARNING.
//
// Threads: any. One recursive mutex guards everything; operations call one another under it. Filters run
// under it and must not wait for another thread that needs the library. The media changing / changed
// signals and the versions-changed post happen after the mutex is released (by the outermost operation),
// so listeners may call the library and wait for other threads. Lock order: the media system's mutex
// before this one.

#include "vesk/core/noncopyable.h"
#include "vesk/core/signal.h"
#include "vesk/media/media_playlist.h"
#include "vesk/media/media_record.h"
#include "vesk/media/thumbnail.h"
#include "vesk/media/watch_folder_parameters.h"
#include "vesk/timing/clock/date_time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk {
class timer;
}

namespace vesk::media {

class media_library : private noncopyable {
public:
    using media_filter = std::function<bool(const media&)>;
    using name_callback = std::function<void(const std::string&)>;
    using name_signal = signal<void(const std::string&)>;

    static constexpr const char* preferred_media_playlist = "Preferred Media";
    // The three name callbacks the owner installs and the media views call with a media name.
    enum name_callback_slot : int32_t {
        name_callback_media = 0, // images, videos and audio (find in the time line)
        name_callback_model = 1, // 3D models (find in the 3D scene)
        name_callback_other = 2, // the time line's second callback
        name_callback_count = 3,
    };
    // The watch timer's period for a frequency in minutes (clamped to 1 minute .. about 24 days).
    static int32_t watch_period_ms_for(int32_t frequency_minutes);

    media_library();
    ~media_library();

    // --- Medias -------------------------------------------------------------------------------------------
    // Stores a deep copy under the lower-case name (replacing the media of that exact name), applies the
    // filters of the preferred playlists and, unless skipped, recomputes the current versions. A media
    // without a name is ignored (false); one whose name differs only in case from a stored media is
    // refused with a WARNING (false).
    bool set_media(const media& record, bool skip_version_update = false);
    // set_media, then the thumbnail under the name when the media was stored.
    bool set_media_with_thumbnail(const media& record, const thumbnail& picture, bool skip_version_update = false);
    media get_media(const std::string& name) const;
    // The ".vci" media with the same name stem (the name cut before its last "."); with resolve_version,
    // the stem of the version in use of the name. An empty media when none.
    media find_media(const std::string& name, bool resolve_version) const;
    // Whether the lower-cased name is stored exactly (no version or extension folding).
    bool contains(const std::string& name) const;
    // The stored name that equals the name but for case; "" when none or when it is the same name.
    std::string find_case_variant(const std::string& name) const;
    std::set<std::string> get_media_names() const;
    size_t get_media_count() const;
    timing::date_time get_modification_date(const std::string& name) const;
    static bool is_convertible(const media& record);

    // --- Edits (media_library_edit.cpp) ---------------------------------------------------------------------
    // Erases the media, its thumbnail and its name from every preferred playlist (ordinary playlists keep
    // it); recomputes the versions when it was there, unless no_update.
    void remove_media(const std::string& name, bool no_update = false);
    // Empties the medias, the thumbnails and every playlist's names (the playlists stay).
    void clear_medias();
    // Erases every ordinary playlist.
    void clear_playlists();
    // Empties the names of every playlist; playlists and filters stay.
    void clear_playlist_contents();
    void set_selected_medias(const std::set<std::string>& names);
    std::set<std::string> get_selected_medias() const;
    // Records the playlist the views show, then recomputes it when it is a filtered preferred playlist.
    void set_current_filter(const std::string& name);
    std::string get_current_playlist() const;

    // --- Playlists ----------------------------------------------------------------------------------------
    // The ordinary playlist of that name becomes one holding the names (lower-cased).
    void add_playlist(const std::string& name, const std::set<std::string>& names);
    // The preferred playlist of that name becomes empty with the filter (which may be empty).
    void add_preferred_playlist(const std::string& name, media_filter filter);
    // Adds a media name to the preferred playlist of that name, else to the ordinary one; nothing when none.
    void add_to_playlist(const std::string& playlist_name, const std::string& media_name);
    bool has_playlist(const std::string& name) const;
    // Whether an ordinary (user) playlist of that name exists.
    bool has_user_playlist(const std::string& name) const;
    std::set<std::string> get_playlist_names() const;
    std::set<std::string> get_preferred_playlist_names() const;
    // A copy of the preferred playlist of that name, else of the ordinary one; an empty one when none.
    media_playlist get_playlist(const std::string& name) const;
    std::vector<media> get_playlist_medias(const std::string& name) const;
    std::set<std::string> get_playlist_vci_media_names(const std::string& name) const;
    // media_playlist::contains on the preferred playlist of that name, else the ordinary one; false when none.
    bool playlist_contains(const std::string& playlist_name, const std::string& media_name, bool versioned) const;
    void refresh_preferred_playlists();
    void refresh_preferred_playlist(const std::string& name);
    void apply_preferred_playlist_filters(const media& record);

    // --- Versions (media_library_versions.cpp) ------------------------------------------------------------
    // The preferences' preferred_media (versioning on) and prefer_latest_media; a change of either
    // recomputes the current versions; switching versioning off posts the versions-changed callback.
    void set_versioning(bool preferred_media, bool prefer_latest_media);
    bool is_versioning_enabled() const;
    bool is_prefer_latest_enabled() const;
    // Whether the name is the version in use of its base (see media_library_versions.cpp); default is the
    // answer for names the rules say nothing about.
    bool check_version(const std::string& name, bool vci_only, bool default_answer) const;
    bool is_current_version(const std::string& name, bool vci_only = false) const;
    bool is_current_versioned_media(const std::string& name, bool vci_only = false) const;
    std::string get_current_version(const std::string& name, bool vci_only) const;
    // Pins (or, with pin false, unpins) the version in "Preferred Media", locking the name meanwhile.
    bool select_version(const std::string& name, bool pin, bool vci_only);
    void update_current_versions();
    // Posted to the main thread's action queue whenever the current versions were recomputed with
    // versioning on, and when versioning is switched off.
    void set_versions_changed_callback(std::function<void()> callback);

    // --- Thumbnails (media_library_thumbnails.cpp) ------------------------------------------------------
    // Stores a copy under the lower-case name; an empty picture erases the entry.
    void set_thumbnail(const std::string& name, const thumbnail& picture);
    // A copy of the name's thumbnail; an empty one when there is none.
    thumbnail get_thumbnail(const std::string& name) const;
    size_t get_thumbnail_count() const;
    void clear_thumbnails();
    // The folder of "thumb.cache" (the project's content folder). Without a folder nothing is written or read.
    void set_thumbnail_cache_folder(const std::string& folder);
    std::string get_thumbnail_cache_path() const;
    // Writes the non-empty thumbnails of the stored medias with their dates (atomically: a crash leaves the
    // old file or the new one). False when there is no folder or the file cannot be written (logged).
    bool write_thumbnail_cache() const;
    // Replaces the thumbnails by the file's and restores the dates of the medias it names. False when there
    // is no folder or no file (the library then has no thumbnails) or when the file is damaged (logged; the
    // records before the damage are kept).
    bool read_thumbnail_cache();

    // --- Locks ------------------------------------------------------------------------------------------
    // Marks the name as being modified (its version-stripped form while versioning is on; no case folding)
    // and fires media changing; the returned callback unlocks it and fires media changed. Both fire on the
    // calling thread once the library mutex is released. A name locked twice is held once.
    std::function<void()> lock_media(const std::string& name);
    bool is_media_locked(const std::string& name) const;
    name_signal& media_changing_signal() { return media_changing_; }
    name_signal& media_changed_signal() { return media_changed_; }

    // --- Watch folder (media_library_watch.cpp) ---------------------------------------------------------
    // The library's copy of the watch-folder settings; a new watch_frequency restarts the watch timer with
    // its period.
    void set_watch_folder_parameters(const watch_folder_parameters& parameters);
    watch_folder_parameters get_watch_folder_parameters() const;
    int32_t get_watch_period_ms() const;
    // What a watch tick runs on the main thread when the watch folder is not paused (the media commands'
    // "Check Now"); empty until the media event handler installs it.
    void set_watch_callback(std::function<void()> callback);
    // The watch timer's tick: unless paused, posts the watch callback to the main thread's action queue.
    // Runs on the timer's thread; public so that the timer-free path can be driven directly.
    void watch_tick();

    // --- Other servers and owners -------------------------------------------------------------------------
    // Meaningful for the copies of other servers' libraries: false leaves the copy out of synchronisation.
    void set_synchronizable(bool synchronizable);
    bool is_synchronizable() const;
    void set_name_callback(name_callback_slot slot, name_callback callback);
    // Calls the slot's callback, if any, outside the library mutex.
    void call_name_callback(name_callback_slot slot, const std::string& media_name) const;

    // --- XML (media_library_xml.cpp) ----------------------------------------------------------------------
    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);

private:
    struct pending_event {
        enum kind_type { media_changing, media_changed, versions_changed } kind;
        std::string name;
    };
    // Takes the library mutex; the outermost guard fires what its operations queued, after the unlock.
    class scoped_lock;
    friend class scoped_lock;
    struct watch_state;
    struct read_content;

    void fire(const pending_event& event);
    void queue_event(pending_event::kind_type kind, const std::string& name = std::string()) const;
    void start_watch_timer(int32_t period_ms);
    std::string lock_key(const std::string& name) const;
    media_playlist* find_playlist(const std::string& name);
    const media_playlist* find_playlist(const std::string& name) const;
    bool write_thumbnail_cache_locked() const;
    void commit(read_content& content);

    name_signal media_changing_;
    name_signal media_changed_;

    // Recursive: operations call one another under it (set_media_with_thumbnail -> set_media, set_thumbnail);
    // lock_depth_ counts the nesting so that only the outermost guard fires the queued events.
    mutable std::recursive_mutex mutex_;
    mutable int32_t lock_depth_ = 0;
    mutable std::vector<pending_event> pending_events_;

    std::map<std::string, media> medias_;
    std::string library_directory_;
    std::map<std::string, thumbnail> thumbnails_;
    std::map<std::string, media_playlist> preferred_playlists_;
    std::map<std::string, media_filter> filters_;
    std::map<std::string, media_playlist> playlists_;
    std::map<std::string, std::string> current_versions_;
    std::string current_filter_;
    std::set<std::string> selected_medias_;
    std::set<std::string> locked_names_;
    bool preferred_media_ = false;
    bool prefer_latest_media_ = false;
    bool synchronizable_ = true;
    std::function<void()> versions_changed_callback_;
    name_callback name_callbacks_[name_callback_count];

    watch_folder_parameters watch_parameters_;
    std::shared_ptr<watch_state> watch_state_;
    std::unique_ptr<timer> watch_timer_;
};

} // namespace vesk::media
