// The engine's vertex records: the 48-byte model vertex of the mesh files and the
// 28-byte pre-transformed screen vertex of the interface and the post effects.
#pragma once

#include "Velox/core/VMath.h"

#include <cstdint>

// The engine's 48-byte vertex (the mesh file's vertex record): position, normal,
// diffuse and specular colour (ARGB), two texture coordinate pairs.
struct CVVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    std::uint32_t diffuse = 0xFFFFFFFFu;
    std::uint32_t specular = 0xFFFFFFFFu;
    D3DXVECTOR2 uv1;
    D3DXVECTOR2 uv2;
};
static_assert(sizeof(CVVertex) == 48, "the engine vertex is 48 bytes");

// A pre-transformed screen vertex (28 bytes): pixel x, y (pixel centres on whole
// numbers, so quads are offset by -0.5), z, rhw, diffuse ARGB, u, v.
struct CVScreenVertex {
    float x = 0, y = 0, z = 1, rhw = 1;
    std::uint32_t diffuse = 0xFFFFFFFFu;
    float u = 0, v = 0;
};
static_assert(sizeof(CVScreenVertex) == 28, "the screen vertex is 28 bytes");

constexpr std::uint32_t VColorARGB(int a, int r, int g, int b) {
    return (std::uint32_t(a & 255) << 24) | (std::uint32_t(r & 255) << 16) |
           (std::uint32_t(g & 255) << 8) | std::uint32_t(b & 255);
}
