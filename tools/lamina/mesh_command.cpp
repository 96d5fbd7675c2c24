// lamina mesh: turning common mesh formats into .ebr files, and describing .ebr files.
#include "commands.h"
#include "number_text.h"

#include "atomic_output.h"

#include "gfx/ebr_mesh.h"
#include "gfx/ebr_writer.h"
#include "base/file_reader.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lamina {
namespace {

constexpr size_t maxEbrBytes = size_t(1) << 30;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "lamina mesh: %s\n", message.c_str());
    throw CLI::RuntimeError(1);
}

// One part per mesh instance in the node tree, positions in scene space; the first UV
// channel, or zeros when the mesh has none. UVs are flipped to v = 0 at the image's top, the
// row order of the player's file textures, so a picture that is upright in the modelling tool
// stays upright. Faces that are not triangles after triangulation
// (points, lines) are dropped.
void collectParts(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent,
                  std::vector<Demo::EbrPartData>& parts) {
    const aiMatrix4x4 transform = parent * node->mTransformation;
    for (unsigned int m = 0; m < node->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
        Demo::EbrPartData part;
        part.name = mesh->mName.length ? mesh->mName.C_Str() : node->mName.C_Str();
        if (mesh->mNumVertices > uint32_t(std::numeric_limits<int32_t>::max()))
            fail("mesh '" + part.name + "' has too many vertices");
        part.positions.reserve(size_t(mesh->mNumVertices) * 3);
        part.texCoords.reserve(size_t(mesh->mNumVertices) * 2);
        for (unsigned int v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D p = transform * mesh->mVertices[v];
            part.positions.insert(part.positions.end(), {p.x, p.y, p.z});
            const aiVector3D uv =
                mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
            part.texCoords.insert(part.texCoords.end(), {uv.x, uv.y});
        }
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            part.indices.insert(part.indices.end(),
                                {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
        }
        parts.push_back(std::move(part));
    }
    for (unsigned int c = 0; c < node->mNumChildren; ++c)
        collectParts(scene, node->mChildren[c], transform, parts);
}

void importMesh(const std::string& input, const std::string& output) {
    // A file that is not there fails as every other command's input does (status 1), with
    // the reason, rather than as a mistyped command line.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) {
        if (std::filesystem::exists(input, ec)) fail(input + ": not a regular file");
        fail(input + ": cannot open (" + std::strerror(ENOENT) + ")");
    }
    const unsigned int steps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                               aiProcess_SortByPType | aiProcess_FlipUVs |
                               aiProcess_ValidateDataStructure;
    std::unique_ptr<const aiScene, void (*)(const aiScene*)> scene(
        aiImportFile(input.c_str(), steps), aiReleaseImport);
    if (!scene || !scene->mRootNode) fail(input + ": " + aiGetErrorString());
    std::vector<Demo::EbrPartData> parts;
    collectParts(scene.get(), scene->mRootNode, aiMatrix4x4(), parts);
    size_t triangles = 0;
    for (const auto& part : parts) triangles += part.indices.size() / 3;
    if (triangles == 0) fail(input + ": no triangles to import");
    const std::vector<unsigned char> bytes = Demo::encodeEbr(parts);
    std::string error;
    if (!writeFileAtomically(output, bytes.data(), bytes.size(), error)) fail(error);
    std::fprintf(stderr, "lamina mesh: wrote %s: %s, %s\n", output.c_str(),
                 counted(static_cast<long long>(parts.size()), "part").c_str(),
                 counted(static_cast<long long>(triangles), "triangle").c_str());
}

void jsonString(const std::string& text) {
    std::putchar('"');
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            std::printf("\\%c", c);
        else if (c < 0x20)
            std::printf("\\u%04x", c);
        else
            std::putchar(c);
    }
    std::putchar('"');
}

std::string number(float value) {
    if (!std::isfinite(value)) return "null";
    return shortestFloatText(value);
}

struct Bounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

Bounds boundsOf(const Demo::EbrPart& part) {
    Bounds b;
    for (int32_t v = 0; v < part.vertexCount; ++v) {
        for (int k = 0; k < 3; ++k) {
            const float x = part.positions[size_t(v) * 3 + k];
            if (v == 0 || x < b.min[k]) b.min[k] = x;
            if (v == 0 || x > b.max[k]) b.max[k] = x;
        }
    }
    return b;
}

void meshInfo(const std::string& path, bool json) {
    std::vector<unsigned char> bytes;
    const Demo::FileRead read = Demo::readFileBytes(path.c_str(), bytes, maxEbrBytes);
    if (read == Demo::FileRead::CannotOpen) fail(path + ": cannot open");
    if (read == Demo::FileRead::NotRegularFile) fail(path + ": not a regular file");
    if (read == Demo::FileRead::TooLarge) fail(path + ": file is too large");
    Demo::EbrMesh mesh;
    std::vector<std::string> names;
    std::string error;
    if (!mesh.parse(bytes.data(), bytes.size(), error, &names))
        fail(path + ": damaged .ebr file (" + error + ")");

    if (json) {
        std::printf("{\"parts\": [");
        for (int32_t i = 0; i < mesh.partCount; ++i) {
            const Demo::EbrPart& part = *mesh.parts[i];
            const Bounds b = boundsOf(part);
            std::printf("%s{\"name\": ", i ? ", " : "");
            jsonString(names[size_t(i)]);
            std::printf(", \"vertices\": %d, \"triangles\": %d, \"min\": [%s, %s, %s], "
                        "\"max\": [%s, %s, %s]}",
                        part.vertexCount, part.triangleCount, number(b.min[0]).c_str(),
                        number(b.min[1]).c_str(), number(b.min[2]).c_str(),
                        number(b.max[0]).c_str(), number(b.max[1]).c_str(),
                        number(b.max[2]).c_str());
        }
        std::printf("]}\n");
        return;
    }
    std::printf("%s: %s\n", path.c_str(), counted(mesh.partCount, "part").c_str());
    for (int32_t i = 0; i < mesh.partCount; ++i) {
        const Demo::EbrPart& part = *mesh.parts[i];
        const Bounds b = boundsOf(part);
        std::printf("part %d '%s': %s, %s, min (%s, %s, %s), max (%s, %s, %s)\n", i, names[size_t(i)].c_str(),
                    counted(part.vertexCount, "vertex", "vertices").c_str(),
                    counted(part.triangleCount, "triangle").c_str(),
                    number(b.min[0]).c_str(), number(b.min[1]).c_str(), number(b.min[2]).c_str(),
                    number(b.max[0]).c_str(), number(b.max[1]).c_str(), number(b.max[2]).c_str());
    }
}

}  // namespace

void addMeshCommand(CLI::App& lamina) {
    CLI::App* mesh = lamina.add_subcommand("mesh", "Import meshes to .ebr and describe .ebr files");
    mesh->require_subcommand(1);

    auto input = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    CLI::App* import = mesh->add_subcommand(
        "import", "Convert an OBJ, glTF, PLY or STL file to .ebr: triangulated, one part per "
                  "mesh, UV channel 0 (or zeros)");
    import->add_option("IN", *input, "Mesh file (.obj, .gltf, .glb, .ply, .stl)")
        ->required();
    import->add_option("-o,--output", *output, "The .ebr file to write")->required();
    import->callback([input, output] { importMesh(*input, *output); });

    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    CLI::App* info = mesh->add_subcommand("info", "Parts, counts and bounds of an .ebr file");
    info->add_option("FILE", *file, "The .ebr file")->required();
    info->add_flag("--json", *json,
                   "Print {\"parts\": [{\"name\", \"vertices\", \"triangles\", \"min\", \"max\"}]}");
    info->callback([file, json] { meshInfo(*file, *json); });
}

}  // namespace lamina
