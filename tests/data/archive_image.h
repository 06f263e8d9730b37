// Builds archive images byte by byte for the tests, including damaged ones.
#pragma once

#include "Velox/files/VArchive.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CVArchiveImage {
public:
    static constexpr std::int64_t kActualSize = INT64_MIN;

    // A node record as it is written, without any check.
    CVArchiveImage& record(std::string_view name, std::int32_t offset, std::int32_t size,
                           std::int32_t children) {
        put(directory_, static_cast<std::int32_t>(name.size()));
        directory_.insert(directory_.end(), name.begin(), name.end());
        put(directory_, offset);
        put(directory_, size);
        put(directory_, children);
        return *this;
    }
    CVArchiveImage& folder(std::string_view name, std::int32_t children) {
        return record(name, -1, 0, children);
    }
    // A file record whose contents are appended (scrambled) to the contents block.
    CVArchiveImage& file(std::string_view name, std::string_view bytes) {
        record(name, static_cast<std::int32_t>(contents_.size()),
               static_cast<std::int32_t>(bytes.size()), 0);
        std::vector<std::uint8_t> scrambled(bytes.begin(), bytes.end());
        VScramble(scrambled.data(), scrambled.size());
        contents_.insert(contents_.end(), scrambled.begin(), scrambled.end());
        return *this;
    }
    // Raw bytes at the end of the directory (a record cut short, say).
    CVArchiveImage& raw(std::string_view bytes) {
        directory_.insert(directory_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // The whole file; `directory_size` overrides D when given.
    std::string bytes(std::int64_t directory_size = kActualSize) const {
        std::vector<std::uint8_t> out;
        put(out, static_cast<std::int32_t>(VARCHIVE_MAGIC));
        put(out, static_cast<std::int32_t>(directory_size != kActualSize
                                               ? directory_size
                                               : std::int64_t(directory_.size())));
        std::vector<std::uint8_t> directory = directory_;
        VScramble(directory.data(), directory.size());
        out.insert(out.end(), directory.begin(), directory.end());
        out.insert(out.end(), contents_.begin(), contents_.end());
        return std::string(out.begin(), out.end());
    }

    static void put(std::vector<std::uint8_t>& out, std::int32_t value) {
        auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    }

private:
    std::vector<std::uint8_t> directory_;
    std::vector<std::uint8_t> contents_;
};
