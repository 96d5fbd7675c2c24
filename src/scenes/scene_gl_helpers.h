// Small GL helpers shared by the scene effects.
#pragma once

namespace Demo {

class System;

// Sync channel `channel` of the system, or 0 when there is no system to read.
float sceneSyncChannel(const System* system, int channel);

}  // namespace Demo
