// OcclusionGrid: a coarse picture of the depth that solid boxes reach for certain, to leave out
// of a frame's instanced draws the instances that those boxes hide completely.
//
// The screen (normalised device x, y in [-1, 1]) is split into kColumns x kRows cells. Each
// occluder (a box that is drawn solid, every point inside it hidden behind its faces) marks
// the cells that its projection covers whole with the greatest view depth (clip w) at which
// the rays through the cell's four corners enter it. Over a covered cell that depth is the
// largest, over the faces that look towards the eye, of one over an affine function of the
// screen position: a convex function, so no pixel of the cell sees the box farther than at a
// corner. An occludee (any box
// round something drawn) is hidden when every cell its projected bounding rectangle touches is
// marked nearer than the nearest of its corners: then every fragment it could give fails the
// depth test against an occluder. The test only ever errs towards "visible": boxes that reach
// behind the eye or past the near or far plane, or whose placement cannot be inverted, neither
// hide nor are hidden, and an orthographic view (w the same everywhere) hides nothing.
//
// Pure arithmetic on placements; a plain value, one per renderer, main thread.
#pragma once

#include <array>
#include <vector>

#include "platform/engine/matrix4x4.h"
#include "platform/engine/vector3.h"

namespace engine::render {

struct ClipPoint {
  float x = 0, y = 0, z = 0, w = 1;
};

using BoxCorners = std::array<ClipPoint, 8>;

// The corners of the box centre ± halfExtents (in the mesh's space) placed by `toClip`
// (world-to-clip times the instance's matrix).
BoxCorners PlaceBox(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents);

// The inverse of `m`, or false when it has none (or holds NaNs).
bool Invert(const Matrix4x4& m, Matrix4x4& inverse);

class OcclusionGrid {
 public:
  static constexpr int kColumns = 160;
  static constexpr int kRows = 90;

  OcclusionGrid();

  // Forgets every occluder.
  void Clear();
  // Marks the cells that the solid box centre ± halfExtents, placed by `toClip`, covers
  // whole. Returns whether it could (all of it between the near and far planes, and a
  // placement that can be inverted).
  bool AddOccluder(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents);
  // Whether everything inside the box centre ± halfExtents, placed by `toClip`, is certainly
  // hidden behind the occluders.
  bool Hides(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents) const;
  // Whether some cell is marked: without occluders nothing is hidden.
  bool empty() const { return empty_; }

  // A point on the grid: x in columns, y in rows from the bottom.
  struct Point {
    float x, y;
  };

 private:
  std::vector<float> depth_;  // per cell, row by row from the bottom: the nearest marked depth
  std::vector<Point> hullScratch_;  // scratch, kept between occluders: the projected hull
  bool empty_ = true;
};

}  // namespace engine::render
