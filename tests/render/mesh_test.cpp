/*
 * Checks that meshes written by VWriteMesh come back through VReadMesh, and that damaged data is
 * turned away. The meshes are built in memory from quads, written to bytes, then read back whole,
 * cut short, or with one count overwritten at an offset worked out from the layout. A refused read
 * returns E_FAIL; the truncation test also wants the output left without parts, and the count test
 * wants a trace message.
 */
#include "Velox/core/VTrace.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

CVMeshData SampleMesh() {
    CVMeshData mesh;
    // The capital B is there for the round trip, which expects the name back as "body".
    CVMeshPartData body = QuadPart("Body", 1, 0xFF102030u);
    body.transforms.push_back({{1, 2, 3, 4}, {0, 0, 0, 1}});
    body.children.push_back(QuadPart("child", 0.5f));
    // push_back copies the part, so its transform and child have to be in place first.
    mesh.parts.push_back(body);
    mesh.parts.push_back(QuadPart("other", 2));
    return mesh;
}

Status Read(const std::vector<std::uint8_t>& bytes, CVMeshData& out) {
    return VReadMesh(bytes.data(), bytes.size(), out);
}

TEST(Mesh, RoundTripWithAndWithoutHeaderBlock) {
    for (bool header : {false, true}) {
        auto bytes = VWriteMesh(SampleMesh(), header);
        CVMeshData mesh;
        ASSERT_EQ(Read(bytes, mesh), S_OK);
        ASSERT_EQ(mesh.parts.size(), 2u);
        const CVMeshPartData& body = mesh.parts[0];
        EXPECT_EQ(body.name, "body"); // lowered
        EXPECT_EQ(body.vertices.size(), 4u);
        EXPECT_EQ(body.vertices[2].diffuse, 0xFF102030u);
        EXPECT_EQ(body.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
        ASSERT_EQ(body.transforms.size(), 1u);
        EXPECT_EQ(body.transforms[0].position, D3DXVECTOR4(1, 2, 3, 4));
        ASSERT_EQ(body.children.size(), 1u);
        EXPECT_EQ(body.children[0].name, "child");
    }
}

TEST(Mesh, EveryTruncationFailsCleanly) {
    auto bytes = VWriteMesh(SampleMesh(), true);
    // Each proper prefix is tried, from the empty one up to one byte short of the whole.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        CVMeshData mesh;
        EXPECT_EQ(Read(cut, mesh), E_FAIL) << n;
        EXPECT_TRUE(mesh.parts.empty());
    }
}

// Overwrites the int32 at `offset` of a one-part file without header block.
std::vector<std::uint8_t> Patched(std::size_t offset, std::int32_t value) {
    CVMeshData mesh;
    mesh.parts.push_back(QuadPart("p", 1));
    auto bytes = VWriteMesh(mesh);
    std::memcpy(&bytes[offset], &value, 4);
    return bytes;
}

TEST(Mesh, CountsBeyondTheDataAreRefused) {
    // Each offset skips the count before it and the data that count covers: four vertices of 48
    // bytes, then six indices of two bytes, then no transforms. That puts the counts at 272, 468,
    // 484 and 488.
    const std::size_t vertex_count = 4 + 4 + 4 + 260;
    const std::size_t index_count = vertex_count + 4 + 4 * 48;
    const std::size_t transform_count = index_count + 4 + 6 * 2;
    const std::size_t child_count = transform_count + 4;
    const struct {
        std::size_t offset;
        std::int32_t value;
    } cases[] = {
        {4, 2},
        {4, -1},
        {4, 0x7FFFFFFF},
        {vertex_count, -4},
        {vertex_count, 0x7FFFFFFF},
        {vertex_count, 5},
        {index_count, 0x40000000},
        {index_count, -1},
        {transform_count, 1},
        {transform_count, -2},
        {child_count, 1},
        {child_count, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        CVMeshData mesh;
        CVTraceCapture trace;
        EXPECT_EQ(Read(Patched(c.offset, c.value), mesh), E_FAIL) << c.offset << " " << c.value;
        EXPECT_TRUE(trace.contains("bad mesh data")) << c.offset;
    }
}

TEST(Mesh, IndexOfAMissingVertexIsRefused) {
    CVMeshData mesh;
    mesh.parts.push_back(QuadPart("p", 1));
    // A quad has vertices 0 to 3, so 4 is the first index outside.
    mesh.parts[0].indices[4] = 4;
    CVMeshData out;
    EXPECT_EQ(Read(VWriteMesh(mesh), out), E_FAIL);
}

TEST(Mesh, DeepNestingIsRefusedNotRecursedForever) {
    CVMeshPartData part = QuadPart("leaf", 1);
    // Each pass hangs the chain so far under a new parent, so the leaf ends up as the 81st part
    // down.
    for (int i = 0; i < 80; ++i) {
        CVMeshPartData parent;
        parent.name = "n";
        parent.children.push_back(std::move(part));
        part = std::move(parent);
    }
    CVMeshData mesh;
    mesh.parts.push_back(std::move(part));
    CVMeshData out;
    EXPECT_EQ(Read(VWriteMesh(mesh), out), E_FAIL);
}

} // namespace
