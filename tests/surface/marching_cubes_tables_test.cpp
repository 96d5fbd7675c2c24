/*
 * Checks the marching cubes tables for all 256 cases by geometry, not against a second copy of the
 * tables. Bit b of a case number says that corner b is below the level, and from that the tests
 * derive which edges are cut and which way triangles must face. Triangles are treated as directed
 * sides between numbered edges. The sides lying in a face of the cell form the patch's boundary,
 * which turned and complemented cases are compared by.
 */
#include "surface/marching_cubes_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

using Demo::cellCornerOffsets;
using Demo::cellEdgeEnds;
using Demo::marchingCubesEdgeTable;
using Demo::marchingCubesTriangleTable;

namespace {

using Triangle = std::array<int, 3>;
using Segment = std::pair<int, int>;

std::vector<Triangle> trianglesOf(int caseIndex) {
    std::vector<Triangle> triangles;
    const auto& row = marchingCubesTriangleTable[caseIndex];
    // The bound on n keeps the read inside the row of 16 even if its end mark is absent.
    for (int n = 0; n + 2 < 16 && row[n] != -1; n += 3) triangles.push_back({row[n], row[n + 1], row[n + 2]});
    return triangles;
}

bool below(int caseIndex, int corner) { return (caseIndex >> corner) & 1; }

// Takes coordinates of 0 or 1 and gives -1 when no corner matches.
int cornerAt(int x, int y, int z) {
    for (int c = 0; c < 8; ++c)
        if (cellCornerOffsets[c][0] == x && cellCornerOffsets[c][1] == y && cellCornerOffsets[c][2] == z)
            return c;
    return -1;
}

// Finds the edge whichever way round its ends are given. The result is -1 for corners not joined
// by an edge, which hasAmbiguousFace uses to recognise a diagonal.
int edgeBetween(int a, int b) {
    for (int e = 0; e < 12; ++e)
        if ((cellEdgeEnds[e][0] == a && cellEdgeEnds[e][1] == b) ||
            (cellEdgeEnds[e][0] == b && cellEdgeEnds[e][1] == a))
            return e;
    return -1;
}

// True when both edges lie in one face of the cell.
bool shareFace(int e1, int e2) {
    // An axis and a side, 0 or 1, name one of the six faces; an edge lies in it when both its ends
    // have that coordinate.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            bool in1 = true, in2 = true;
            for (int end = 0; end < 2; ++end) {
                in1 = in1 && cellCornerOffsets[cellEdgeEnds[e1][end]][axis] == side;
                in2 = in2 && cellCornerOffsets[cellEdgeEnds[e2][end]][axis] == side;
            }
            if (in1 && in2) return true;
        }
    return false;
}

// A face whose two corners below the level sit on a diagonal can be split either way.
bool hasAmbiguousFace(int caseIndex) {
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            std::vector<int> set;
            for (int c = 0; c < 8; ++c)
                if (cellCornerOffsets[c][axis] == side && below(caseIndex, c)) set.push_back(c);
            // Two low corners of a face with no edge between them must be diagonal. The surface
            // can then cut off each corner separately or join them, and both are valid.
            if (set.size() == 2 && edgeBetween(set[0], set[1]) < 0) return true;
        }
    return false;
}

// The patch's boundary: its directed triangle sides that lie in a face of the cell.
std::set<Segment> boundaryOf(int caseIndex) {
    std::set<Segment> sides;
    for (const Triangle& t : trianglesOf(caseIndex))
        for (int q = 0; q < 3; ++q)
            if (shareFace(t[q], t[(q + 1) % 3])) sides.insert({t[q], t[(q + 1) % 3]});
    return sides;
}

// Half way stands for any cut point here, since the tests need directions and not exact positions.
std::array<double, 3> edgeMidpoint(int e) {
    const int* a = cellCornerOffsets[cellEdgeEnds[e][0]];
    const int* b = cellCornerOffsets[cellEdgeEnds[e][1]];
    return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

// Quarter turns of the cell as corner maps.
int turnAboutY(int c) {
    // Maps (x, y, z) to (z, y, 1 - x), so (0, 0, 0) goes to (0, 0, 1), (1, 0, 1), (1, 0, 0) and
    // back. This and the two turns below are rotations, not mirrors, so directed sides keep their
    // sense.
    const int* o = cellCornerOffsets[c];
    return cornerAt(o[2], o[1], 1 - o[0]);
}
int turnAboutX(int c) {
    const int* o = cellCornerOffsets[c];
    return cornerAt(o[0], o[2], 1 - o[1]);
}
int turnAboutZ(int c) {
    const int* o = cellCornerOffsets[c];
    return cornerAt(o[1], 1 - o[0], o[2]);
}

}  // namespace

TEST(MarchingCubesTables, EdgeNumberingFollowsTheCellCorners) {
    for (int e = 0; e < 12; ++e) {
        const int* a = cellCornerOffsets[cellEdgeEnds[e][0]];
        const int* b = cellCornerOffsets[cellEdgeEnds[e][1]];
        // A sum of 1 means the ends differ by one step along one axis, which rules out diagonals
        // and edges of no length.
        EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 1) << "edge " << e;
    }
}

TEST(MarchingCubesTables, RowsUseExactlyTheCutEdges) {
    for (int c = 0; c < 256; ++c) {
        // One bit for each edge whose ends are on different sides. In case 1 edges 0, 3 and 8 are
        // cut, giving 1 + 8 + 256 = 265.
        unsigned cut = 0;
        for (int e = 0; e < 12; ++e)
            if (below(c, cellEdgeEnds[e][0]) != below(c, cellEdgeEnds[e][1])) cut |= 1u << e;
        EXPECT_EQ(marchingCubesEdgeTable[c], cut) << "case " << c;

        const auto& row = marchingCubesTriangleTable[c];
        int length = 0;
        while (length < 16 && row[length] != -1) ++length;
        // Loops that walk a row until -1 rely on this mark to stop, so a full row of 16 edges is
        // not allowed.
        ASSERT_LT(length, 16) << "case " << c << " has no end mark";
        EXPECT_EQ(length % 3, 0) << "case " << c;
        for (int n = length; n < 16; ++n) EXPECT_EQ(row[n], -1) << "case " << c;

        unsigned used = 0;
        for (int n = 0; n < length; ++n) {
            ASSERT_GE(row[n], 0);
            ASSERT_LT(row[n], 12);
            used |= 1u << row[n];
        }
        // Equality works both ways: no triangle uses an uncut edge, and no cut edge is left
        // without a vertex.
        EXPECT_EQ(used, cut) << "case " << c;
        for (const Triangle& t : trianglesOf(c))
            EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) << "case " << c;
    }
}

TEST(MarchingCubesTables, RowsNamedForOrientationAreTheClassicOnes) {
    // Pins the exact vertex order, which the geometric tests leave open: {8, 3, 0} has the same
    // sides and facing as {0, 8, 3} but would fail here.
    const struct {
        int caseIndex;
        std::vector<Triangle> triangles;
    } cases[] = {{0, {}}, {1, {{0, 8, 3}}}, {2, {{0, 1, 9}}}, {3, {{1, 8, 3}, {9, 8, 1}}},
                 {8, {{3, 11, 2}}}, {255, {}}};
    for (const auto& c : cases) EXPECT_EQ(trianglesOf(c.caseIndex), c.triangles) << "case " << c.caseIndex;
}

// Every triangle faces away from the corners below the level, and inside the cell each
// triangle side is shared with exactly one neighbour that runs it the other way.
TEST(MarchingCubesTables, EveryPatchIsConsistentlyOrientedAndClosedInsideTheCell) {
    for (int c = 0; c < 256; ++c) {
        // A multiset, so a side that appears twice in the same direction is counted twice.
        std::multiset<Segment> sides;
        for (const Triangle& t : trianglesOf(c)) {
            const auto p0 = edgeMidpoint(t[0]), p1 = edgeMidpoint(t[1]), p2 = edgeMidpoint(t[2]);
            const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
            // Adds up the normal's dot product with each cut edge, directed from its low corner to
            // its high one. For a triangle cutting the x, y and z edges at a low origin corner in
            // that order, the normal is (0.25, 0.25, 0.25) and the sum 0.75; reversed winding
            // would give -0.75.
            double outward = 0;
            for (int e : t) {
                const int* a = cellCornerOffsets[cellEdgeEnds[e][0]];
                const int* b = cellCornerOffsets[cellEdgeEnds[e][1]];
                const double sign = below(c, cellEdgeEnds[e][0]) ? 1.0 : -1.0;
                for (int axis = 0; axis < 3; ++axis) outward += sign * n[axis] * (b[axis] - a[axis]);
            }
            EXPECT_GT(outward, 0) << "case " << c << " triangle " << t[0] << "," << t[1] << "," << t[2];
            for (int q = 0; q < 3; ++q) sides.insert({t[q], t[(q + 1) % 3]});
        }
        for (const Segment& s : sides) {
            // A side in a face is on the patch's rim and has no partner required within this cell.
            if (shareFace(s.first, s.second)) continue;
            EXPECT_EQ(sides.count(s), 1u) << "case " << c;
            EXPECT_EQ(sides.count({s.second, s.first}), 1u) << "case " << c;
        }
    }
}

// Turning the cell turns the case: same triangle count and the same boundary, turned.
TEST(MarchingCubesTables, QuarterTurnsMapCasesOntoEachOther) {
    for (auto turn : {turnAboutX, turnAboutY, turnAboutZ}) {
        for (int c = 0; c < 256; ++c) {
            int turned = 0;
            // Each low corner's bit moves to the place its corner turns to.
            for (int b = 0; b < 8; ++b)
                if (below(c, b)) turned |= 1 << turn(b);
            // Counts and boundaries are compared instead of the triangles, because the same
            // outline can be split into triangles in more than one way.
            EXPECT_EQ(trianglesOf(c).size(), trianglesOf(turned).size()) << "case " << c;
            // An edge has no turn of its own; it is found again from its two turned ends.
            auto turnEdge = [&](int e) { return edgeBetween(turn(cellEdgeEnds[e][0]), turn(cellEdgeEnds[e][1])); };
            std::set<Segment> expected;
            for (const Segment& s : boundaryOf(c)) expected.insert({turnEdge(s.first), turnEdge(s.second)});
            EXPECT_EQ(boundaryOf(turned), expected) << "case " << c << " turned to " << turned;
        }
    }
}

// The complement cuts the same edges; where no face is ambiguous its patch has the same
// boundary run the other way (the orientation test covers the ambiguous ones).
TEST(MarchingCubesTables, ComplementsCutTheSameEdgesWithReversedBoundary) {
    int unambiguous = 0;
    for (int c = 0; c < 256; ++c) {
        // 255 - c flips all eight bits, and an edge whose ends differ still has ends that differ.
        EXPECT_EQ(marchingCubesEdgeTable[c], marchingCubesEdgeTable[255 - c]) << "case " << c;
        // On an ambiguous face a case and its complement may join the diagonal corners
        // differently, so their boundaries need not match.
        if (hasAmbiguousFace(c)) continue;
        ++unambiguous;
        std::set<Segment> reversed;
        for (const Segment& s : boundaryOf(c)) reversed.insert({s.second, s.first});
        EXPECT_EQ(boundaryOf(255 - c), reversed) << "case " << c;
    }
    // Makes sure the skip above still leaves a good number of cases compared.
    EXPECT_GT(unambiguous, 100);
}
