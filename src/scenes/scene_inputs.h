// What the scenes read from outside themselves, with the value a missing piece gives: the
// system's sync channels and the first part of a loaded mesh.
#pragma once

namespace Demo {

class EbrMesh;
class EbrPart;
class System;

// Sync channel `channel` of the system, or 0 when there is no system or it has no channels.
float syncChannel(const System* system, int channel);

// Part 0 of the mesh, or null for no mesh or a mesh without parts (a load that failed).
EbrPart* firstPart(const EbrMesh* mesh);

}  // namespace Demo
