#include "tracks/track_effect_types.h"

#include "script/effect_factory.h"
#include "tracks/sync_tracks_effect.h"

namespace Demo {
namespace {

const EffectType trackEffectTypes[] = {
    {68, "sync-tracks", makeEffect<SyncTracksEffect>},
};

}  // namespace

void registerTrackEffectTypes() {
    registerEffectTypes(trackEffectTypes, sizeof trackEffectTypes / sizeof trackEffectTypes[0]);
}

}  // namespace Demo
