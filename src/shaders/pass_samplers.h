// Which texture unit each sampler of a pass's program reads, and what is bound there. Decided
// once from the program's active uniforms; no GL.
//
//   unit  feed            uniforms (by name, of the sampler type given)
//   0-3   Channel0..3     iChannel0..3 (sampler2D, or samplerCube for a cube map) and
//                         texTex1..4 (sampler2D)
//   4-6   Fft..           texFFT, texFFTSmoothed, texFFTIntegrated (sampler1D)
//   7     PreviousFrame   texPreviousFrame (sampler2D): the pass's own previous output
//   8     Noise           texNoise (sampler2D)
//   9     Checker         texChecker (sampler2D)
//   10    Placeholder     every other sampler2D, array elements too (a party's logo)
//   11..  (none)          any other sampler, a unit of its own with nothing bound by the pass
// The compute images computeTex[3] and computeTexBack[3] (uimage2D) go on image units 0-2 and
// 3-5 (compute_images.h).
#pragma once

#include "shaders/glsl_program.h"

#include <string>
#include <vector>

namespace Demo {

enum class SamplerFeed {
    Channel0, Channel1, Channel2, Channel3,
    Fft, FftSmoothed, FftIntegrated,
    PreviousFrame, Noise, Checker, Placeholder,
};
constexpr int samplerFeedCount = 11;
constexpr int firstLooseUnit = samplerFeedCount;

// The unit a feed is bound on.
constexpr int unitOf(SamplerFeed feed) { return int(feed); }

// Units for one uniform's elements, set once after linking (glProgramUniform1iv).
struct UnitAssignment {
    int location = -1;
    std::vector<int> units;
};

struct SamplerPlan {
    bool fed[samplerFeedCount] = {};  // whether some sampler reads the feed, by SamplerFeed
    std::vector<UnitAssignment> samplers;
    std::vector<UnitAssignment> images;
    bool computeImages = false;  // computeTex or computeTexBack is used
    std::vector<std::string> problems;  // "NAME: why", when the program asks for more than there is

    bool feeds(SamplerFeed feed) const { return fed[int(feed)]; }
};

// maxUnits: the context's GL_MAX_TEXTURE_IMAGE_UNITS.
SamplerPlan planSamplers(const std::vector<GlslProgram::Uniform>& uniforms, int maxUnits);

}  // namespace Demo
