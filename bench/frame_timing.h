// Timing helpers for the whole-program frame-time benchmarks (plain programs,
// not Google Benchmark): each prints its figures as "name: value unit" lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

// Median of `runs` timings of fn(), in seconds.
template <class Fn> double MedianSeconds(int runs, Fn&& fn) {
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        fn();
        auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(stop - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

// Medians of `runs` timings of fn(): wall time and the CPU time of all the
// process's threads (a software renderer's worker threads included), in
// seconds. The CPU time stays steady when other programs load the machine.
struct CVTimings {
    double wall = 0, cpu = 0;
};
template <class Fn> CVTimings MedianTimings(int runs, Fn&& fn) {
    auto cpu_now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    std::vector<double> cpu;
    cpu.reserve(runs);
    double wall = MedianSeconds(runs, [&] {
        double start = cpu_now();
        fn();
        cpu.push_back(cpu_now() - start);
    });
    std::nth_element(cpu.begin(), cpu.begin() + runs / 2, cpu.end());
    return {wall, cpu[runs / 2]};
}

inline void PrintFigure(const char* name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}
