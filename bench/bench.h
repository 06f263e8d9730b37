// Small timing helpers for the benchmark programs: each program prints its
// figures as "name: value unit" lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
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

inline void PrintFigure(const char* name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}
