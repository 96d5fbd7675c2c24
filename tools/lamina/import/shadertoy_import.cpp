#include "import/shadertoy_import.h"

#include "assets/image_codec.h"
#include "assets/noise.h"
#include "shaders/shader_effect_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace lamina {

const char* const importedMusicPath = "data/music.ogg";

namespace {

using Json = nlohmann::json;

// The length of the starter show's music, and the players' end: the passes play to it.
constexpr double musicSeconds = 34.0;
constexpr double showEnd = 219.0;

struct Input {
    int channel = 0;
    std::string kind;  // ctype
    std::string id;
    std::string src;
    std::string filter, wrap, vflip;
};

struct Pass {
    std::string type;  // image, buffer, common, sound, cubemap
    std::string name;  // as the export names it
    std::string code;
    std::vector<Input> inputs;
    std::string outputId;  // of its first output
    std::string slug;      // our name for it: buffer-a, image
};

// A string or a number as text; "" for anything else.
std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number()) return value.dump();
    return "";
}

std::string field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? "" : textOf(*it);
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "buffer-a" for "Buffer A"; the letter is the last letter of the name.
std::string bufferSlug(const std::string& name) {
    for (auto it = name.rbegin(); it != name.rend(); ++it)
        if (std::isalpha(static_cast<unsigned char>(*it)))
            return std::string("buffer-") + char(std::tolower(static_cast<unsigned char>(*it)));
    return "buffer";
}

// "cube-a" for "Cube A", as bufferSlug names buffers.
std::string cubeSlug(const std::string& name) { return "cube-" + bufferSlug(name).substr(7); }

// A file name of our own for what src names: its last part without the extension, letters,
// digits and dashes only, at most 24 characters.
std::string stemOf(const std::string& src, const std::string& fallback) {
    std::string name = src.substr(src.find_last_of('/') == std::string::npos ? 0 : src.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') out += char(std::tolower(static_cast<unsigned char>(c)));
    if (out.size() > 24) out.resize(24);
    return out.empty() ? fallback : out;
}

// A picture of our own in place of one we do not have: coloured value noise, 256 x 256,
// repeating at its edges, the same for the same name.
std::vector<uint8_t> standInPicture(const std::string& name) {
    uint32_t seed = 2166136261u;
    for (char c : name) seed = (seed ^ uint8_t(c)) * 16777619u;
    constexpr int side = 256;
    assets::Image image(side, side, 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = image.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const double v = assets::fbm2Periodic(x / 32.0, y / 32.0, side / 32, 4, 0.5, seed + uint32_t(c));
                p[c] = uint8_t(std::clamp(128.0 + 110.0 * v, 0.0, 255.0));
            }
        }
    return assets::encodePng(image);
}

// The quoted TOML basic string of text.
std::string tomlString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool readPasses(const Json& shader, std::vector<Pass>& passes, std::string& error) {
    const auto list = shader.find("renderpass");
    if (list == shader.end() || !list->is_array() || list->empty()) {
        error = "no \"renderpass\" list: not a Shadertoy export";
        return false;
    }
    if (list->size() > 16) {
        error = "more than 16 render passes";
        return false;
    }
    for (const Json& entry : *list) {
        if (!entry.is_object()) {
            error = "a render pass is not an object";
            return false;
        }
        Pass pass;
        pass.name = field(entry, "name");
        pass.type = lower(field(entry, "type"));
        if (pass.type.empty()) {
            // Older exports name the kind only in the pass's name.
            const std::string name = lower(pass.name);
            pass.type = name.rfind("buf", 0) == 0 ? "buffer" : name.rfind("common", 0) == 0 ? "common"
                      : name.rfind("sound", 0) == 0 ? "sound" : name.rfind("cube", 0) == 0 ? "cubemap" : "image";
        }
        const auto code = entry.find("code");
        if (code == entry.end() || !code->is_string()) {
            error = "render pass \"" + pass.name + "\" has no \"code\" text";
            return false;
        }
        pass.code = code->get<std::string>();
        if (const auto outputs = entry.find("outputs"); outputs != entry.end() && outputs->is_array() &&
                                                        !outputs->empty() && (*outputs)[0].is_object())
            pass.outputId = field((*outputs)[0], "id");
        if (const auto inputs = entry.find("inputs"); inputs != entry.end() && inputs->is_array()) {
            for (const Json& in : *inputs) {
                if (!in.is_object()) continue;
                Input input;
                // A number, or its digit as a string as some exporters write it.
                const std::string channel = field(in, "channel");
                if (channel.size() != 1 || channel[0] < '0' || channel[0] >= '0' + Demo::shaderChannelCount) {
                    error = "render pass \"" + pass.name + "\": an input's \"channel\" is not 0 to 3";
                    return false;
                }
                input.channel = channel[0] - '0';
                input.kind = lower(field(in, "ctype"));
                if (input.kind.empty()) input.kind = lower(field(in, "type"));
                input.id = field(in, "id");
                input.src = field(in, "src");
                if (input.src.empty()) input.src = field(in, "filepath");
                if (const auto sampler = in.find("sampler"); sampler != in.end() && sampler->is_object()) {
                    input.filter = lower(field(*sampler, "filter"));
                    input.wrap = lower(field(*sampler, "wrap"));
                    input.vflip = lower(field(*sampler, "vflip"));
                }
                pass.inputs.push_back(input);
            }
        }
        passes.push_back(std::move(pass));
    }
    return true;
}

}  // namespace

bool importShadertoy(const std::string& text, ImportedShow& show, std::string& error) {
    if (text.size() > maxShadertoyExportBytes) {
        error = "larger than " + std::to_string(maxShadertoyExportBytes >> 20) + " MiB";
        return false;
    }
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not JSON";
        return false;
    }
    const Json* shader = &root;
    if (root.is_array()) {
        if (root.size() != 1) {
            error = "a list of " + std::to_string(root.size()) + " shaders; export one project at a time";
            return false;
        }
        shader = &root[0];
    }
    if (shader->is_object() && shader->contains("Shader")) shader = &(*shader)["Shader"];
    if (!shader->is_object()) {
        error = "not a Shadertoy export (no shader object)";
        return false;
    }
    std::vector<Pass> all;
    if (!readPasses(*shader, all, error)) return false;

    // Shadertoy's order: the buffers by their letter, then the image; Common before all.
    std::vector<Pass> buffers, cubes, images;
    std::optional<Pass> common;
    for (Pass& pass : all) {
        if (pass.type == "buffer") {
            pass.slug = bufferSlug(pass.name);
            buffers.push_back(pass);
        } else if (pass.type == "image") {
            pass.slug = "image";
            images.push_back(pass);
        } else if (pass.type == "common") {
            common = pass;
        } else if (pass.type == "cubemap") {
            pass.slug = cubeSlug(pass.name);
            if (pass.slug == "cube-") pass.slug = "cube-a";
            cubes.push_back(pass);
        } else if (pass.type == "sound") {
            show.substitutions.push_back(pass.name + ": a sound pass (sound made by a shader), which lamina "
                                                     "does not play; left out, the show's soundtrack plays");
        } else {
            show.substitutions.push_back(pass.name + ": a " + pass.type + " pass, not imported; left out");
        }
    }
    if (images.empty()) {
        error = "no Image pass";
        return false;
    }
    if (images.size() > 1) {
        error = std::to_string(images.size()) + " Image passes";
        return false;
    }
    std::stable_sort(buffers.begin(), buffers.end(),
                     [](const Pass& a, const Pass& b) { return a.slug < b.slug; });
    for (size_t k = 1; k < buffers.size(); ++k)
        if (buffers[k].slug == buffers[k - 1].slug) {
            error = "two passes are " + buffers[k].name;
            return false;
        }
    if (cubes.size() > 1) {
        error = std::to_string(cubes.size()) + " cube map passes";
        return false;
    }
    // Shadertoy draws the buffers, then the cube map pass, then the image.
    std::vector<Pass> passes = buffers;
    passes.insert(passes.end(), cubes.begin(), cubes.end());
    passes.push_back(images.front());

    auto bufferOf = [&](const Input& input) -> const Pass* {
        for (const Pass& b : buffers)
            if (!input.id.empty() && input.id == b.outputId) return &b;
        // /media/previz/buffer00.png is Buffer A, 01 Buffer B, ...
        const size_t at = input.src.find("previz/buffer0");
        if (at != std::string::npos && at + 14 < input.src.size()) {
            const std::string slug = std::string("buffer-") + char('a' + (input.src[at + 14] - '0'));
            for (const Pass& b : buffers)
                if (b.slug == slug) return &b;
        }
        return nullptr;
    };

    // The cube map pass an input reads: by its output's id, or /media/previz/cubemap00.png.
    auto cubeOf = [&](const Input& input) -> const Pass* {
        for (const Pass& c : cubes)
            if ((!input.id.empty() && input.id == c.outputId) ||
                input.src.find("previz/cubemap0") != std::string::npos)
                return &c;
        return nullptr;
    };

    std::string effects, events;
    const std::string commonFile = "data/shaders/common.glsl";
    if (common) show.files[commonFile].assign(common->code.begin(), common->code.end());
    for (const Pass& pass : passes) {
        const std::string file = "data/shaders/" + pass.slug + ".glsl";
        show.files[file].assign(pass.code.begin(), pass.code.end());
        std::string channels[Demo::shaderChannelCount];
        std::vector<std::string> samplerLines;
        for (const Input& input : pass.inputs) {
            const std::string where = pass.name + " iChannel" + std::to_string(input.channel);
            std::string& channel = channels[input.channel];
            bool sampled = true;
            if (input.kind == "buffer") {
                const Pass* from = bufferOf(input);
                if (from) channel = "buffer:" + from->slug;
                else {
                    show.substitutions.push_back(where + ": a buffer the export does not hold (" + input.src +
                                                 "); reads black");
                    sampled = false;
                }
            } else if (input.kind == "texture" || input.kind == "video" || input.kind == "webcam") {
                const std::string picture = "data/pictures/" + input.kind + "-" + stemOf(input.src, "picture") + ".png";
                if (!show.files.count(picture)) show.files[picture] = standInPicture(picture);
                channel = picture;
                show.substitutions.push_back(where + ": " + input.kind + " " +
                                             (input.src.empty() ? std::string("(no file named)") : input.src) +
                                             " -> " + picture + ", a generated noise picture of our own");
            } else if (input.kind == "music" || input.kind == "musicstream" || input.kind == "mic") {
                channel = "spectrum";
                show.substitutions.push_back(where + ": " + input.kind + " " + input.src +
                                             " -> spectrum, the show's soundtrack (" + importedMusicPath + ")");
            } else if (input.kind == "cubemap" && cubeOf(input)) {
                // A pass reading what it drew itself reads its last frame.
                const Pass* from = cubeOf(input);
                channel = from->slug == pass.slug ? "self" : "cube:buffer:" + from->slug;
            } else if (input.kind == "cubemap" && input.src.find("previz/") == std::string::npos) {
                channel = "cube:";
                show.substitutions.push_back(where + ": cube map " + input.src +
                                             " -> cube:, a generated environment of our own");
            } else if (input.kind == "keyboard") {
                channel = "keyboard";
            } else {
                show.substitutions.push_back(where + ": a " + (input.kind.empty() ? "nameless" : input.kind) +
                                             " input, which lamina has no channel for; reads black");
                sampled = false;
            }
            if (!sampled) continue;
            const std::string n = std::to_string(input.channel);
            if (channel != "keyboard") {
                if (input.filter == "nearest" || input.filter == "linear" || input.filter == "mipmap")
                    samplerLines.push_back("Filter" + n + "=" + input.filter);
                if (input.wrap == "clamp" || input.wrap == "repeat")
                    samplerLines.push_back("Wrap" + n + "=" + input.wrap);
                // Buffers and cube maps are drawn or made, not loaded pictures: only pictures turn over.
                const bool picture = input.kind == "texture" || input.kind == "video" || input.kind == "webcam";
                if ((input.vflip == "true" || input.vflip == "false") && picture)
                    samplerLines.push_back("Flip" + n + "=" + (input.vflip == "true" ? "yes" : "no"));
            }
        }
        std::vector<std::string> lines = {"Fragment=" + file};
        if (common) lines.push_back("Common=" + commonFile);
        for (int c = 0; c < Demo::shaderChannelCount; ++c)
            if (!channels[c].empty()) lines.push_back("Channel" + std::to_string(c) + "=" + channels[c]);
        lines.insert(lines.end(), samplerLines.begin(), samplerLines.end());
        if (pass.type == "buffer" || pass.type == "cubemap") lines.push_back("Target=" + pass.slug);
        if (pass.type == "cubemap") lines.push_back("Cube=1");

        effects += "\n[[effect]]\nname = " + tomlString(pass.slug) + "\ntype = \"shader\"\ntext = [";
        for (size_t k = 0; k < lines.size(); ++k) effects += (k ? ", " : "") + tomlString(lines[k]);
        effects += "]\n";
        char event[200];
        std::snprintf(event, sizeof event, "\n[[event]]\neffect = %s\nstart = 0.0\nduration = %.1f\nlayer = 1\n",
                      tomlString(pass.slug).c_str(), showEnd);
        events += event;
    }

    // The project's name goes into a comment: printable ASCII only, so it cannot end the
    // comment's line, and not more than a line's worth.
    std::string name;
    if (shader->contains("info") && (*shader)["info"].is_object())
        for (char c : field((*shader)["info"], "name"))
            if (c >= ' ' && c <= '~' && name.size() < 80) name += c;
    char head[600];
    std::snprintf(head, sizeof head,
                  "# Imported from a Shadertoy export%s%s by `lamina import shadertoy`.\n"
                  "# Its passes play in Shadertoy's order on layer 1 (buffers A to D, then Image),\n"
                  "# after the music and a clear; the sources are under data/shaders/.\n"
                  "time_offset = 0.0\ntempo = 128.0\n\n"
                  "[[effect]]\nname = \"music\"\ntype = \"sound-file\"\ntext = [\"Sound file=%s\"]\n\n"
                  "[[effect]]\nname = \"reset\"\ntype = \"reset-render-state\"\n\n"
                  "[[effect]]\nname = \"clear\"\ntype = \"clear-all\"\n",
                  name.empty() ? "" : ": ", name.empty() ? "" : tomlString(name).c_str(), importedMusicPath);
    char firstEvents[600];
    std::snprintf(firstEvents, sizeof firstEvents,
                  "\n[[event]]\neffect = \"music\"\nstart = 0.0\nduration = %.1f\nlayer = 0\noffset = 0.0\n"
                  "\n[[event]]\neffect = \"reset\"\nstart = 0.0\nduration = %.1f\nlayer = 1\n"
                  "\n[[event]]\neffect = \"clear\"\nstart = 0.0\nduration = %.1f\nlayer = 1\n"
                  "colour = [0.0, 0.0, 0.0, 1.0]\ndepth = 1.0\nstencil = 0.0\n",
                  musicSeconds, showEnd, showEnd);
    show.toml = head + effects + firstEvents + events;
    return true;
}

}  // namespace lamina
