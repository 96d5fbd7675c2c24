// A sync track saved as a file, as sync trackers' players read it: a 32-bit key count, then
// per key its row (32-bit integer), its value (32-bit float) and its interpolation (one byte),
// all in the host's byte order, nothing else.
#pragma once

#include "tracks/sync_track.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

constexpr size_t trackKeyBytes = 9;
constexpr int32_t maxTrackKeys = 1 << 20;  // per track; more is taken as damage
constexpr const char* trackFolder = "data/sync";

// The track's file name: letters, digits, '.' and '_' as they are, every other byte as '-'
// and two upper-case hex digits, then ".track". The name can never leave its folder.
std::string trackFileName(const std::string& trackName);

// The keys in the file's bytes. False with `problem` saying what is wrong (no keys are kept):
// a count that is negative, above maxTrackKeys or more than the bytes hold, bytes left after
// the last key, an unknown interpolation, a value that is not finite, or rows that do not
// ascend.
bool parseTrackBytes(const uint8_t* bytes, size_t size, std::vector<TrackKey>& keys,
                     std::string& problem);
// Reads and parses the file; a file that cannot be read gives "cannot open (reason)".
bool readTrackFile(const std::string& path, std::vector<TrackKey>& keys, std::string& problem);

std::vector<uint8_t> trackFileBytes(const std::vector<TrackKey>& keys);
// Writes the file whole or not at all: a temporary file beside it, renamed over it.
bool writeTrackFile(const std::string& path, const std::vector<TrackKey>& keys, std::string& problem);

}  // namespace Demo
