// The meshes of the show, built procedurally. Units are those of the scenes that draw them.
#pragma once

#include "assets/ebr_format.h"

#include <vector>

namespace lamina::assets {

using Mesh = std::vector<MeshPart>;

Mesh furSphereMesh();   // radius 30, outward; one part, no seam vertices (the scene moves them)
Mesh blockRoomMesh();   // a box room of extruded blocks, inward; about 30 units across
Mesh slimeBlobMesh();   // a lobed blob, radius 22 to 45, no vertex near the origin
Mesh skyDomeMesh();     // sphere of radius 100, inward
Mesh bandsMesh();       // closed rings around the origin, within 2.3 units
Mesh tunnelMesh();      // along +y from 0 to 200, radius about 15, inward, period 100 along y
Mesh torusMesh();       // major radius 1, tube 0.35
Mesh knotMesh();        // trefoil tube, about 2 units across
Mesh laminaeMesh();     // a twisting stack of thin rounded plates, about 2 units across

}  // namespace lamina::assets
