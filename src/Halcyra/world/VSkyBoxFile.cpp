// Sky box files, read with CVTextReader; every line is split at blanks (double
// quotes honoured) and its first word is a label that is not read:
//
//   scale s                       multiplies every position and size below
//   sky <descriptor>              the sky model
//   sun <descriptor>              the sun
//   sunpos x y z
//   sunsize size
//   suncolor r g b                0 .. 255, the scene's light
//   ambient r g b                 0 .. 255, the scene's ambient colour
//   listA <count>                 flat objects facing the viewer, 4 lines each:
//     name <descriptor>  pos x y z  size s  roll angle
//   listB <count>                 tilted objects, 6 lines each:
//     name <descriptor>  pos x y z  size s  d angle  e angle  f angle
//   listC <count>                 volume clouds, 6 lines each as list B, the
//                                 name being a cloud file of Velox\Clouds
//   listD <count>                 as list B; they also hide the sun and join
//                                 the shared fighter list
//
// A count below 1 means no entries. Numbers are whole words and finite (a word
// that is not a number makes the file unreadable, as does an incomplete header
// or a position that overflows once scaled). A file that ends inside a list
// keeps the entries read completely: the end is traced and the lists after it
// stay empty. Counts are never trusted to size anything.
#include "Halcyra/world/VSkyBoxFile.h"

#include "Halcyra/world/VBackdropText.h"

#include "Velox/core/VTrace.h"

#include <cmath>

namespace {

constexpr const char* kListNames[] = {"A", "B", "C", "D"};

bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

enum class VEntry { Read, End, Bad };

// One entry of list `list`; End when the file runs out before it is complete.
VEntry ReadEntry(CVLabelledLines& in, int list, float scale, CVSkyBoxEntry& entry) {
    const int lines = list == VSKY_FLAT ? 4 : 6;
    float angles[3] = {};
    for (int i = 0; i < lines; ++i) {
        if (in.at_end())
            return VEntry::End;
        bool ok = true;
        switch (i) {
        case 0:
            ok = in.read_word(entry.name);
            break;
        case 1:
            ok = in.read_vector(entry.position);
            break;
        case 2:
            ok = in.read_float(entry.size);
            break;
        default:
            ok = in.read_float(angles[i - 3]);
            break;
        }
        if (!ok)
            return VEntry::Bad;
    }
    entry.position *= scale;
    entry.size *= scale;
    if (!Finite(entry.position) || !std::isfinite(entry.size))
        return VEntry::Bad;
    if (list == VSKY_FLAT) {
        entry.roll = angles[0];
    } else {
        entry.d = angles[0];
        entry.e = angles[1];
        entry.f = angles[2];
    }
    return VEntry::Read;
}

} // namespace

Status VParseSkyBox(const std::uint8_t* data, std::size_t size, std::string_view file_name,
                    CVSkyBoxFile& out) {
    const std::string file(file_name);
    CVLabelledLines in(data, size);
    CVSkyBoxFile parsed;
    auto bad = [&](const char* what) {
        VTrace("%s: line %d: %s\n", file.c_str(), in.line_number(), what);
        return E_FAIL;
    };
    if (!in.read_float(parsed.scale))
        return bad("a scale expected");
    if (!in.read_word(parsed.sky) || !in.read_word(parsed.sun))
        return bad("a descriptor name expected");
    if (!in.read_vector(parsed.sun_position) || !in.read_float(parsed.sun_size) ||
        !in.read_vector(parsed.sun_color) || !in.read_vector(parsed.ambient))
        return bad("three numbers expected");
    parsed.sun_position *= parsed.scale;
    parsed.sun_size *= parsed.scale;
    if (!Finite(parsed.sun_position) || !std::isfinite(parsed.sun_size))
        return bad("the sun lies out of range once scaled");

    for (int list = 0; list < 4; ++list) {
        if (in.at_end()) {
            VTrace("%s: ends before list %s\n", file.c_str(), kListNames[list]);
            break;
        }
        int count = 0;
        if (!in.read_int(count))
            return bad("an entry count expected");
        bool ended = false;
        for (int i = 0; i < count; ++i) {
            CVSkyBoxEntry entry;
            VEntry result = ReadEntry(in, list, parsed.scale, entry);
            if (result == VEntry::Bad)
                return bad("a name or a number expected");
            if (result == VEntry::End) {
                VTrace("%s: list %s ends after %d of %d entries\n", file.c_str(), kListNames[list],
                       i, count);
                ended = true;
                break;
            }
            parsed.lists[list].push_back(std::move(entry));
        }
        if (ended)
            break;
    }
    out = std::move(parsed);
    return S_OK;
}
