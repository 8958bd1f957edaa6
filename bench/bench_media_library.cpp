// Writes and reads a media library of 10,000 medias through media_library, beside a library reader and
// writer built on pugixml over the same text, and reports how fast media_library is relative to pugixml
// (1.0 = as fast; target >= 0.5), from the medians of the repetitions.
//
// The pugixml side does the same work as the library: reading parses the text and builds the same media
// records and playlists; writing builds the document from the records and saves it. The parse-only and
// save-only times of pugixml are printed too, as the floor no record-building reader can reach.
#include "vesk/core/log_manager.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_library.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using vesk::media::media;
using vesk::media::media_library;
using vesk::media::media_playlist;

void fill_library(media_library& library)
{
    std::set<std::string> every_tenth;
    for (int i = 0; i < 10000; ++i) {
        media record;
        const std::string name =
            "Clip " + std::to_string(i) + (i % 3 == 0 ? "_v" + std::to_string(i % 7) + ".vci" : ".MOV");
        record.set_name(name);
        record.set_directory_id(7);
        record.set_extension(i % 3 == 0 ? ".vci" : ".MOV");
        record.set_size(static_cast<uint64_t>(i) * 104729u);
        record.set_creation_date(vesk::timing::date_time(2023, 4, 5, 3, 10, 20, 30, static_cast<int16_t>(i % 1000)));
        record.set_modification_date(vesk::timing::date_time(2024, 1, 2, 2, 11, 21, 31, 401));
        record.set_property(vesk::media::media_property_resolution, vesk::math::vector<2, int>{{1920, 1080}});
        record.set_property(vesk::media::media_property_duration, vesk::timing::time(i * 40000.0));
        record.set_property(vesk::media::media_property_fps, 25.0);
        record.set_property(vesk::media::media_property_audio, 1u);
        record.set_property(vesk::media::media_property_video, 1u);
        library.set_media(record, true);
        if (i % 10 == 0)
            every_tenth.insert(name);
    }
    library.add_playlist("Every tenth & <more>", every_tenth);
    library.update_current_versions();
}

media_library& source_library()
{
    static media_library library;
    static const bool filled = (fill_library(library), true);
    (void)filled;
    return library;
}

const std::string& library_text()
{
    static const std::string text = source_library().to_xml();
    return text;
}

// --- pugixml peer -----------------------------------------------------------------------------------------

// The value text of a tagged element: without the line break the writer puts on either side.
std::string block_text(const pugi::xml_node& node)
{
    std::string text = node.text().get();
    if (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

template <class T>
bool set_from_text(media& record, int id, const vesk::media::property_base& held, const std::string& text)
{
    if (!held.holds<T>())
        return false;
    vesk::media::property<T> value;
    value.from_string(text);
    record.set_property(id, value.value());
    return true;
}

void set_property_text(media& record, int id, const std::string& text)
{
    using namespace vesk;
    record.create_property(id);
    const vesk::media::property_base* held = record.find_property(id);
    if (held == nullptr)
        return;
    set_from_text<uint32_t>(record, id, *held, text) || set_from_text<uint64_t>(record, id, *held, text) ||
        set_from_text<double>(record, id, *held, text) || set_from_text<bool>(record, id, *held, text) ||
        set_from_text<std::string>(record, id, *held, text) ||
        set_from_text<math::vector<2, int>>(record, id, *held, text) ||
        set_from_text<timing::date_time>(record, id, *held, text) ||
        set_from_text<timing::time>(record, id, *held, text) ||
        set_from_text<vesk::media::video_codec>(record, id, *held, text) ||
        set_from_text<vesk::media::pixel_format>(record, id, *held, text) ||
        set_from_text<color::primaries>(record, id, *held, text);
}

struct pugixml_library {
    std::map<std::string, media> medias;
    std::map<std::string, media_playlist> playlists;
    media_playlist preferred;
};

media_playlist read_playlist(const pugi::xml_node& node)
{
    media_playlist playlist;
    playlist.set_name(block_text(node.child("playlist_name")));
    for (const pugi::xml_node& name : node.children("media_name"))
        playlist.add_media(block_text(name));
    return playlist;
}

bool pugixml_read(const std::string& text, pugixml_library& library)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return false;
    const pugi::xml_node root = doc.child("media_library");
    for (const pugi::xml_node& outer : root.children("media")) {
        media record;
        for (const pugi::xml_node& property : outer.child("media").children("property"))
            set_property_text(record, property.child("type").text().as_int(), block_text(property.child("value")));
        library.medias.emplace(vesk::string_utils::to_lower(record.get_name()), std::move(record));
    }
    for (const pugi::xml_node& outer : root.children("playlist")) {
        media_playlist playlist = read_playlist(outer.child("media_playlist"));
        library.playlists[playlist.get_name()] = playlist;
    }
    library.preferred = read_playlist(root.child("preferred_playlist").child("media_playlist"));
    return true;
}

void add_block(pugi::xml_node parent, const char* tag, const std::string& value)
{
    parent.append_child(tag).append_child(pugi::node_pcdata).set_value(("\n" + value + "\n").c_str());
}

void add_playlist(pugi::xml_node parent, const media_playlist& playlist)
{
    pugi::xml_node node = parent.append_child("media_playlist");
    add_block(node, "playlist_name", playlist.get_name());
    for (const std::string& name : playlist.get_media_names())
        add_block(node, "media_name", name);
}

struct string_writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string pugixml_write(const media_library& library)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("media_library");
    for (const std::string& name : library.get_media_names()) {
        const media record = library.get_media(name);
        pugi::xml_node inner = root.append_child("media").append_child("media");
        for (int id : record.get_property_ids()) {
            pugi::xml_node property = inner.append_child("property");
            add_block(property, "type", std::to_string(id));
            add_block(property, "value", record.find_property(id)->to_string());
        }
    }
    for (const std::string& name : library.get_playlist_names())
        add_playlist(root.append_child("playlist"), library.get_playlist(name));
    add_playlist(root.append_child("preferred_playlist"), library.get_playlist("Preferred Media"));
    string_writer writer;
    doc.save(writer, "", pugi::format_indent | pugi::format_no_declaration);
    return std::move(writer.out);
}

// --- Benchmarks -------------------------------------------------------------------------------------------

void bm_media_library_read(benchmark::State& state)
{
    const std::string& text = library_text();
    for (auto _ : state) {
        media_library library;
        std::istringstream in(text);
        if (!library.read_xml(in) || library.get_media_count() != 10000)
            state.SkipWithError("the library was not read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void bm_pugixml_read(benchmark::State& state)
{
    const std::string& text = library_text();
    for (auto _ : state) {
        pugixml_library library;
        if (!pugixml_read(text, library) || library.medias.size() != 10000)
            state.SkipWithError("pugixml did not read the library");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void bm_pugixml_parse_only(benchmark::State& state)
{
    const std::string& text = library_text();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size()))
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(&doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void bm_media_library_write(benchmark::State& state)
{
    const media_library& library = source_library();
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        library.write_xml(out); // no cache folder: the text only
        bytes = out.str().size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void bm_pugixml_write(benchmark::State& state)
{
    const media_library& library = source_library();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = pugixml_write(library);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void bm_pugixml_save_only(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(library_text().data(), library_text().size());
    size_t bytes = 0;
    for (auto _ : state) {
        string_writer writer;
        doc.save(writer, "", pugi::format_indent | pugi::format_no_declaration);
        bytes = writer.out.size();
        benchmark::DoNotOptimize(writer.out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(bm_media_library_read)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_pugixml_read)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_pugixml_parse_only)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_media_library_write)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_pugixml_write)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_pugixml_save_only)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The library logs nothing on these paths; keep the log quiet anyway.
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);
    std::printf("library text: 10000 medias, %.1f MB\n", static_cast<double>(library_text().size()) / (1 << 20));
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Speed relative to the peer: the peer's time over ours.
    const auto ratio = [&](const char* what, const char* ours, const char* peer, bench_support::target goal) {
        reporter.compare(std::string("speed of media_library relative to ") + what, ours, peer,
                         bench_support::measure::real_time, bench_support::ratio_of::peer_over_ours, goal);
    };
    ratio("a pugixml library reader", "bm_media_library_read", "bm_pugixml_read", bench_support::at_least(0.5));
    ratio("a pugixml library writer", "bm_media_library_write", "bm_pugixml_write", bench_support::at_least(0.5));
    ratio("pugixml's parse alone", "bm_media_library_read", "bm_pugixml_parse_only", {});
    ratio("pugixml's save alone", "bm_media_library_write", "bm_pugixml_save_only", {});
    benchmark::Shutdown();
    return 0;
}
