// Camera: a point of view the renderer draws the scene from.
//
// The camera sits at its object's position and looks along its object's forward (+z) with
// its object's up, or, with lookAtTarget, at the world point `target` with the world's up
// (what authored content uses: a camera placed and aimed by two points). Its picture covers
// the whole screen (engine::Screen), with a vertical field of view in degrees; the aspect
// ratio is the screen's. Before drawing it clears the frame as clearFlags says, to
// backgroundColor. Enabled cameras on active objects draw in increasing depth, cameras of
// equal depth in hierarchy order; the UI is drawn over the last of them.
//
// A camera is data: nothing here draws. It is cloned by Object::Instantiate with its
// settings. Main thread only.
#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/matrix4x4.h"
#include "platform/engine/vector3.h"

namespace engine {

// The values of the engines that mobile games are written for (1 is the sky, which this
// engine does not have: content that names it gets a solid colour).
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Cloneable<Camera, Behaviour> {
 public:
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  float depth = 0.0f;
  bool lookAtTarget = false;
  Vector3 target;

  // World to view space.
  Matrix4x4 worldToCameraMatrix() const;
  // View to clip space for a picture of that width / height. A field of view outside
  // (0, 180) degrees or clip planes that are not 0 < near < far are brought back into range
  // (content is input: a bad value must not make the matrix NaN).
  Matrix4x4 ProjectionMatrix(float aspect) const;
  // Both, for the current screen.
  Matrix4x4 WorldToClipMatrix() const;
};

}  // namespace engine
