// Mesh: vertex data with blend shapes, the shared asset that mesh filters and skinned mesh
// renderers show.
//
// A mesh holds its vertex positions, texture coordinates (one per vertex, or none) and
// triangles, and any number of blend shapes. A blend
// shape is a named set of frames; each frame has a weight and one position delta per
// vertex. A renderer gives every shape a weight (SkinnedMeshRenderer); Deform applies them:
//   - at a weight at or below the first frame's, the first frame's delta scaled by
//     weight / frameWeight;
//   - between two frames, the deltas interpolated linearly between them;
//   - above the last frame's, the last two frames' line extended (with one frame, its delta
//     scaled by weight / frameWeight).
// Weights are in the units the content uses (frames are typically authored at 100).
//
// Content files describe meshes as JSON (see assets.cpp, LoadMesh):
//   {"type": "Mesh", "vertices": [[x, y, z], ...], "uv": [[u, v], ...], "triangles": [0, 1, 2, ...],
//    "blendShapes": [{"name": "Strong", "frames": [{"weight": 100, "deltas": [[x, y, z], ...]}]}]}
//
// Meshes are shared by everything that shows them (std::shared_ptr); they are not engine
// objects and carry no lifecycle. Changing the vertex count clears the blend shapes, the
// texture coordinates and the triangles, which would no longer match. Every change gives the
// mesh a new content version, unique in the process, which GPU-side copies key on. Main thread only, like every engine graphics object.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/vector2.h"
#include "platform/engine/vector3.h"

namespace engine {

class Mesh {
 public:
  explicit Mesh(std::string name = {});
  // A copy is another mesh: it gets a version of its own.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The text form in log lines: the mesh's name.
  std::string ToString() const { return name_; }

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  std::span<const Vector3> vertices() const { return vertices_; }
  // Replaces the positions; a different count clears the blend shapes, the texture
  // coordinates and the triangles.
  void SetVertices(std::vector<Vector3> vertices);

  // Texture coordinates, one per vertex (v = 0 at the bottom of the texture), or none.
  // Throws std::invalid_argument for any other count.
  std::span<const Vector2> uv() const { return uv_; }
  void SetUVs(std::vector<Vector2> uv);

  // Vertex indices, three per triangle. Throws std::invalid_argument for a count that is not
  // a multiple of three or an index outside the vertices.
  std::span<const int> triangles() const { return triangles_; }
  void SetTriangles(std::vector<int> triangles);

  int blendShapeCount() const { return static_cast<int>(shapes_.size()); }
  // The following throw std::out_of_range for a shape or frame index that does not exist.
  const std::string& GetBlendShapeName(int shapeIndex) const;
  int GetBlendShapeFrameCount(int shapeIndex) const;
  float GetBlendShapeFrameWeight(int shapeIndex, int frameIndex) const;
  std::span<const Vector3> GetBlendShapeFrameVertices(int shapeIndex, int frameIndex) const;
  // The index of the shape with this name, or -1.
  int GetBlendShapeIndex(std::string_view shapeName) const;

  // Adds a frame to the shape `shapeName`, creating the shape (as the last one) when it does
  // not exist. Throws std::invalid_argument unless there is one delta per vertex, the weight
  // is finite and above zero, and (for an existing shape) the shape is the last one and the
  // weight is above its last frame's.
  void AddBlendShapeFrame(std::string_view shapeName, float frameWeight, std::span<const Vector3> deltaVertices);
  void ClearBlendShapes();

  // The positions with every shape applied at its weight; missing weights count as 0.
  std::vector<Vector3> Deform(std::span<const float> weights) const;
  // The same into `out` (resized to the vertex count), for callers that deform every frame.
  void Deform(std::span<const float> weights, std::vector<Vector3>& out) const;

  std::uint64_t contentVersion() const { return contentVersion_; }

 private:
  struct Frame {
    float weight;
    std::vector<Vector3> deltas;
  };
  struct Shape {
    std::string name;
    std::vector<Frame> frames;
  };

  const Shape& ShapeAt(int shapeIndex) const;
  void MarkChanged();

  std::string name_;
  std::vector<Vector3> vertices_;
  std::vector<Vector2> uv_;
  std::vector<int> triangles_;
  std::vector<Shape> shapes_;
  std::uint64_t contentVersion_ = 0;
};

}  // namespace engine
