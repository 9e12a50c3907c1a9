// Mesh: the shape data a renderer draws, reduced to what the game's code looks at.
//
// Geometry is not drawn here, so a mesh carries its name, its vertex count and its blend
// shapes (named morph targets, by index). Blend-shape weights are not part of the mesh:
// they belong to the renderer that draws it, so one shared mesh can be shaped differently
// on two characters.
//
// Meshes are authored as content files (see assets.h):
//   {"type": "Mesh", "vertexCount": 812, "blendShapes": ["Strong", "Fat"]}
// and shared: every item that names one path holds the one mesh. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name, int vertexCount = 0, std::vector<std::string> blendShapes = {})
      : name_(std::move(name)), vertexCount_(vertexCount), blendShapes_(std::move(blendShapes)) {}

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int vertexCount() const { return vertexCount_; }
  void SetVertexCount(int count) { vertexCount_ = count; }

  int blendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
  // The name of shape `index`; empty for an index out of range.
  std::string GetBlendShapeName(int index) const {
    return index >= 0 && index < blendShapeCount() ? blendShapes_[static_cast<std::size_t>(index)] : std::string();
  }
  // The index of the shape with this name, or -1.
  int GetBlendShapeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < blendShapes_.size(); ++i) {
      if (blendShapes_[i] == name) return static_cast<int>(i);
    }
    return -1;
  }
  void AddBlendShape(std::string name) { blendShapes_.push_back(std::move(name)); }

  // The text form in log lines: the mesh's name.
  std::string ToString() const { return name_; }

 private:
  std::string name_;
  int vertexCount_ = 0;
  std::vector<std::string> blendShapes_;
};

}  // namespace engine
