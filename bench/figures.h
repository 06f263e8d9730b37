// The benchmark programs' figures, on Google Benchmark. A program registers its
// benchmarks (BENCHMARK(...)) and runs them with VRunFigures() from main.
// Instead of Google Benchmark's table it prints one line per figure,
// "name: value unit", optionally followed by the benchmark's label in
// brackets, as scripts/bench shows them:
//   - a benchmark is named after its main figure. With repetitions every value
//     is the median of the repetitions, otherwise the mean over the iterations;
//   - the main figure's value is the counter of the same name when the
//     benchmark sets one, otherwise its real time per iteration (the manual
//     time with UseManualTime()) in the unit that the name ends with: "_ns",
//     "_us" or "_ms";
//   - every other counter is a figure of its own, printed after the main one;
//     its unit comes from its name's ending as above or from `units`;
//   - VSkip(state, why) prints "name: skipped (why)"; VFail(state, why) prints
//     "name: failed (why)" and makes VRunFigures return 1.
// Command-line options are Google Benchmark's (e.g. --benchmark_filter=REGEX).
#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <utility>

// Runs the registered benchmarks and prints their figures. 0, or 1 when a
// benchmark failed or the options were wrong. `units` names the units of the
// counters whose names do not end with one: {"bus_messages_per_s", "messages/s"}.
int VRunFigures(int argc, char** argv,
                std::initializer_list<std::pair<const char*, const char*>> units = {});

void VSkip(benchmark::State& state, const std::string& why);
void VFail(benchmark::State& state, const std::string& why);

// CPU time of all the process's threads (a software renderer's workers and the
// sound mixer included), in seconds.
double VProcessCpuSeconds();
// CPU time of one thread of the process (a Linux thread id), in seconds; 0 when
// the thread has ended.
double VThreadCpuSeconds(int tid);
// Wall clock in seconds, for manual timing.
double VWallSeconds();
