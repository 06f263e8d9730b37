// Debris tools of the forge's modelling kit: the connected pieces of a part,
// and torn hull plates with a real thickness instead of a paper-thin skin.
//
// A cut through a closed hull (SplitByPlanes) leaves an open surface: looking
// into it shows the back of its faces. Thicken() closes it the way a torn plate
// looks: the surface, a darker copy moved inwards and facing in, and a burnt
// wall along every torn edge.
//
// Rules: corners closer than 1e-4 units count as one point (as Smooth() does);
// parts may be welded or under construction; results are under construction
// (one vertex per corner). Nothing here draws at random.
#pragma once

#include "kit/VForgeMesh.h"

#include <vector>

// The connected pieces of a part: triangles joined through shared corner
// points. Ordered by their surface area, largest first (equal areas keep the
// order of their first triangles).
std::vector<CVMeshPartData> Components(const CVMeshPartData& part);

// Halves every edge longer than `max_edge` at its middle, longest first, in
// every triangle that has it, until none is longer. With planes, only edges
// that cross one of them or end within `max_edge` of one are split: the hull
// gets fine only where it will be cut. Unlike Subdivide() the triangles on both
// sides of an edge split it alike, so the surface stays closed (no T-joints
// that would open cracks along the cut), and each triangle is cut across its
// longest side, so no slivers grow.
void SplitLongEdges(CVMeshPartData& part, float max_edge, const std::vector<CVPlane>& near = {});

// The number of edges that only one triangle uses (the rim of an open surface;
// zero for a closed one).
int RimEdges(const CVMeshPartData& part);

struct CVPlateStyle {
    float thickness = 0.1f;    // model units
    float inner_shade = 0.35f; // the inside's diffuse colour, times the outside's
    float rim_shade = 0.15f;   // the torn edge's diffuse colour, times the outside's
};

// Gives an open surface its thickness: the surface as it is; a copy of it moved
// inwards, against each point's averaged face normal, facing in; and a wall
// joining the two along every rim edge, facing out. Each point moves at most
// `thickness` and at most 0.45 of the distance to the surface behind it along
// that normal, so thin shapes (wings, fins) never poke through their other
// side. With `whole` (the closed part this one was cut from) normals and
// distances are measured on it, and a point from which no inward ray meets it
// (the tip of a sharp edge) does not move; without it they are measured on the
// part itself. A closed surface (no rim) is returned unchanged.
CVMeshPartData Thicken(const CVMeshPartData& part, const CVPlateStyle& style,
                       const CVMeshPartData* whole = nullptr);

// The number of triangles of a part.
inline int TriangleCount(const CVMeshPartData& part) {
    return int(part.indices.size() / 3);
}
