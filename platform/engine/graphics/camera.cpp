/*
 * Builds the camera's matrices from its transform and public settings, read afresh on each call
 * with nothing cached. WorldToClipMatrix joins the view and projection steps for the current
 * screen.
 */
#include "platform/engine/graphics/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/graphics/world_matrix.h"
#include "platform/engine/screen.h"
#include "platform/engine/transform.h"

namespace engine {

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform& t = *transform();
  if (lookAtTarget) return LookAtMatrix(t.position(), target);
  return ViewMatrix(t.position(), t.rotation());
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  const float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
  const float nearPlane = std::isfinite(nearClipPlane) && nearClipPlane > 0.0f ? nearClipPlane : 0.01f;
  float farPlane = std::isfinite(farClipPlane) ? farClipPlane : 1000.0f;
  // Catches a far plane at, below or barely beyond the near one: near 0.3 with far 0.1 gives 300.
  if (!(farPlane > nearPlane * 1.0001f)) farPlane = nearPlane * 1000.0f;
  const float safeAspect = std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
  return PerspectiveMatrix(fov, safeAspect, nearPlane, farPlane);
}

Matrix4x4 Camera::WorldToClipMatrix() const {
  // A zero height gives infinity or NaN here, which ProjectionMatrix replaces with an aspect of 1.
  const float aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
  return ProjectionMatrix(aspect) * worldToCameraMatrix();
}

}  // namespace engine
