// lamina julia: builds the fractal surface exactly as the scenes do, without a GL context, and
// reports its size and the smoothed field; optionally writes the triangles as an .ebr mesh.
#include "commands.h"

#include "atomic_output.h"

#include "gfx/ebr_writer.h"
#include "scenes/julia_surface.h"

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

// Keeps the triangles as an indexed mesh; vertices with identical positions are shared, so a
// reader that computes smooth normals from shared vertices sees one connected surface.
class MeshSink : public Demo::SurfaceSink {
public:
    void vertex(const Demo::SurfaceVertex& v) override {
        Key key;
        std::memcpy(key.bits, v.position, sizeof key.bits);
        auto found = index.find(key);
        if (found == index.end()) {
            found = index.emplace(key, static_cast<uint32_t>(positions.size() / 3)).first;
            positions.insert(positions.end(), v.position, v.position + 3);
        }
        indices.push_back(found->second);
    }

    std::vector<float> positions;
    std::vector<uint32_t> indices;

private:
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
    std::unordered_map<Key, uint32_t, KeyHash> index;
};

// Counts triangles only, for runs that write no mesh.
class CountingSink : public Demo::SurfaceSink {
public:
    void vertex(const Demo::SurfaceVertex&) override {}
};

// One part named "julia": the grid's positions with texture coordinate (0, 0).
bool writeEbr(const std::string& path, MeshSink& mesh) {
    if (mesh.positions.size() / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        mesh.indices.size() / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        std::fprintf(stderr, "lamina julia: %s: the mesh is too large for the format\n", path.c_str());
        return false;
    }
    Demo::EbrPartData part;
    part.name = "julia";
    part.positions = std::move(mesh.positions);
    part.indices = std::move(mesh.indices);
    const std::vector<unsigned char> bytes = Demo::encodeEbr({part});
    std::string error;
    if (!writeFileAtomically(path, bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "lamina julia: %s\n", error.c_str());
        return false;
    }
    return true;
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
    if (progress) std::fprintf(stderr, "building the field and the grid...\n");
    const Demo::JuliaSurface built = Demo::prepareJuliaSurface(options.constant.data());

    double sum = 0.0;
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (float v : built.julia->values) {
        sum += v;
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
    }

    if (progress) std::fprintf(stderr, "extracting the surface...\n");
    int triangles = 0;
    if (!options.output.empty()) {
        MeshSink mesh;
        triangles = built.surface->drawSurface(mesh);
        if (!writeEbr(options.output, mesh)) throw CLI::RuntimeError(1);
    } else {
        CountingSink counter;
        triangles = built.surface->drawSurface(counter);
    }

    if (options.json)
        std::printf("{\"triangles\": %d, \"field\": {\"min\": %.9g, \"max\": %.9g, \"sum\": %.17g}}\n",
                    triangles, minimum, maximum, sum);
    else
        std::printf("triangles: %d\nfield min: %.9g\nfield max: %.9g\nfield sum: %.17g\n", triangles,
                    minimum, maximum, sum);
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
