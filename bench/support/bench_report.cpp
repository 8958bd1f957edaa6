#include "bench/support/bench_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

namespace bench_support {

namespace {

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

std::string seconds_text(double seconds)
{
    if (seconds < 1e-6)
        return format("%.2f ns", seconds * 1e9);
    if (seconds < 1e-3)
        return format("%.2f us", seconds * 1e6);
    if (seconds < 1.0)
        return format("%.3f ms", seconds * 1e3);
    return format("%.3f s", seconds);
}

std::string rate_text(double rate)
{
    if (rate >= 1e6)
        return format("%.3f M/s", rate / 1e6);
    if (rate >= 1e3)
        return format("%.2f k/s", rate / 1e3);
    return format("%.1f /s", rate);
}

std::string value_text(double value, measure what, const std::string& unit = {}, const std::string& counter = {})
{
    if (what == measure::counter && counter.size() > 2 && counter.compare(counter.size() - 2, 2, "_s") == 0)
        return seconds_text(value);
    switch (what) {
    case measure::real_time:
    case measure::cpu_time:
    case measure::main_thread_cpu: return seconds_text(value);
    case measure::items_rate: return rate_text(value);
    case measure::counter: break;
    }
    return format("%.4g", value) + (unit.empty() ? "" : " " + unit);
}

double median_of(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string target_text(target goal)
{
    switch (goal.kind) {
    case target_is::at_most: return format("<= %.2f", goal.value);
    case target_is::at_least: return format(">= %.2f", goal.value);
    case target_is::none: break;
    }
    return "-";
}

std::string verdict(target goal, double judged)
{
    switch (goal.kind) {
    case target_is::at_most: return judged <= goal.value ? "met" : "missed";
    case target_is::at_least: return judged >= goal.value ? "met" : "missed";
    case target_is::none: break;
    }
    return "-";
}

// One row of the run's table, appended to the file the run names (if any).
void append_row(const std::vector<std::string>& fields)
{
    const char* path = std::getenv("VESK_BENCH_RESULTS");
    if (path == nullptr || *path == '\0')
        return;
    std::ofstream out(path, std::ios::app);
    out << program_invocation_short_name;
    for (const std::string& field : fields)
        out << '\t' << field;
    out << '\n';
}

} // namespace

double thread_cpu_seconds()
{
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

main_thread_cpu::main_thread_cpu() : start_(thread_cpu_seconds()) {}

void main_thread_cpu::record(benchmark::State& state) const
{
    state.counters["main_thread_cpu_s"] =
        benchmark::Counter(thread_cpu_seconds() - start_, benchmark::Counter::kAvgIterations);
}

ratio_reporter::ratio_reporter() = default;

void ratio_reporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        if (!(aggregates_only_ && run.run_type == Run::RT_Iteration && run.repetitions > 1))
            shown.push_back(run);
        if (run.error_occurred || run.iterations <= 0)
            continue;
        const bool is_median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !is_median)
            continue;
        kept_.push_back(std::make_unique<Run>(run));
        samples& kept = runs_[run.run_name.str()];
        if (is_median)
            kept.median = kept_.back().get();
        else
            kept.iterations.push_back(kept_.back().get());
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

// A run name without the parts that say how it was run rather than what it ran (real_time,
// iterations:N, min_time:T, repeats:N), so that a comparison names only the benchmark and its arguments.
std::string what_ran(const std::string& run_name)
{
    std::string out;
    size_t start = 0;
    while (start <= run_name.size()) {
        size_t end = run_name.find('/', start);
        if (end == std::string::npos)
            end = run_name.size();
        const std::string part = run_name.substr(start, end - start);
        const bool how = part == "real_time" || part == "manual_time" || part == "process_time" ||
                         part.rfind("iterations:", 0) == 0 || part.rfind("min_time:", 0) == 0 ||
                         part.rfind("min_warmup_time:", 0) == 0 || part.rfind("repeats:", 0) == 0;
        if (!how)
            out += (out.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return out;
}

const ratio_reporter::samples* ratio_reporter::find(const std::string& name) const
{
    const auto found = runs_.find(name);
    if (found != runs_.end())
        return &found->second;
    for (const auto& [key, kept] : runs_)
        if (what_ran(key) == what_ran(name))
            return &kept;
    return nullptr;
}

std::vector<std::string> ratio_reporter::names() const
{
    std::vector<std::string> out;
    for (const auto& [key, kept] : runs_)
        if (std::find(out.begin(), out.end(), what_ran(key)) == out.end())
            out.push_back(what_ran(key));
    return out;
}

std::vector<double> ratio_reporter::values(const std::string& name, measure what, const std::string& counter) const
{
    const samples* found = find(name);
    if (found == nullptr)
        return {};
    std::vector<const Run*> runs = found->iterations;
    if (runs.empty() && found->median != nullptr)
        runs.push_back(found->median);
    std::vector<double> out;
    for (const Run* run : runs) {
        // Accumulated times are totals over the run's iterations (an aggregate's too, as the console shows it).
        const double iterations = static_cast<double>(run->iterations);
        const auto counter_value = [&](const std::string& key) -> const benchmark::Counter* {
            const auto it = run->counters.find(key);
            return it == run->counters.end() ? nullptr : &it->second;
        };
        switch (what) {
        case measure::real_time: out.push_back(run->real_accumulated_time / iterations); break;
        case measure::cpu_time: out.push_back(run->cpu_accumulated_time / iterations); break;
        case measure::main_thread_cpu:
            if (const benchmark::Counter* c = counter_value("main_thread_cpu_s"))
                out.push_back(c->value);
            else
                out.push_back(run->cpu_accumulated_time / iterations);
            break;
        case measure::items_rate:
            if (const benchmark::Counter* c = counter_value("items_per_second"))
                out.push_back(c->value);
            break;
        case measure::counter:
            if (const benchmark::Counter* c = counter_value(counter))
                out.push_back(c->value);
            break;
        }
    }
    return out;
}

double ratio_reporter::median(const std::string& name, measure what, const std::string& counter) const
{
    return median_of(values(name, what, counter));
}

void ratio_reporter::emit(const std::string& label, const std::string& ours, const std::string& peer, double ratio,
                          const std::string& spread, target goal, double judged) const
{
    const std::string ratio_text = ratio > 0 ? format("%.2f", ratio) : "-";
    std::printf("%s: ours %s, peer %s, ratio %s (%s), target %s: %s\n", label.c_str(), ours.c_str(), peer.c_str(),
                ratio_text.c_str(), spread.c_str(), target_text(goal).c_str(), verdict(goal, judged).c_str());
    std::fflush(stdout);
    append_row({label, ours, peer, ratio_text, spread, target_text(goal), verdict(goal, judged)});
}

void ratio_reporter::compare(const std::string& label, const std::string& ours, const std::string& peer, measure what,
                             ratio_of how, target goal, const std::string& counter,
                             const std::string& spread_note) const
{
    const std::vector<double> a = values(ours, what, counter);
    const std::vector<double> b = values(peer, what, counter);
    const auto positive = [](const std::vector<double>& v) {
        return !v.empty() && std::all_of(v.begin(), v.end(), [](double x) { return x > 0; });
    };
    if (!positive(a) || !positive(b)) {
        note(label, std::string("not measured: ") + (positive(a) ? peer : ours) + " did not run");
        return;
    }
    const auto ratio = [how](double mine, double theirs) {
        return how == ratio_of::ours_over_peer ? mine / theirs : theirs / mine;
    };
    const double median_ratio = ratio(median_of(a), median_of(b));
    std::string spread = "1 run each";
    if (a.size() > 1 || b.size() > 1) {
        double low = 1e300, high = 0.0;
        for (double x : a)
            for (double y : b) {
                low = std::min(low, ratio(x, y));
                high = std::max(high, ratio(x, y));
            }
        spread = format("%.2f", low) + ".." + format("%.2f", high) + " over " + std::to_string(a.size()) + "x" +
                 std::to_string(b.size()) + " runs";
    }
    if (!spread_note.empty())
        spread += "; " + spread_note;
    emit(label, value_text(median_of(a), what, {}, counter), value_text(median_of(b), what, {}, counter), median_ratio,
         spread, goal, median_ratio);
}

void ratio_reporter::check(const std::string& label, const std::string& name, measure what, target goal,
                           const std::string& counter, const std::string& unit) const
{
    const std::vector<double> v = values(name, what, counter);
    if (v.empty()) {
        note(label, "not measured: " + name + " did not run");
        return;
    }
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    const std::string spread = v.size() > 1 ? value_text(*low, what, {}, counter) + ".." +
                                                  value_text(*high, what, unit, counter) + " over " +
                                                  std::to_string(v.size()) + " runs"
                                            : "1 run";
    emit(label, value_text(median_of(v), what, unit, counter), "-", 0.0, spread, goal, median_of(v));
}

void ratio_reporter::note(const std::string& label, const std::string& why) const
{
    std::printf("%s: %s\n", label.c_str(), why.c_str());
    std::fflush(stdout);
    append_row({label, "-", "-", "-", why, "-", "-"});
}

void ratio_reporter::print_ratio(const std::string& mine, const std::string& peer, const std::string& label) const
{
    compare(mine + " / " + label + ", real time", mine, peer, measure::real_time, ratio_of::ours_over_peer,
            at_most(2.0));
    compare(mine + " / " + label + ", main-thread CPU", mine, peer, measure::main_thread_cpu, ratio_of::ours_over_peer,
            at_most(2.0));
}

} // namespace bench_support
