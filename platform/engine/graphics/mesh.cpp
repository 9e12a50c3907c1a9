/*
 * Stores a mesh's vertex data and computes its shape-deformed positions. The vertex count is what
 * the rest depends on: texture coordinates, triangles and shape deltas are checked against it when
 * they are set, so positions have to be in place first. Changes to content end by taking a fresh
 * version from a process-wide counter. Deform reads the frames that AddBlendShapeFrame stored and
 * relies on the order that method enforces.
 */
#include "platform/engine/graphics/mesh.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

// Relaxed ordering is enough because callers need distinct numbers, not synchronisation of other
// memory. Counting starts at 1, so the field's initial 0 is not handed out.
std::uint64_t NextMeshVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Mesh::Mesh(std::string name) : name_(std::move(name)), contentVersion_(NextMeshVersion()) {}

// Written out because a defaulted copy would duplicate the version too. Declaring the copy
// operations also leaves the class without implicit moves, so std::move on a Mesh copies it.
Mesh::Mesh(const Mesh& other)
    : name_(other.name_),
      vertices_(other.vertices_),
      uv_(other.uv_),
      triangles_(other.triangles_),
      shapes_(other.shapes_),
      contentVersion_(NextMeshVersion()) {}

Mesh& Mesh::operator=(const Mesh& other) {
  // Assigning a mesh to itself changes nothing, so it keeps its version.
  if (this == &other) return *this;
  name_ = other.name_;
  vertices_ = other.vertices_;
  uv_ = other.uv_;
  triangles_ = other.triangles_;
  shapes_ = other.shapes_;
  MarkChanged();
  return *this;
}

void Mesh::MarkChanged() { contentVersion_ = NextMeshVersion(); }

// An empty list is accepted and removes the coordinates. The check comes before the move, so a
// refused list leaves the mesh and its version as they were.
void Mesh::SetUVs(std::vector<Vector2> uv) {
  if (!uv.empty() && uv.size() != vertices_.size())
    throw std::invalid_argument("a mesh needs one texture coordinate per vertex, or none");
  uv_ = std::move(uv);
  MarkChanged();
}

void Mesh::ClearBlendShapes() {
  shapes_.clear();
  MarkChanged();
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
  // The old count has to be compared before the move overwrites it. With an equal count, shapes,
  // coordinates and triangles stay, so moving vertices about does not cost the rest of the mesh.
  if (vertices.size() != vertices_.size()) {
    shapes_.clear();
    uv_.clear();
    triangles_.clear();
  }
  vertices_ = std::move(vertices);
  MarkChanged();
}

void Mesh::SetTriangles(std::vector<int> triangles) {
  if (triangles.size() % 3 != 0) throw std::invalid_argument("a mesh's triangle list needs three indices per triangle");
  // With 3 vertices the valid indices are 0 to 2. The whole list is checked before the old one is
  // replaced, so code reading triangles() can index the vertices directly.
  for (int index : triangles)
    if (index < 0 || index >= vertexCount())
      throw std::invalid_argument("a mesh's triangle index names a vertex it does not have");
  triangles_ = std::move(triangles);
  MarkChanged();
}

const Mesh::Shape& Mesh::ShapeAt(int shapeIndex) const {
  if (shapeIndex < 0 || shapeIndex >= blendShapeCount())
    throw std::out_of_range("blend shape index " + std::to_string(shapeIndex) + " is out of range (mesh '" + name_ +
                            "' has " + std::to_string(blendShapeCount()) + ")");
  return shapes_[static_cast<std::size_t>(shapeIndex)];
}

const std::string& Mesh::GetBlendShapeName(int shapeIndex) const { return ShapeAt(shapeIndex).name; }

int Mesh::GetBlendShapeFrameCount(int shapeIndex) const {
  return static_cast<int>(ShapeAt(shapeIndex).frames.size());
}

float Mesh::GetBlendShapeFrameWeight(int shapeIndex, int frameIndex) const {
  const Shape& shape = ShapeAt(shapeIndex);
  if (frameIndex < 0 || frameIndex >= static_cast<int>(shape.frames.size()))
    throw std::out_of_range("blend shape frame index is out of range");
  return shape.frames[static_cast<std::size_t>(frameIndex)].weight;
}

std::span<const Vector3> Mesh::GetBlendShapeFrameVertices(int shapeIndex, int frameIndex) const {
  const Shape& shape = ShapeAt(shapeIndex);
  if (frameIndex < 0 || frameIndex >= static_cast<int>(shape.frames.size()))
    throw std::out_of_range("blend shape frame index is out of range");
  // This views the mesh's own storage, so it must not be kept across ClearBlendShapes or a
  // SetVertices that changes the count.
  return shape.frames[static_cast<std::size_t>(frameIndex)].deltas;
}

// Names are unique because AddBlendShapeFrame looks a name up here before it creates a shape.
int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (std::size_t i = 0; i < shapes_.size(); ++i)
    if (shapes_[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

void Mesh::AddBlendShapeFrame(std::string_view shapeName, float frameWeight, std::span<const Vector3> deltaVertices) {
  if (deltaVertices.size() != vertices_.size())
    throw std::invalid_argument("a blend shape frame needs one delta per vertex");
  // The isfinite test is needed for NaN, which would pass the comparison with zero.
  if (!std::isfinite(frameWeight) || frameWeight <= 0.0f)
    throw std::invalid_argument("a blend shape frame's weight must be above zero");
  int index = GetBlendShapeIndex(shapeName);
  if (index < 0) {
    // The new shape gets its first frame further down in this same call, which is why the other
    // branch may read frames.back() without an empty check.
    shapes_.push_back(Shape{std::string(shapeName), {}});
  } else {
    // The frame is appended to shapes_.back(), so an earlier shape cannot be extended here.
    if (index != blendShapeCount() - 1)
      throw std::invalid_argument("frames can only be added to the last blend shape");
    if (frameWeight <= shapes_.back().frames.back().weight)
      throw std::invalid_argument("a blend shape's frame weights must increase");
  }
  shapes_.back().frames.push_back(Frame{frameWeight, std::vector<Vector3>(deltaVertices.begin(), deltaVertices.end())});
  MarkChanged();
}

std::vector<Vector3> Mesh::Deform(std::span<const float> weights) const {
  std::vector<Vector3> result;
  Deform(weights, result);
  return result;
}

void Mesh::Deform(std::span<const float> weights, std::vector<Vector3>& result) const {
  result.assign(vertices_.begin(), vertices_.end());
  // Surplus weights are ignored, and shapes without a weight are left out, so the two lists may
  // differ in length.
  const std::size_t shapes = std::min(weights.size(), shapes_.size());
  for (std::size_t s = 0; s < shapes; ++s) {
    const float weight = weights[s];
    // A shortcut: weight 0 would give t = 0 from the undeformed mesh and add nothing.
    if (weight == 0.0f) continue;
    const std::vector<Frame>& frames = shapes_[s].frames;
    // The segment the weight falls in: from (weight a, deltas A) to (weight b, deltas B);
    // below the first frame, A is the undeformed mesh at weight 0.
    std::size_t next = 0;
    while (next + 1 < frames.size() && weight > frames[next].weight) ++next;
    const Frame& to = frames[next];
    const Frame* from = next > 0 ? &frames[next - 1] : nullptr;
    const float a = from != nullptr ? from->weight : 0.0f;
    // The divisor is above zero because frame weights start above 0 and strictly increase. With
    // frames at 50 and 100, weight 75 gives (75 - 50) / 50 = 0.5, and weight 120 gives 1.4, which
    // extends the line. A negative weight stays in the first segment and reverses its delta.
    const float t = (weight - a) / (to.weight - a);
    for (std::size_t v = 0; v < result.size(); ++v) {
      const Vector3 start = from != nullptr ? from->deltas[v] : Vector3::zero();
      // Offsets are added to the running result, so several shapes combine. For deltas 1 and 4 at
      // t = 0.5 the vertex moves by 1 + 3 * 0.5 = 2.5.
      result[v] += start + (to.deltas[v] - start) * t;
    }
  }
}

}  // namespace engine
