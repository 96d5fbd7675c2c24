#include "shaders/pass_samplers.h"

#include "platform/gl_api.h"
#include "shaders/compute_images.h"

#include <string>

namespace Demo {

namespace {

const struct {
    const char* name;
    GLenum type;
    SamplerFeed feed;
} namedSamplers[] = {
    {"iChannel0", GL_SAMPLER_2D, SamplerFeed::Channel0},
    {"iChannel1", GL_SAMPLER_2D, SamplerFeed::Channel1},
    {"iChannel2", GL_SAMPLER_2D, SamplerFeed::Channel2},
    {"iChannel3", GL_SAMPLER_2D, SamplerFeed::Channel3},
    {"iChannel0", GL_SAMPLER_CUBE, SamplerFeed::Channel0},
    {"iChannel1", GL_SAMPLER_CUBE, SamplerFeed::Channel1},
    {"iChannel2", GL_SAMPLER_CUBE, SamplerFeed::Channel2},
    {"iChannel3", GL_SAMPLER_CUBE, SamplerFeed::Channel3},
    {"texTex1", GL_SAMPLER_2D, SamplerFeed::Channel0},
    {"texTex2", GL_SAMPLER_2D, SamplerFeed::Channel1},
    {"texTex3", GL_SAMPLER_2D, SamplerFeed::Channel2},
    {"texTex4", GL_SAMPLER_2D, SamplerFeed::Channel3},
    {"texFFT", GL_SAMPLER_1D, SamplerFeed::Fft},
    {"texFFTSmoothed", GL_SAMPLER_1D, SamplerFeed::FftSmoothed},
    {"texFFTIntegrated", GL_SAMPLER_1D, SamplerFeed::FftIntegrated},
    {"texPreviousFrame", GL_SAMPLER_2D, SamplerFeed::PreviousFrame},
    {"texNoise", GL_SAMPLER_2D, SamplerFeed::Noise},
    {"texChecker", GL_SAMPLER_2D, SamplerFeed::Checker},
};

const GLenum samplerTypes[] = {
    GL_SAMPLER_1D, GL_SAMPLER_2D, GL_SAMPLER_3D, GL_SAMPLER_CUBE, GL_SAMPLER_1D_SHADOW,
    GL_SAMPLER_2D_SHADOW, GL_SAMPLER_1D_ARRAY, GL_SAMPLER_2D_ARRAY, GL_SAMPLER_1D_ARRAY_SHADOW,
    GL_SAMPLER_2D_ARRAY_SHADOW, GL_SAMPLER_2D_MULTISAMPLE, GL_SAMPLER_2D_MULTISAMPLE_ARRAY,
    GL_SAMPLER_CUBE_SHADOW, GL_SAMPLER_BUFFER, GL_SAMPLER_2D_RECT, GL_SAMPLER_2D_RECT_SHADOW,
    GL_SAMPLER_CUBE_MAP_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW,
    GL_INT_SAMPLER_1D, GL_INT_SAMPLER_2D, GL_INT_SAMPLER_3D, GL_INT_SAMPLER_CUBE,
    GL_INT_SAMPLER_1D_ARRAY, GL_INT_SAMPLER_2D_ARRAY, GL_INT_SAMPLER_2D_MULTISAMPLE,
    GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, GL_INT_SAMPLER_BUFFER, GL_INT_SAMPLER_2D_RECT,
    GL_INT_SAMPLER_CUBE_MAP_ARRAY,
    GL_UNSIGNED_INT_SAMPLER_1D, GL_UNSIGNED_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_3D,
    GL_UNSIGNED_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_1D_ARRAY,
    GL_UNSIGNED_INT_SAMPLER_2D_ARRAY, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE,
    GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, GL_UNSIGNED_INT_SAMPLER_BUFFER,
    GL_UNSIGNED_INT_SAMPLER_2D_RECT, GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY,
};

bool isSampler(unsigned int type) {
    for (GLenum t : samplerTypes)
        if (t == type) return true;
    return false;
}

// The feed a uniform is named for, when its type is the one that name takes.
const SamplerFeed* namedFeed(const GlslProgram::Uniform& u) {
    for (const auto& s : namedSamplers)
        if (u.name == s.name && u.type == s.type) return &s.feed;
    return nullptr;
}

// computeTex[i] and computeTexBack[i] on their image units.
bool planImages(const GlslProgram::Uniform& u, SamplerPlan& plan) {
    const bool front = u.name == "computeTex";
    if ((!front && u.name != "computeTexBack") || u.type != GL_UNSIGNED_INT_IMAGE_2D) return false;
    if (u.size > computeImageCount) {
        plan.problems.push_back(u.name + ": at most " + std::to_string(computeImageCount) +
                                " compute images");
        return true;
    }
    UnitAssignment images{u.location, {}};
    const int first = front ? computeFrontUnit : computeBackUnit;
    for (int i = 0; i < u.size; ++i) images.units.push_back(first + i);
    plan.images.push_back(std::move(images));
    plan.computeImages = true;
    return true;
}

}  // namespace

SamplerPlan planSamplers(const std::vector<GlslProgram::Uniform>& uniforms, int maxUnits) {
    SamplerPlan plan;
    int nextLoose = firstLooseUnit;
    for (const GlslProgram::Uniform& u : uniforms) {
        if (u.location < 0 || planImages(u, plan) || !isSampler(u.type)) continue;
        UnitAssignment sampler{u.location, {}};
        const SamplerFeed* feed = namedFeed(u);
        if (feed) {
            plan.fed[int(*feed)] = true;
            sampler.units.assign(size_t(u.size), unitOf(*feed));
        } else if (u.type == GL_SAMPLER_2D) {
            plan.fed[int(SamplerFeed::Placeholder)] = true;
            sampler.units.assign(size_t(u.size), unitOf(SamplerFeed::Placeholder));
        } else {
            if (nextLoose + u.size > maxUnits) {
                plan.problems.push_back(u.name + ": more samplers than the " +
                                        std::to_string(maxUnits) + " texture units");
                continue;
            }
            for (int i = 0; i < u.size; ++i) sampler.units.push_back(nextLoose++);
        }
        plan.samplers.push_back(std::move(sampler));
    }
    return plan;
}

}  // namespace Demo
