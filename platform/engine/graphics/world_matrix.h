// Matrices of objects in space: where a transform puts its object, and how a camera sees.
//
// LocalToWorldMatrix composes translation × rotation × scale of the transform and of every
// ancestor, so a non-uniform scale under a rotated parent shears exactly as the tree says
// (unlike Transform::lossyScale, which is exact only for aligned axes).
//
// The engine's space is left-handed with y up: an object looks along its +z (forward), +x
// is its right. LookAtMatrix gives the world-to-view matrix of an eye looking at a point;
// PerspectiveMatrix maps that view space to clip space with depth growing away from the
// eye, which is what OpenGL's default depth range expects. Plain functions of their
// arguments; main thread only where they read a Transform.
#pragma once

#include "platform/engine/matrix4x4.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/vector3.h"

namespace engine {

class Transform;

Matrix4x4 LocalToWorldMatrix(const Transform& transform);

// World to view for an eye at `eye` turned by `rotation` (it looks along rotation * +z).
Matrix4x4 ViewMatrix(Vector3 eye, Quaternion rotation);
// World to view for an eye at `eye` looking at `target`, with `up` as close to its up as
// the direction allows. An eye on its target, or looking along `up`, falls back to a
// sensible basis instead of producing NaNs.
Matrix4x4 LookAtMatrix(Vector3 eye, Vector3 target, Vector3 up = Vector3::up());
// View to clip space: vertical field of view in degrees, width / height, clip planes.
Matrix4x4 PerspectiveMatrix(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);
// Screen pixels (0..width, 0..height, origin bottom left) to clip space.
Matrix4x4 ScreenMatrix(float width, float height);

}  // namespace engine
