// The named offscreen buffers of the passes of one System: a pass with Target=NAME declares
// the name when it is made and publishes each output it draws; a pass with Channel=buffer:NAME
// finds the latest one. Keyed by System, so two shows in one process keep their names apart.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace Demo {

class System;

struct PublishedTarget {
    unsigned int texture = 0;  // 0 until a writer has drawn
    int width = 0;
    int height = 0;
    bool cube = false;  // a cube map: width and height are a face's
};

// writer is the pass itself, an identity only. A name may have several writers (events at
// different times); the output published last is the one read.
void declareTarget(const System* system, const std::string& name, const void* writer);
// Once per frame a writer draws; finds the name without allocating.
void publishTarget(const System* system, std::string_view name, const void* writer,
                   const PublishedTarget& output);
// Forgets the writer under every system and name (its destructor); a name left without
// writers is gone, and an output it published is no longer found. Its mipmap requests go too.
void withdrawTargets(const void* writer);
// A reader that samples NAME with mipmaps (Filter=mipmap) asks for them when it is made; a
// writer of NAME then keeps a full chain of levels, made again after each frame it draws.
// withdrawTargets(reader) takes the request back.
void requestTargetMipmaps(const System* system, const std::string& name, const void* reader);
// Whether some reader asked; does not allocate.
bool targetWantsMipmaps(const System* system, std::string_view name);
// Null when no pass of the system declares the name; otherwise the latest output, its texture
// 0 before any writer has drawn. Does not allocate.
const PublishedTarget* findTarget(const System* system, std::string_view name);

}  // namespace Demo
