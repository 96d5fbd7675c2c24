// lamina julia: builds the fractal surface exactly as the scenes do, without a GL context, and
// reports its size and the smoothed field; optionally writes the triangles as an .ebr mesh.
#include "commands.h"

#include "atomic_output.h"

#include "gfx/ebr_writer.h"
#include "surface/iso_surface.h"
#include "surface/julia_surface.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace lamina {
namespace {

// The triangles as one indexed part named "julia" with texture coordinate (0, 0). Vertices
// with identical positions are shared, so a reader that computes smooth normals from shared
// vertices sees one connected surface; they are numbered in the order the triangles first use
// them. Each surface vertex is looked up once: its first use settles its number.
Demo::EbrPartData meshOf(const Demo::IsoSurface& surface) {
    struct Key {
        uint32_t bits[3];
        bool operator==(const Key& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = k.bits[0];
            h = h * 0x9E3779B97F4A7C15ull ^ k.bits[1];
            h = h * 0x9E3779B97F4A7C15ull ^ k.bits[2];
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    constexpr uint32_t unnumbered = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> numberOf(surface.vertexCount(), unnumbered);
    std::unordered_map<Key, uint32_t, KeyHash> byPosition;
    byPosition.reserve(surface.vertexCount());
    Demo::EbrPartData part;
    part.name = "julia";
    part.indices.reserve(surface.triangles.size());
    for (uint32_t vertex : surface.triangles) {
        uint32_t& number = numberOf[vertex];
        if (number == unnumbered) {
            const float* position = &surface.positions[3 * static_cast<size_t>(vertex)];
            Key key;
            std::memcpy(key.bits, position, sizeof key.bits);
            const auto found = byPosition.emplace(key, static_cast<uint32_t>(part.positions.size() / 3));
            if (found.second) part.positions.insert(part.positions.end(), position, position + 3);
            number = found.first->second;
        }
        part.indices.push_back(number);
    }
    return part;
}

bool writeEbr(const std::string& path, const Demo::IsoSurface& surface) {
    const Demo::EbrPartData part = meshOf(surface);
    if (part.positions.size() / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        part.indices.size() / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        std::fprintf(stderr, "lamina julia: %s: the mesh is too large for the format\n", path.c_str());
        return false;
    }
    const std::vector<unsigned char> bytes = Demo::encodeEbr({part});
    std::string error;
    if (!writeFileAtomically(path, bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "lamina julia: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The field's smallest and largest value and its sum in index order, in double precision.
struct FieldStatistics {
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    double sum = 0.0;
};

// Out of line: inlined into run, whose calls keep these values across, GCC leaves them in
// memory, and the sum's chain of additions runs at the speed of a store and a load.
[[gnu::noinline]] FieldStatistics statisticsOf(const Demo::LargeArray<float>& values) {
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    double sum = 0.0;
    for (float v : values) {
        sum += v;
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
    }
    return {minimum, maximum, sum};
}

struct Options {
    std::vector<float> constant;
    std::string output;
    bool json = false;
};

void run(const Options& options) {
    for (float c : options.constant)
        if (!std::isfinite(c)) {
            std::fprintf(stderr, "lamina julia: the constant must be four finite numbers\n");
            throw CLI::RuntimeError(1);
        }
    const bool progress = isatty(STDERR_FILENO);
    if (progress) std::fprintf(stderr, "building the field...\n");
    const Demo::JuliaField field = Demo::buildJuliaField(options.constant.data());

    const FieldStatistics statistics = statisticsOf(field.values);

    if (progress) std::fprintf(stderr, "extracting the surface...\n");
    Demo::IsoSurface surface = Demo::extractIsoSurface(field.values.data(), field.size);
    Demo::computeIsoSurfaceNormals(surface, field.values.data(), field.size);
    const int triangles = surface.triangleCount();
    if (!options.output.empty() && !writeEbr(options.output, surface)) throw CLI::RuntimeError(1);

    if (options.json)
        std::printf("{\"triangles\": %d, \"field\": {\"min\": %.9g, \"max\": %.9g, \"sum\": %.17g}}\n",
                    triangles, statistics.minimum, statistics.maximum, statistics.sum);
    else
        std::printf("triangles: %d\nfield min: %.9g\nfield max: %.9g\nfield sum: %.17g\n", triangles,
                    statistics.minimum, statistics.maximum, statistics.sum);
}

}  // namespace

void addJuliaCommand(CLI::App& lamina) {
    auto options = std::make_shared<Options>();
    CLI::App* julia = lamina.add_subcommand(
        "julia", "Build the fractal surface as the scenes do and print its statistics");
    julia->add_option("--constant", options->constant, "The quaternion constant c0,c1,c2,c3")
        ->required()
        ->delimiter(',')
        ->expected(4);
    julia->add_option("-o,--output", options->output, "Write the triangles as an .ebr mesh");
    julia->add_flag("--json", options->json, "Print the statistics as JSON");
    julia->callback([options] { run(*options); });
}

}  // namespace lamina
