// GrandstandCreator: turns an authored grandstand's many children into a few instanced
// draws.
//
// A grandstand arrives as an object whose direct children are its pieces (beams, planks,
// steps, seats, rails: each an object with a mesh filter and a renderer) and its spectators
// (children named "Spectator Variation ..."). With optimization.GPUInstancedMeshes on, Start
// records one matrix per child (world position × world rotation × local scale), grouped by
// piece name and by spectator variation, removes every child at once, and from then on each
// Update draws every group with one instanced draw (engine::Graphics::DrawMeshInstanced):
// at most 10 piece kinds and 10 spectator variations, at most 1023 instances each. Piece
// kind i draws with the mesh and material of its first child; spectator variation j (the
// j-th distinct variation name) draws with the mesh and material of geometry.spectator[j].
// With the switch off nothing is recorded, drawn or removed.
//
// Beyond the limits (authored content stays within them): kinds and variations past the
// tenth and instances past the 1023rd are left out of the draws with one warning at start;
// a kind whose first child has no mesh or material, or a variation without a template or
// name, draws nothing. The per-frame step allocates nothing.
//
// The authoring fields describe how the grandstand was built in the authoring tool and are
// not read at run time. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/matrix4x4.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/ref.h"
#include "platform/engine/vector3.h"

struct Optimization {
  bool GPUInstancedMaterials = false;  // read by nothing
  bool GPUInstancedMeshes = false;     // switches the instanced drawing on
};

struct Geometry {
  engine::Ref<engine::GameObject> beam;
  engine::Ref<engine::GameObject> beamSet;
  engine::Ref<engine::GameObject> plank;
  engine::Ref<engine::GameObject> step;
  engine::Ref<engine::GameObject> seat;
  engine::Ref<engine::GameObject> rail;
  // Entry j gives the mesh and material of spectator variation j.
  std::vector<engine::Ref<engine::GameObject>> spectator;
};

enum class Distribution { Standard = 0, Easy = 1, Compact = 2 };
enum class Construction { SteelIBeam = 0, Court = 1 };

class GrandstandCreator : public engine::Cloneable<GrandstandCreator, engine::Behaviour> {
 public:
  static constexpr int kMaxGroups = 10;
  static constexpr int kMaxInstances = 1023;
  // The name prefix that makes a child a spectator.
  static constexpr const char* kSpectatorPrefix = "Spectator Variation";

  template <class T>
  using Groups = std::array<T, kMaxGroups>;

  // Authoring (not read at run time).
  int rows = 0;
  int columns = 0;
  float height = 0.0f;
  Distribution distribution = Distribution::Standard;
  Construction construction = Construction::SteelIBeam;
  engine::Ref<engine::GameObject> beamGO;
  engine::Ref<engine::GameObject> beamSetGO;
  engine::Ref<engine::GameObject> plankGO;
  engine::Ref<engine::GameObject> stepGO;
  engine::Ref<engine::GameObject> seatGO;
  engine::Ref<engine::GameObject> railGO;
  engine::Ref<engine::GameObject> spectatorGO;
  int seatingCapacity = 0;
  bool flag = false;
  engine::Vector3 positionBeforeChanges;
  engine::Quaternion rotationBeforeChanges;

  // Run time.
  Geometry geometry;
  Optimization optimization;
  std::vector<std::string> distinct;
  Groups<std::shared_ptr<engine::Mesh>> geometryMeshes;
  Groups<std::shared_ptr<engine::Material>> geometryMaterial;
  Groups<std::vector<engine::Matrix4x4>> geometryMatrices;
  Groups<int> geometryCounts{};
  std::vector<std::string> spectatorID;
  Groups<std::shared_ptr<engine::Mesh>> spectatorMesh;
  Groups<std::shared_ptr<engine::Material>> spectatorMat;
  Groups<std::vector<engine::Matrix4x4>> spectatorMatrices;
  Groups<int> spectatorCount{};

 protected:
  void Start() override;
  void Update() override;

 private:
  void RecordPieces(std::vector<engine::Transform*>& children);
  void RecordSpectators(std::vector<engine::Transform*>& children);
};
