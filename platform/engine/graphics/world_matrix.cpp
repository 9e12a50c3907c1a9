/*
 * Builds the matrices that carry a point from an object's own space to the world, from there to an
 * eye's view, and on to clip space. ViewMatrix and LookAtMatrix differ only in how they find the
 * three view axes, which FromAxes then turns into a matrix.
 */
#include "platform/engine/graphics/world_matrix.h"

#include <cmath>

#include "platform/engine/transform.h"

namespace engine {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// The matrix whose rows are the view axes, moved so that `eye` is the origin.
Matrix4x4 FromAxes(Vector3 eye, Vector3 right, Vector3 up, Vector3 forward) {
  // The axes must be unit length and at right angles, since only then do they, as rows, undo the
  // eye's rotation. With the eye at (0, 0, -10) and no rotation, m(2, 3) is 10, so the world
  // origin lies at view depth 10.
  Matrix4x4 m = Matrix4x4::identity();
  const Vector3 axes[3] = {right, up, forward};
  for (int row = 0; row < 3; ++row) {
    m(row, 0) = axes[row].x;
    m(row, 1) = axes[row].y;
    m(row, 2) = axes[row].z;
    m(row, 3) = -Vector3::Dot(axes[row], eye);
  }
  return m;
}

}  // namespace

Matrix4x4 LocalToWorldMatrix(const Transform& transform) {
  Matrix4x4 m = Matrix4x4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
  // Each ancestor multiplies from the left, so a point passes through its own transform first and
  // the topmost one last.
  for (const Transform* p = transform.parent(); p != nullptr; p = p->parent())
    m = Matrix4x4::TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
  return m;
}

Matrix4x4 ViewMatrix(Vector3 eye, Quaternion rotation) {
  return FromAxes(eye, rotation * Vector3::right(), rotation * Vector3::up(), rotation * Vector3::forward());
}

Matrix4x4 LookAtMatrix(Vector3 eye, Vector3 target, Vector3 up) {
  Vector3 forward = (target - eye).normalized();
  if (forward == Vector3::zero()) forward = Vector3::forward();
  Vector3 right = Vector3::Cross(up, forward).normalized();
  // `up` is parallel to the view direction here, so world forward stands in for it; if that is
  // parallel too, +x is certain to be perpendicular.
  if (right == Vector3::zero()) right = Vector3::Cross(Vector3::forward(), forward).normalized();
  if (right == Vector3::zero()) right = Vector3::right();
  const Vector3 trueUp = Vector3::Cross(forward, right);
  return FromAxes(eye, right, trueUp, forward);
}

Matrix4x4 PerspectiveMatrix(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane) {
  const float f = 1.0f / std::tan(fieldOfViewDegrees * kDegreesToRadians * 0.5f);
  // Starts as all zeros, so w becomes the view depth alone. With planes 1 and 3 the depth row is
  // 2z - 3: z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
  Matrix4x4 m;
  m(0, 0) = f / aspect;
  m(1, 1) = f;
  m(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
  m(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  m(3, 2) = 1.0f;
  return m;
}

Matrix4x4 ScreenMatrix(float width, float height) {
  Matrix4x4 m = Matrix4x4::identity();
  // For a width of 800, x = 0, 400 and 800 map to -1, 0 and 1.
  m(0, 0) = 2.0f / width;
  m(1, 1) = 2.0f / height;
  m(0, 3) = -1.0f;
  m(1, 3) = -1.0f;
  return m;
}

}  // namespace engine
