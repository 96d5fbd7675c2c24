// Lookup tables of the marching cubes algorithm for the iso-surface grid's cell numbering.
//
// Corner cb of cell (i, j, k), as an offset (di, dj, dk) from (i, j, k):
//   c0 (0,0,0)  c1 (1,0,0)  c2 (1,0,1)  c3 (0,0,1)
//   c4 (0,1,0)  c5 (1,1,0)  c6 (1,1,1)  c7 (0,1,1)
// Edge e runs from cellEdgeEnds[e][0] to cellEdgeEnds[e][1]. A case index has bit b set when
// corner cb lies below the iso level.
#pragma once

#include <array>
#include <cstdint>

namespace Demo {

constexpr int cellCornerOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                         {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

constexpr int cellEdgeEnds[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Bit e set when the two ends of edge e lie on different sides of the level.
extern const std::array<uint16_t, 256> marchingCubesEdgeTable;

// Up to five triangles per case as edge numbers, read in triples, ended by -1.
extern const std::array<std::array<int8_t, 16>, 256> marchingCubesTriangleTable;

}  // namespace Demo
