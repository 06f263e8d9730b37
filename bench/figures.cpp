/*
 * Turns benchmark results into one printed line per figure and reads the clocks that benchmarks
 * use for manual timing. VRunFigures hands a reporter to the library, which passes it finished
 * runs; the reporter filters them, prints the main figure, then the other counters, and remembers
 * whether one failed. Skips and failures both travel as the library's error message, told apart by
 * a text prefix.
 */
#include "figures.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace {

// VSkip and VFail put these prefixes in front of the reason and report_error strips them, so both
// sides must use the same constants.
constexpr std::string_view kSkipped = "skipped: ";
constexpr std::string_view kFailed = "failed: ";

// The unit that a figure's name ends with, and its factor from seconds.
bool UnitOfName(std::string_view name, const char** unit, double* per_second) {
    static const struct {
        const char* suffix;
        const char* unit;
        double per_second;
    } kUnits[] = {{"_ns", "ns", 1e9}, {"_us", "us", 1e6}, {"_ms", "ms", 1e3}};
    for (const auto& u : kUnits)
        if (name.ends_with(u.suffix)) {
            *unit = u.unit;
            *per_second = u.per_second;
            return true;
        }
    return false;
}

double SecondsPerUnit(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond:
        return 1e-9;
    case benchmark::kMicrosecond:
        return 1e-6;
    case benchmark::kMillisecond:
        return 1e-3;
    case benchmark::kSecond:
        return 1;
    }
    return 1;
}

class CVFigureReporter : public benchmark::BenchmarkReporter {
public:
    explicit CVFigureReporter(std::map<std::string, std::string> units)
        : units_(std::move(units)) {}

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            // Must come before the filter below: with repetitions, a run that ended in an error
            // would be dropped there and never reported.
            if (run.error_occurred) {
                report_error(name, run.error_message);
                continue;
            }
            // The median of the repetitions, or the one run without any.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            // With 5 repetitions, the five single runs and the aggregates such as the mean drop
            // out and only the median passes.
            if (aggregate ? run.aggregate_name != "median" : run.repetitions > 1)
                continue;
            print_main(name, run);
            for (const auto& [counter, value] : run.counters)
                if (counter != name)
                    print(counter, value.value, unit_of(counter), "");
        }
    }

    bool failed() const { return failed_; }

private:
    void report_error(const std::string& name, std::string_view message) {
        if (!reported_errors_.insert(name).second)
            return; // once per benchmark, not per repetition
        if (message.starts_with(kSkipped)) {
            std::printf("%s: skipped (%s)\n", name.c_str(),
                        std::string(message.substr(kSkipped.size())).c_str());
        } else {
            // A message with neither prefix, as from a direct SkipWithError call, is printed whole
            // and also counts as a failure.
            if (message.starts_with(kFailed))
                message.remove_prefix(kFailed.size());
            std::printf("%s: failed (%s)\n", name.c_str(), std::string(message).c_str());
            failed_ = true;
        }
        std::fflush(stdout);
    }

    void print_main(const std::string& name, const Run& run) {
        // A counter named like the benchmark wins over the measured time, and ReportRuns leaves it
        // out of its loop so that it is not printed twice.
        if (auto counter = run.counters.find(name); counter != run.counters.end()) {
            print(name, counter->second.value, unit_of(name), run.report_label);
            return;
        }
        const char* unit = "";
        double per_second = 1;
        if (!UnitOfName(name, &unit, &per_second))
            return; // a benchmark whose figures are its counters
        // The adjusted time is per iteration in the run's own unit, so it goes through seconds:
        // 2.5 ms for a name ending in "_us" is 0.0025 s, printed as 2500.000 us.
        const double seconds = run.GetAdjustedRealTime() * SecondsPerUnit(run.time_unit);
        print(name, seconds * per_second, unit, run.report_label);
    }

    std::string unit_of(const std::string& name) const {
        // The caller's table takes precedence over the name's ending; with neither, the unit stays
        // empty and print leaves it out.
        if (auto unit = units_.find(name); unit != units_.end())
            return unit->second;
        const char* unit = "";
        double per_second = 1;
        UnitOfName(name, &unit, &per_second);
        return unit;
    }

    static void print(const std::string& name, double value, const std::string& unit,
                      const std::string& label) {
        std::printf("%s: %.3f", name.c_str(), value);
        if (!unit.empty())
            std::printf(" %s", unit.c_str());
        if (!label.empty())
            std::printf(" (%s)", label.c_str());
        std::printf("\n");
        std::fflush(stdout);
    }

    std::map<std::string, std::string> units_;
    std::set<std::string> reported_errors_;
    bool failed_ = false;
};

double ClockSeconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int VRunFigures(int argc, char** argv,
                std::initializer_list<std::pair<const char*, const char*>> units) {
    // Initialize removes the options it knows from argv, so whatever is left after the program
    // name is an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::map<std::string, std::string> unit_map;
    for (const auto& [name, unit] : units)
        unit_map[name] = unit;
    CVFigureReporter reporter(std::move(unit_map));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

// SkipWithError does not leave the benchmark function; the caller still has to return.
void VSkip(benchmark::State& state, const std::string& why) {
    state.SkipWithError((std::string(kSkipped) + why).c_str());
}

void VFail(benchmark::State& state, const std::string& why) {
    state.SkipWithError((std::string(kFailed) + why).c_str());
}

double VProcessCpuSeconds() {
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// A thread's CPU clock, as glibc's pthread_getcpuclockid builds it from the
// thread id: any thread of the calling process can be read this way.
double VThreadCpuSeconds(int tid) {
    // The complemented id fills the bits above the lowest three, and 6 selects a per-thread clock
    // of scheduler run time. For tid 1000: ~1000 is -1001, shifted -8008, with the 6 set -8002.
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
    return ClockSeconds(clock);
}

// The epoch is arbitrary, so only differences between two readings mean anything.
double VWallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
