#include "platform/engine/render/occlusion_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace engine::render {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// How far inside a projected hull (in cells) a cell's corners must lie to count as covered:
// wider than the rasteriser's snapping of vertices to its sub-pixel grid on the smallest
// screens, so that a pixel centre of a covered cell is certainly inside the occluder.
constexpr float kCoverMargin = 0.01f;
// How much nearer (relative) an occluder's marked depth must be than an occludee's nearest
// corner: our corners and the GPU's vertices round differently.
constexpr float kDepthMargin = 1e-5f;

// Whether every corner lies between the near and far planes (and so in front of the eye).
// Written so that NaNs fail.
bool BetweenPlanes(const BoxCorners& corners) {
  for (const ClipPoint& p : corners)
    if (!(p.w > 0.0f && p.z >= -p.w && p.z <= p.w && std::isfinite(p.x) && std::isfinite(p.y))) return false;
  return true;
}

using GridPoint = OcclusionGrid::Point;

GridPoint ToGrid(const ClipPoint& p) {
  return {(p.x / p.w + 1.0f) * 0.5f * static_cast<float>(OcclusionGrid::kColumns),
          (p.y / p.w + 1.0f) * 0.5f * static_cast<float>(OcclusionGrid::kRows)};
}

float Cross(GridPoint o, GridPoint a, GridPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of `points`, counter-clockwise, collinear points dropped (monotone chain).
void Hull(std::array<GridPoint, 8> points, std::vector<GridPoint>& hull) {
  std::sort(points.begin(), points.end(),
            [](GridPoint a, GridPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  hull.clear();
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = hull.size();
    for (std::size_t k = 0; k < points.size(); ++k) {
      const GridPoint p = pass == 0 ? points[k] : points[points.size() - 1 - k];
      while (hull.size() >= start + 2 && Cross(hull[hull.size() - 2], hull.back(), p) <= 0.0f) hull.pop_back();
      hull.push_back(p);
    }
    hull.pop_back();  // each chain's last point starts the other
  }
}

// 1 / w over the screen for the points of one plane: a * x + b * y + c at grid point (x, y).
struct InverseDepth {
  double a = 0, b = 0, c = 0;
  double At(double x, double y) const { return a * x + b * y + c; }
};

// Fits InverseDepth through three points of a plane (on the grid, with their w); false when
// they are seen edge-on.
bool Fit(const std::array<GridPoint, 3>& p, const std::array<double, 3>& w, InverseDepth& out) {
  const double det = static_cast<double>(p[1].x - p[0].x) * (p[2].y - p[0].y) -
                     static_cast<double>(p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (!(std::abs(det) > 1e-9)) return false;
  const double v0 = 1.0 / w[0], v1 = 1.0 / w[1] - v0, v2 = 1.0 / w[2] - v0;
  out.a = (v1 * (p[2].y - p[0].y) - v2 * (p[1].y - p[0].y)) / det;
  out.b = (v2 * (p[1].x - p[0].x) - v1 * (p[2].x - p[0].x)) / det;
  out.c = v0 - out.a * p[0].x - out.b * p[0].y;
  return true;
}

// The inverse depth over the screen of each face of the box centre ± half (placed by `toClip`,
// its corners `corners`, on the grid at `points`) that looks towards the eye; returns how
// many, or kNoEye when there is no eye (an orthographic view, or a placement that cannot be
// inverted). A ray enters the box through these faces, last through the farthest of them.
constexpr std::size_t kNoEye = 4;

std::size_t FacesTowardsEye(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents, const BoxCorners& corners,
                            const std::array<GridPoint, 8>& points, std::array<InverseDepth, 3>& faces) {
  // The eye in the box's space: the point that clip space sends to x = y = w = 0.
  Matrix4x4 fromClip;
  if (!Invert(toClip, fromClip)) return kNoEye;
  const double eyeClip[4] = {0, 0, 1, 0};
  double eye[4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) eye[r] += static_cast<double>(fromClip(r, c)) * eyeClip[c];
  if (!(std::abs(eye[3]) > 1e-12)) return kNoEye;
  const double lows[3] = {centre.x - halfExtents.x, centre.y - halfExtents.y, centre.z - halfExtents.z};
  const double highs[3] = {centre.x + halfExtents.x, centre.y + halfExtents.y, centre.z + halfExtents.z};
  std::size_t faceCount = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double e = eye[k] / eye[3];
    const bool high = e > highs[k];
    if (!high && !(e < lows[k])) continue;  // between this axis's faces: it enters through others
    // Three corners of that face: corner i has bit k set on the high side.
    const std::size_t bit = std::size_t{1} << k, other1 = std::size_t{1} << ((k + 1) % 3),
                      other2 = std::size_t{1} << ((k + 2) % 3);
    const std::size_t base = high ? bit : 0;
    const std::size_t ids[3] = {base, base | other1, base | other2};
    if (Fit({points[ids[0]], points[ids[1]], points[ids[2]]},
            {corners[ids[0]].w, corners[ids[1]].w, corners[ids[2]].w}, faces[faceCount]))
      ++faceCount;
  }
  return faceCount;
}

}  // namespace

BoxCorners PlaceBox(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents) {
  BoxCorners corners;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vector3 p{centre.x + ((i & 1) != 0 ? halfExtents.x : -halfExtents.x),
                    centre.y + ((i & 2) != 0 ? halfExtents.y : -halfExtents.y),
                    centre.z + ((i & 4) != 0 ? halfExtents.z : -halfExtents.z)};
    const auto row = [&](int r) { return toClip(r, 0) * p.x + toClip(r, 1) * p.y + toClip(r, 2) * p.z + toClip(r, 3); };
    corners[i] = {row(0), row(1), row(2), row(3)};
  }
  return corners;
}

bool Invert(const Matrix4x4& matrix, Matrix4x4& inverse) {
  // Cofactors from the 2 x 2 determinants of the upper and lower two rows.
  const auto a = [&](int r, int c) { return static_cast<double>(matrix(r, c)); };
  const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1), s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3), s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3), s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3), c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2), c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2), c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (!std::isfinite(det) || std::abs(det) < 1e-30) return false;
  const double k = 1.0 / det;
  const double r[4][4] = {
      {(a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3), (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3),
       (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3), (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3)},
      {(-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1), (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1),
       (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1), (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1)},
      {(a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0), (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0),
       (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0), (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0)},
      {(-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0), (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0),
       (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0), (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0)}};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) inverse(row, column) = static_cast<float>(r[row][column] * k);
  return true;
}

OcclusionGrid::OcclusionGrid() : depth_(static_cast<std::size_t>(kColumns * kRows), kInfinity) {}

void OcclusionGrid::Clear() {
  if (empty_) return;
  std::fill(depth_.begin(), depth_.end(), kInfinity);
  empty_ = true;
}

bool OcclusionGrid::AddOccluder(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents) {
  const BoxCorners corners = PlaceBox(toClip, centre, halfExtents);
  if (!BetweenPlanes(corners)) return false;
  std::array<GridPoint, 8> points;
  for (std::size_t i = 0; i < corners.size(); ++i) points[i] = ToGrid(corners[i]);

  std::array<InverseDepth, 3> faces;
  const std::size_t faceCount = FacesTowardsEye(toClip, centre, halfExtents, corners, points, faces);
  if (faceCount == kNoEye) return false;
  // The depth at which the ray through grid point (x, y) of the hull enters the box.
  const auto entry = [&](int x, int y) {
    double nearest = kInfinity;  // of 1 / w: the largest depth is the smallest inverse
    for (std::size_t f = 0; f < faceCount; ++f) nearest = std::min(nearest, faces[f].At(x, y));
    return nearest > 0.0 ? static_cast<float>(1.0 / nearest) : kInfinity;
  };

  std::vector<GridPoint>& hull = hullScratch_;
  Hull(points, hull);
  if (hull.size() < 3) return true;  // seen edge-on: it covers no cell
  float bottom = kInfinity, top = -kInfinity;
  for (const GridPoint& p : hull) bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  const int y0 = std::max(0, static_cast<int>(std::ceil(bottom)));
  const int y1 = std::min(kRows, static_cast<int>(std::floor(top)));
  // Per grid row, the grid points inside the hull by at least the margin: the hull is the
  // intersection of the half-planes left of its edges.
  const auto span = [&](int row, int& first, int& last) {
    const double y = row;
    double lo = 0.0, hi = kColumns;
    for (std::size_t k = 0; k < hull.size(); ++k) {
      const GridPoint a = hull[k], b = hull[(k + 1) % hull.size()];
      const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
      // dx * (y - a.y) - dy * (x - a.x) >= margin * |b - a|
      const double rest = dx * (y - a.y) - kCoverMargin * std::hypot(dx, dy);
      if (dy == 0.0) {
        if (rest < 0.0) return false;
      } else if (dy < 0.0) {
        lo = std::max(lo, a.x + rest / dy);
      } else {
        hi = std::min(hi, a.x + rest / dy);
      }
    }
    first = static_cast<int>(std::ceil(lo));
    last = static_cast<int>(std::floor(hi));
    return first <= last;
  };
  int first0 = 0, last0 = -1;
  bool row0 = y0 <= y1 && span(y0, first0, last0);
  for (int y = y0; y < y1; ++y) {
    int first1 = 0, last1 = -1;
    const bool row1 = span(y + 1, first1, last1);
    if (row0 && row1) {
      // A cell is covered when its four corners are: the hull is convex. Over it the box's
      // surface lies no farther than where the corners' rays enter it.
      const int from = std::max(first0, first1), to = std::min(last0, last1);
      float below = from <= to ? entry(from, y) : 0.0f, above = from <= to ? entry(from, y + 1) : 0.0f;
      for (int x = from; x < to; ++x) {
        const float nextBelow = entry(x + 1, y), nextAbove = entry(x + 1, y + 1);
        const float farthest = std::max({below, above, nextBelow, nextAbove});
        below = nextBelow, above = nextAbove;
        if (farthest == kInfinity) continue;
        float& cell = depth_[static_cast<std::size_t>(y * kColumns + x)];
        cell = std::min(cell, farthest);
        empty_ = false;
      }
    }
    first0 = first1, last0 = last1, row0 = row1;
  }
  return true;
}

bool OcclusionGrid::Hides(const Matrix4x4& toClip, Vector3 centre, Vector3 halfExtents) const {
  if (empty_) return false;
  const BoxCorners corners = PlaceBox(toClip, centre, halfExtents);
  if (!BetweenPlanes(corners)) return false;
  std::array<GridPoint, 8> points;
  float left = kInfinity, right = -kInfinity, bottom = kInfinity, top = -kInfinity, nearest = kInfinity;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const GridPoint p = points[i] = ToGrid(corners[i]);
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    nearest = std::min(nearest, corners[i].w);
  }
  std::array<InverseDepth, 3> faces;
  const std::size_t faceCount = FacesTowardsEye(toClip, centre, halfExtents, corners, points, faces);
  if (faceCount == kNoEye) return false;
  // Every cell the rectangle touches, edges included; off the screen shows nothing.
  if (right < 0.0f || top < 0.0f || left > static_cast<float>(kColumns) || bottom > static_cast<float>(kRows))
    return false;
  const int x0 = std::clamp(static_cast<int>(std::floor(left)), 0, kColumns - 1);
  const int x1 = std::clamp(static_cast<int>(std::floor(right)), 0, kColumns - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(bottom)), 0, kRows - 1);
  const int y1 = std::clamp(static_cast<int>(std::floor(top)), 0, kRows - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // The nearest the box can be over this cell: no nearer than its nearest corner, and
      // wherever a ray meets it, no nearer than where it crosses each face towards the eye
      // (one over an affine function: its least value over the cell is at a corner).
      double least = nearest;
      for (std::size_t f = 0; f < faceCount; ++f) {
        const double inverse = std::max({faces[f].At(x, y), faces[f].At(x + 1, y), faces[f].At(x, y + 1),
                                         faces[f].At(x + 1, y + 1)});
        const double lowest = std::min({faces[f].At(x, y), faces[f].At(x + 1, y), faces[f].At(x, y + 1),
                                        faces[f].At(x + 1, y + 1)});
        if (lowest > 0.0) least = std::max(least, 1.0 / inverse);
      }
      const float limit = static_cast<float>(least) * (1.0f - kDepthMargin);
      if (!(depth_[static_cast<std::size_t>(y * kColumns + x)] < limit)) return false;
    }
  return true;
}

}  // namespace engine::render
