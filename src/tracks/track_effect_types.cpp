#include "tracks/track_effect_types.h"

#include "script/effect_factory.h"
#include "tracks/sync_tracks_effect.h"

namespace Demo {
namespace {

// The settings sync_tracks_text.h reads.
const EffectTextKey syncTracksKeys[] = {
    {"Track", false, false, true, "a track's name, one line per track in channel order"},
    {"Rows Per Beat", false, false, false, "rows a beat (default 8)"},
    {"Tempo", false, false, false, "beats per minute (default: the show's tempo)"},
    {"Channel", false, false, false, "the first track's sync channel"},
};

const EffectType trackEffectTypes[] = {
    {68, "sync-tracks", makeEffect<SyncTracksEffect>, {}, nullptr, syncTracksKeys},
};

}  // namespace

void registerTrackEffectTypes() {
    registerEffectTypes(trackEffectTypes, sizeof trackEffectTypes / sizeof trackEffectTypes[0]);
}

}  // namespace Demo
