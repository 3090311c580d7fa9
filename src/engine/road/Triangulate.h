#pragma once
// Filling a flat region with triangles, for the ground beside a road: a simple polygon, or the
// area between an outer polygon and one hole inside it. Ear clipping: fine for the few hundred
// corners a road's edge has. Points are in the x–z plane; y is ignored.

#include <cstdint>
#include <vector>

#include "engine/math/Vec3.h"

namespace lumora {

/// Triangles (three indices into `polygon` each) covering a simple polygon given in either
/// orientation.
std::vector<std::uint32_t> triangulate(const std::vector<Vec3>& polygon);

/// The area inside `outer` and outside `hole` (both simple, the hole wholly inside), as
/// triangles over `points`, which is filled with the corners used.
std::vector<std::uint32_t> triangulateWithHole(const std::vector<Vec3>& outer, const std::vector<Vec3>& hole,
                                               std::vector<Vec3>& points);

/// Twice the signed area in the x–z plane: positive counter-clockwise with x right and z up the page.
float signedArea2(const std::vector<Vec3>& polygon);

}  // namespace lumora
