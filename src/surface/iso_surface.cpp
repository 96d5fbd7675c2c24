#include "surface/iso_surface.h"

#include "surface/marching_cubes_tables.h"
#include "surface/parallel_for.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Demo {
namespace {

// Triangles per case.
const std::array<uint8_t, 256>& triangleCounts() {
    static const std::array<uint8_t, 256> counts = [] {
        std::array<uint8_t, 256> table{};
        for (int c = 0; c < 256; ++c) {
            int n = 0;
            while (n < 15 && marchingCubesTriangleTable[c][n] != -1) n += 3;
            table[c] = static_cast<uint8_t>(n / 3);
        }
        return table;
    }();
    return counts;
}

// Eight flag bytes (0 or 1) as a word, the byte at the lowest address in the lowest bits.
uint64_t loadWord(const uint8_t* from) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

constexpr uint64_t highBits = 0x8080808080808080ull;

// The low `bytes` bytes of a word (bytes < 8).
uint64_t firstBytes(uint64_t word, int bytes) { return word & ((uint64_t{1} << (8 * bytes)) - 1); }

// Calls found(i) for every i in [from, to) where the flags a[i] and b[i] differ, in order,
// a word of flags at a time. Reads up to 7 bytes past `to` (the flag array is padded).
template <typename Found>
void forEachDifference(const uint8_t* a, const uint8_t* b, int from, int to, Found found) {
    for (int i = from; i < to; i += 8) {
        uint64_t differ = loadWord(a + i) ^ loadWord(b + i);  // bit 0 of each byte that differs
        if (to - i < 8) differ = firstBytes(differ, to - i);
        for (; differ != 0; differ &= differ - 1) found(i + __builtin_ctzll(differ) / 8);
    }
}

// A cell with corners on both sides of the level; its triangles' vertex numbers start at
// firstCorner in its walker's list of corners.
struct CutCell {
    uint32_t column;  // i * n + j: the drawing order is by column, then k
    uint32_t firstCorner;
    uint32_t triangles;
};

// What one thread's walks add, run after run, with vertex numbers of its own.
struct WalkOutput {
    LargeArray<float> positions;
    LargeArray<uint32_t> edgeEnds;
    LargeArray<CutCell> cells;
    LargeArray<uint32_t> corners;

    size_t vertexCount() const { return positions.size() / 3; }
};

// Where one run of cell planes left its part in its walker's output.
struct SlabPart {
    WalkOutput* output = nullptr;
    size_t firstVertex = 0, lastVertex = 0;
    size_t firstCell = 0, lastCell = 0;
    size_t firstCorner = 0, lastCorner = 0;
};

struct Grid {
    const float* values;
    int n;
    size_t N, planeSize;
};

// gridPosition of point (m, m, m): its coordinates along each axis, looked up rather than divided.
struct AxisPoint {
    float position[3];
};

// A walker's scratch memory, kept for all the runs it walks: flags of three planes, 1 where a
// value is under the level (padded, as flag words are read past a row's end), and the vertex
// numbers of the cut edges starting on two planes.
struct WalkMemory {
    size_t flagPlane = 0;
    LargeArray<uint8_t> flags;
    LargeArray<uint32_t> edgeIds;
};

// The kinds of cut edge that start at a point: along i and k one vertex per direction,
// forward meaning towards the higher index; along j one.
enum EdgeKind { xForward, xBackward, yEdge, zForward, zBackward, edgeKinds };

// Walks the cell planes first .. last (1 <= first <= last <= n - 2) plane by plane: interpolates
// each cut edge's vertices once, keeps their numbers for the two planes the current cells
// touch, and adds the cells' triangles as vertex numbers.
class SlabWalk {
public:
    SlabWalk(const Grid& grid, const AxisPoint* axis, WalkMemory& memory, WalkOutput& out)
        : g(grid), axis(axis), memory(memory), out(out) {}

    void run(int first, int last) {
        // Each plane's flags are marked just before its edges are looked for, while its values
        // are still in the cache for the vertices.
        markBelow(first);
        markBelow(first + 1);
        findEdges(first, true, false);
        for (int k = first; k <= last; ++k) {
            const bool cellsAbove = k + 1 <= last;
            if (cellsAbove) markBelow(k + 2);
            findEdges(k + 1, cellsAbove, true);
            addCells(k);
        }
    }

private:
    uint8_t* belowOf(int k) const { return memory.flags.data() + memory.flagPlane * static_cast<size_t>(k % 3); }
    // The number of the vertex of `kind` at point `at` of plane k; a point's five kinds lie
    // side by side, so that a cell's edges share few cache lines.
    uint32_t& idOf(int k, EdgeKind kind, size_t at) const {
        return memory.edgeIds[edgeKinds * (g.planeSize * static_cast<size_t>(k % 2) + at) + kind];
    }
    size_t index(int i, int j, int k) const {
        return static_cast<size_t>(i) + g.N * static_cast<size_t>(j) + g.planeSize * static_cast<size_t>(k);
    }

    void markBelow(int k) {
        const float* from = g.values + g.planeSize * static_cast<size_t>(k);
        uint8_t* to = belowOf(k);
        size_t p = 0;
#if defined(__SSE2__)
        // Sixteen comparisons at a time, their all-ones or zero lanes packed down to bytes.
        const __m128 level = _mm_set1_ps(isoLevel);
        const __m128i one = _mm_set1_epi8(1);
        for (; p + 16 <= g.planeSize; p += 16) {
            const __m128i m0 = _mm_castps_si128(_mm_cmplt_ps(_mm_loadu_ps(from + p), level));
            const __m128i m1 = _mm_castps_si128(_mm_cmplt_ps(_mm_loadu_ps(from + p + 4), level));
            const __m128i m2 = _mm_castps_si128(_mm_cmplt_ps(_mm_loadu_ps(from + p + 8), level));
            const __m128i m3 = _mm_castps_si128(_mm_cmplt_ps(_mm_loadu_ps(from + p + 12), level));
            const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + p), _mm_and_si128(bytes, one));
        }
#endif
        for (; p < g.planeSize; ++p) to[p] = from[p] < isoLevel ? 1 : 0;
    }

    // The vertex on the edge from point (i, j, k) to point (i2, j2, k2), numbered in the plane
    // of the edge's lower end at `at`; normals come later.
    void addVertex(EdgeKind kind, size_t at, int i, int j, int k, int i2, int j2, int k2) {
        const size_t from = index(i, j, k), to = index(i2, j2, k2);
        const GridPoint p1{{axis[i].position[0], axis[j].position[1], axis[k].position[2]}, {}, g.values[from]};
        const GridPoint p2{{axis[i2].position[0], axis[j2].position[1], axis[k2].position[2]}, {}, g.values[to]};
        const SurfaceVertex v = IsoGrid::interpolateEdge(p1, p2);
        idOf(std::min(k, k2), kind, at) = static_cast<uint32_t>(out.vertexCount());
        out.positions.insert(out.positions.end(), v.position, v.position + 3);
        out.edgeEnds.push_back(static_cast<uint32_t>(from));
        out.edgeEnds.push_back(static_cast<uint32_t>(to));
    }

    // The vertices of the cut edges starting on plane k that the walk's cells use: those of
    // cells at k when cellsHere, of cells at k - 1 when cellsBelow. Exactly the edges the drawn
    // cells name (marching_cubes_tables.h): along i forward by e0, e4 and backward by e2, e6;
    // along j by e8 - e11; along k forward by e1, e5 and backward by e3, e7.
    void findEdges(int k, bool cellsHere, bool cellsBelow) {
        const int n = g.n;
        const uint8_t* below = belowOf(k);
        for (int j = 1; j <= n - 1; ++j) {
            const size_t row = g.N * static_cast<size_t>(j);
            const uint8_t* b = below + row;
            forEachDifference(b, b + 1, 1, n - 1, [&](int i) {
                if (cellsHere) addVertex(xForward, row + i, i, j, k, i + 1, j, k);
                if (cellsBelow) addVertex(xBackward, row + i, i + 1, j, k, i, j, k);
            });
            if (j <= n - 2)
                forEachDifference(b, b + g.N, 1, n, [&](int i) { addVertex(yEdge, row + i, i, j, k, i, j + 1, k); });
            if (cellsHere)
                forEachDifference(b, belowOf(k + 1) + row, 1, n, [&](int i) {
                    if (i >= 2) addVertex(zForward, row + i, i, j, k, i, j, k + 1);
                    if (i <= n - 2) addVertex(zBackward, row + i, i, j, k + 1, i, j, k);
                });
        }
    }

    // The cut cells of plane k, eight at a time: the flag words of the eight corners, each
    // shifted to its bit, add up to eight case bytes.
    void addCells(int k) {
        const std::array<uint8_t, 256>& counts = triangleCounts();
        const int n = g.n;
        for (int j = 1; j <= n - 2; ++j) {
            const uint8_t* a0 = belowOf(k) + g.N * static_cast<size_t>(j);      // plane k, row j
            const uint8_t* a1 = a0 + g.N;                                         // plane k, row j + 1
            const uint8_t* b0 = belowOf(k + 1) + g.N * static_cast<size_t>(j);  // plane k + 1, row j
            const uint8_t* b1 = b0 + g.N;                                         // plane k + 1, row j + 1
            for (int i = 1; i <= n - 2; i += 8) {
                uint64_t cases = loadWord(a0 + i) | loadWord(a0 + i + 1) << 1 | loadWord(b0 + i + 1) << 2 |
                                 loadWord(b0 + i) << 3 | loadWord(a1 + i) << 4 | loadWord(a1 + i + 1) << 5 |
                                 loadWord(b1 + i + 1) << 6 | loadWord(b1 + i) << 7;
                if (n - 1 - i < 8) cases = firstBytes(cases, n - 1 - i);
                // Bytes other than 0 and 255 (all corners on one side), as their high bit.
                const uint64_t mixed = (cases ^ (cases >> 1)) & ~highBits;
                for (uint64_t cut = (mixed + ~highBits) & highBits; cut != 0; cut &= cut - 1) {
                    const int byte = __builtin_ctzll(cut) / 8;
                    const int caseIndex = static_cast<int>(cases >> (8 * byte) & 0xff);
                    addCell(i + byte, j, k, caseIndex, counts[caseIndex]);
                }
            }
        }
    }

    void addCell(int i, int j, int k, int caseIndex, int triangles) {
        const size_t p = g.N * static_cast<size_t>(j) + static_cast<size_t>(i), N = g.N;
        out.cells.push_back({static_cast<uint32_t>(static_cast<size_t>(i) * N + static_cast<size_t>(j)),
                             static_cast<uint32_t>(out.corners.size()), static_cast<uint32_t>(triangles)});
        // The vertex number of each cell edge (marching_cubes_tables.h).
        auto here = [&](EdgeKind kind, size_t at) { return idOf(k, kind, at); };
        auto above = [&](EdgeKind kind, size_t at) { return idOf(k + 1, kind, at); };
        const auto& row = marchingCubesTriangleTable[caseIndex];
        for (int c = 0; c < 3 * triangles; ++c) {
            uint32_t number;
            switch (row[c]) {
                case 0: number = here(xForward, p); break;
                case 1: number = here(zForward, p + 1); break;
                case 2: number = above(xBackward, p); break;
                case 3: number = here(zBackward, p); break;
                case 4: number = here(xForward, p + N); break;
                case 5: number = here(zForward, p + N + 1); break;
                case 6: number = above(xBackward, p + N); break;
                case 7: number = here(zBackward, p + N); break;
                case 8: number = here(yEdge, p); break;
                case 9: number = here(yEdge, p + 1); break;
                case 10: number = above(yEdge, p + 1); break;
                default: number = above(yEdge, p); break;
            }
            out.corners.push_back(number);
        }
    }

    const Grid& g;
    const AxisPoint* const axis;
    WalkMemory& memory;
    WalkOutput& out;
};

}  // namespace

IsoSurface extractIsoSurface(const float* values, int n, int threads) {
    IsoSurface surface;
    if (n < 3) return surface;
    if (threads <= 0) threads = defaultThreadCount();
    const size_t N = static_cast<size_t>(n), planeSize = N * N;
    const Grid grid{values, n, N, planeSize};
    std::vector<AxisPoint> axis(N);
    for (int m = 0; m < n; ++m) gridPosition(n, m, m, m, axis[static_cast<size_t>(m)].position);

    // Runs of cell planes, a few per thread so that the parts of the grid the surface crosses
    // more often even out. Each thread walks the runs it takes into an output of its own.
    const int cellPlanes = n - 2;
    const int slabCount = std::min(cellPlanes, threads == 1 ? 1 : 4 * threads);
    const int walkers = std::min(threads, slabCount);
    std::vector<WalkOutput> outputs(static_cast<size_t>(walkers));
    std::vector<SlabPart> parts(static_cast<size_t>(slabCount));
    std::atomic<int> nextSlab{0};
    parallelFor(walkers, walkers, [&](int walker) {
        // Everything a walker grows starts as a whole huge page (large_array.h).
        WalkMemory memory;
        memory.flagPlane = planeSize + 16;
        memory.flags.reserve(largeBlockBytes);
        memory.flags.resize(3 * memory.flagPlane);
        memory.edgeIds.resize(2 * edgeKinds * planeSize);
        WalkOutput& out = outputs[static_cast<size_t>(walker)];
        out.positions.reserve(largeBlockBytes / sizeof(float));
        out.edgeEnds.reserve(largeBlockBytes / sizeof(uint32_t));
        out.cells.reserve(largeBlockBytes / sizeof(CutCell));
        out.corners.reserve(largeBlockBytes / sizeof(uint32_t));
        for (int s = nextSlab.fetch_add(1); s < slabCount; s = nextSlab.fetch_add(1)) {
            SlabPart& part = parts[static_cast<size_t>(s)];
            part.output = &out;
            part.firstVertex = out.vertexCount();
            part.firstCell = out.cells.size();
            part.firstCorner = out.corners.size();
            const int first = 1 + cellPlanes * s / slabCount, last = cellPlanes * (s + 1) / slabCount;
            SlabWalk(grid, axis.data(), memory, out).run(first, last);
            part.lastVertex = out.vertexCount();
            part.lastCell = out.cells.size();
            part.lastCorner = out.corners.size();
        }
    });

    // The vertices run after run; the corners renumbered to match.
    size_t vertices = 0, corners = 0;
    for (const SlabPart& part : parts) {
        vertices += part.lastVertex - part.firstVertex;
        corners += part.lastCorner - part.firstCorner;
    }
    surface.positions.resize(3 * vertices);
    surface.edgeEnds.resize(2 * vertices);
    size_t vertexBase = 0;
    for (const SlabPart& part : parts) {
        const WalkOutput& out = *part.output;
        std::copy(out.positions.begin() + 3 * part.firstVertex, out.positions.begin() + 3 * part.lastVertex,
                  surface.positions.begin() + 3 * vertexBase);
        std::copy(out.edgeEnds.begin() + 2 * part.firstVertex, out.edgeEnds.begin() + 2 * part.lastVertex,
                  surface.edgeEnds.begin() + 2 * vertexBase);
        const uint32_t shift = static_cast<uint32_t>(vertexBase - part.firstVertex);  // modulo 2^32
        for (size_t c = part.firstCorner; c < part.lastCorner; ++c) part.output->corners[c] += shift;
        vertexBase += part.lastVertex - part.firstVertex;
    }

    // The cells came in the order of k, then j, then i; a counting sort by column that keeps
    // each column's cells in that order puts them in drawing order.
    LargeArray<uint32_t> columnStart;
    columnStart.reserve(std::max(planeSize + 1, largeBlockBytes / sizeof(uint32_t)));
    columnStart.resize(planeSize + 1, 0);
    for (const SlabPart& part : parts)
        for (size_t c = part.firstCell; c < part.lastCell; ++c) ++columnStart[part.output->cells[c].column + 1];
    for (size_t c = 0; c < planeSize; ++c) columnStart[c + 1] += columnStart[c];
    struct Corners {
        const uint32_t* first;
        uint32_t count;
    };
    LargeArray<Corners> order(columnStart[planeSize]);
    for (const SlabPart& part : parts)
        for (size_t c = part.firstCell; c < part.lastCell; ++c) {
            const CutCell& cell = part.output->cells[c];
            order[columnStart[cell.column]++] = {part.output->corners.data() + cell.firstCorner, 3 * cell.triangles};
        }
    surface.triangles.resize(corners);
    uint32_t* to = surface.triangles.data();
    for (const Corners& cell : order) to = std::copy_n(cell.first, cell.count, to);
    return surface;
}

void computeIsoSurfaceNormals(IsoSurface& surface, const float* values, int n, int threads) {
    const size_t count = surface.vertexCount();
    surface.normals.resize(3 * count);
    if (count == 0) return;
    if (threads <= 0) threads = defaultThreadCount();
    const uint32_t N = static_cast<uint32_t>(n), planeSize = N * N;
    auto normalAt = [&](uint32_t index, float normal[3]) {
        const uint32_t rest = index % planeSize;
        gridNormal(values, n, static_cast<int>(rest % N), static_cast<int>(rest / N),
                   static_cast<int>(index / planeSize), normal);
    };
    const int pieces = static_cast<int>(std::min<size_t>(count, 4 * static_cast<size_t>(threads)));
    parallelFor(pieces, threads, [&](int piece) {
        const size_t first = count * static_cast<size_t>(piece) / static_cast<size_t>(pieces);
        const size_t last = count * static_cast<size_t>(piece + 1) / static_cast<size_t>(pieces);
        for (size_t v = first; v < last; ++v) {
            const uint32_t from = surface.edgeEnds[2 * v], to = surface.edgeEnds[2 * v + 1];
            GridPoint p1{}, p2{};
            normalAt(from, p1.normal);
            normalAt(to, p2.normal);
            p1.value = values[from];
            p2.value = values[to];
            const SurfaceVertex s = IsoGrid::interpolateEdge(p1, p2);
            std::memcpy(&surface.normals[3 * v], s.normal, sizeof s.normal);
        }
    });
}

int drawIsoSurface(const IsoSurface& surface, SurfaceSink& sink) {
    const bool withNormals = surface.normals.size() == surface.positions.size();
    sink.beginTriangles();
    for (uint32_t number : surface.triangles) {
        SurfaceVertex v{};
        std::memcpy(v.position, &surface.positions[3 * static_cast<size_t>(number)], sizeof v.position);
        if (withNormals) std::memcpy(v.normal, &surface.normals[3 * static_cast<size_t>(number)], sizeof v.normal);
        sink.vertex(v);
    }
    sink.endTriangles();
    return surface.triangleCount();
}

}  // namespace Demo
