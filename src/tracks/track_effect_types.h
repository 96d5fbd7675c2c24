// The effect table of the sync-tracks library.
#pragma once

namespace Demo {

void registerTrackEffectTypes();

}  // namespace Demo
