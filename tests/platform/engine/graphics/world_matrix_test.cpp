#include "platform/engine/graphics/world_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/engine_test.h"
#include "platform/engine/graphics/camera.h"
#include "platform/engine/screen.h"

namespace engine::testing {
namespace {

// The clip-space point of a world point, divided by w.
Vector3 Project(const Matrix4x4& m, Vector3 p) {
  const float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
  const float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
  const float z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
  const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
  return {x / w, y / w, z / w};
}

void ExpectPointNear(Vector3 actual, Vector3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

using WorldMatrixTest = EngineTest;

TEST_F(WorldMatrixTest, ATransformTreeComposesTranslationRotationAndScale) {
  auto* parent = GameObject::Create("parent");
  parent->transform()->SetLocalPosition({10, 0, 0});
  parent->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->transform()->SetLocalScale({2, 2, 2});
  auto* child = GameObject::Create("child", parent->transform());
  child->transform()->SetLocalPosition({1, 0, 0});
  child->transform()->SetLocalScale({1, 3, 1});
  const Matrix4x4 m = LocalToWorldMatrix(*child->transform());
  // The child's local (1, 1, 0): scaled to (1, 3, 0), moved to (2, 3, 0), by the parent
  // scaled to (4, 6, 0), turned about y (+x goes to -z) and moved by (10, 0, 0).
  ExpectPointNear(m.MultiplyPoint3x4({1, 1, 0}), {10, 6, -4}, "through the tree");
  ExpectPointNear(m.MultiplyPoint3x4({0, 0, 0}), child->transform()->position(), "agrees with Transform::position");
}

TEST_F(WorldMatrixTest, ACameraLooksAtItsTargetAndMapsItsClipPlanesToTheDepthRange) {
  Screen::SetResolution(200, 100);
  auto* go = GameObject::Create("camera");
  go->transform()->SetPosition({0, 2, -10});
  auto* camera = go->AddComponent<Camera>();
  camera->lookAtTarget = true;
  camera->target = {0, 2, 0};
  camera->nearClipPlane = 1;
  camera->farClipPlane = 21;
  const Matrix4x4 clip = camera->WorldToClipMatrix();
  ExpectPointNear(Project(clip, {0, 2, 0}), {0, 0, Project(clip, {0, 2, 0}).z}, "the target is in the middle");
  EXPECT_NEAR(Project(clip, {0, 2, -9}).z, -1.0f, 1e-4f) << "the near plane";
  EXPECT_NEAR(Project(clip, {0, 2, 11}).z, 1.0f, 1e-4f) << "the far plane";
  EXPECT_GT(Project(clip, {1, 2, 0}).x, 0.0f) << "+x is on the right";
  EXPECT_GT(Project(clip, {0, 3, 0}).y, 0.0f) << "+y is up";
  // 60 degrees vertically: a point at 30 degrees above the axis is on the top edge; the
  // screen is twice as wide as high.
  const float edge = 10.0f * std::tan(3.14159265f / 6.0f);
  EXPECT_NEAR(Project(clip, {0, 2 + edge, 0}).y, 1.0f, 1e-4f);
  EXPECT_NEAR(Project(clip, {2 * edge, 2, 0}).x, 1.0f, 1e-4f);

  // Without a target the camera faces along its rotation: turned to the left, a point on
  // its left is in the middle.
  camera->lookAtTarget = false;
  go->transform()->SetRotation(Quaternion::Euler(0, -90, 0));
  ExpectPointNear(Project(camera->WorldToClipMatrix(), {-5, 2, -10}),
             {0, 0, Project(camera->WorldToClipMatrix(), {-5, 2, -10}).z}, "along its forward");
  Screen::Configure({});
}

TEST_F(WorldMatrixTest, BadCameraSettingsStillGiveAFiniteProjection) {
  auto* camera = GameObject::Create("camera")->AddComponent<Camera>();
  camera->fieldOfView = 0;
  camera->nearClipPlane = -1;
  camera->farClipPlane = std::nanf("");
  camera->lookAtTarget = true;  // the target is where the camera is
  const Matrix4x4 m = camera->ProjectionMatrix(0.0f) * camera->worldToCameraMatrix();
  for (float v : m.m) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace engine::testing
