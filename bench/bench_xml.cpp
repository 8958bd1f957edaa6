// Reads and writes a show-sized (about 10 MB) document of tagged text through xml_stream, beside pugixml on
// the same text, and prints how fast xml_stream is relative to pugixml (1.0 = as fast).
#include "vesk/core/xml_stream.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

// A show as the program writes it: sequences of layers of clips, each with names, numbers, positions and
// a free text, every tag and value on a line of its own.
std::string make_show_text(size_t target_bytes)
{
    auto show = vesk::xml_stream::create("show");
    show->add_sub_stream(vesk::xml_stream::create("name", "Main show & rehearsal"));
    int clip_id = 0;
    size_t bytes = 0;
    for (int sequence = 0; bytes < target_bytes; ++sequence) {
        auto seq = vesk::xml_stream::create("sequence_iter");
        seq->add_sub_stream(vesk::xml_stream::create("name", "Sequence " + std::to_string(sequence)));
        seq->add_sub_stream(vesk::xml_stream::create("duration", 3600.0 + sequence * 0.04));
        for (int layer = 0; layer < 20; ++layer) {
            auto lay = vesk::xml_stream::create("layer_iter");
            lay->add_sub_stream(vesk::xml_stream::create("name", "Layer " + std::to_string(layer)));
            lay->add_sub_stream(vesk::xml_stream::create("opacity", 0.75));
            lay->add_sub_stream(vesk::xml_stream::create("mix_mode", layer % 4));
            for (int clip = 0; clip < 25; ++clip, ++clip_id) {
                auto c = vesk::xml_stream::create("clip_iter");
                c->add_sub_stream(vesk::xml_stream::create("id", clip_id));
                c->add_sub_stream(
                    vesk::xml_stream::create("media", "D:/media/clips/clip_" + std::to_string(clip_id) + ".mov"));
                c->add_sub_stream(vesk::xml_stream::create("start", clip * 12.5 + 0.1));
                c->add_sub_stream(vesk::xml_stream::create("length", 10.0 / 3.0));
                c->add_sub_stream(vesk::xml_stream::create("position", "0.125 -3.5 12.75"));
                c->add_sub_stream(vesk::xml_stream::create("enabled", clip % 7 != 0));
                auto fx = vesk::xml_stream::create("fx_iter");
                fx->add_sub_stream(vesk::xml_stream::create("type", "color_correction"));
                fx->add_sub_stream(vesk::xml_stream::create("gain", 1.05 + clip * 0.001));
                c->add_sub_stream(fx);
                if (clip % 5 == 0)
                    c->add_sub_stream(vesk::xml_stream::create("notes", "Cue 12 < cue 13\nwait for the GO"));
                lay->add_sub_stream(c);
            }
            seq->add_sub_stream(lay);
        }
        bytes += seq->to_string().size();
        show->add_sub_stream(seq);
    }
    return show->to_string();
}

const std::string& show_text()
{
    static const std::string text = make_show_text(10u << 20);
    return text;
}

void bm_xml_stream_read(benchmark::State& state)
{
    const std::string& text = show_text();
    for (auto _ : state) {
        std::istringstream in(text);
        auto tree = vesk::xml_stream::create(in, false);
        benchmark::DoNotOptimize(tree.get());
        if (!tree->is_valid())
            state.SkipWithError("document not valid");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void bm_pugixml_read(benchmark::State& state)
{
    const std::string& text = show_text();
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto result = doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(&doc);
        if (!result)
            state.SkipWithError("pugixml failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

struct string_writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void bm_xml_stream_write(benchmark::State& state)
{
    std::istringstream in(show_text());
    const auto tree = vesk::xml_stream::create(in, false);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = tree->to_string();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void bm_pugixml_write(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(show_text().data(), show_text().size());
    size_t bytes = 0;
    for (auto _ : state) {
        string_writer writer;
        // Every node on a line of its own, no indentation: the same layout as xml_stream writes.
        doc.save(writer, "", pugi::format_indent | pugi::format_no_declaration);
        bytes = writer.out.size();
        benchmark::DoNotOptimize(writer.out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(bm_xml_stream_read)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_pugixml_read)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_xml_stream_write)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_pugixml_write)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Both readers build a tree of about 100 MB and free it again. With glibc's default thresholds that memory
    // goes back to the system after each run and is faulted in anew by the next one, whichever reader it is:
    // how much of that each side pays depended on which ran before it. Keeping freed memory in the process
    // gives both the same steady start.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    std::printf("show text: %.1f MB\n", static_cast<double>(show_text().size()) / (1 << 20));
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Speed relative to pugixml: pugixml's time over ours.
    for (const char* what : {"read", "write"})
        reporter.compare(std::string("speed of xml_stream relative to pugixml, ") + what,
                         std::string("bm_xml_stream_") + what, std::string("bm_pugixml_") + what,
                         bench_support::measure::real_time, bench_support::ratio_of::peer_over_ours,
                         bench_support::at_least(0.5));
    benchmark::Shutdown();
    return 0;
}
