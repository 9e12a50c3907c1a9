// The OpenGL API as the renderer uses it: core-profile entry points declared directly (the
// OSMesa library exports them), so no loader is needed. Internal to the renderer.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
