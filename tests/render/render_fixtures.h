// Small fixtures of the render tests: meshes made with the mesh writer, game
// folders with descriptors, textures and the engine's effects.
#pragma once

#include "Velox/scene/VMesh.h"
#include "test_util.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A quad of two triangles in the x-y plane, facing -z (towards a camera on -z),
// half size `h`, with the given diffuse colour.
CVMeshPartData QuadPart(std::string name, float h, std::uint32_t diffuse = 0xFFFFFFFFu,
                        float z = 0);
std::string MeshBytes(const CVMeshData& mesh, bool header = false);
// A w x h PNG of one colour.
std::string SolidPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a = 255);
// Copies the repository's engine effects into <dir>/Velox/Effects.
void CopyEngineEffects(const CVTempDir& dir);
