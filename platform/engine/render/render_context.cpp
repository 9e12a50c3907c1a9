/*
 * Gets an off-screen OpenGL context from OSMesa and ties it to the lifetime of one object.
 * Creation runs in a fixed order: thread setting, context, binding, then the version queries,
 * which need a bound context. A failed step writes its reason to `error` and returns null.
 */
#include "platform/engine/render/render_context.h"

#include <GL/osmesa.h>

#include <cstdlib>
#include <string>

#include "platform/engine/render/gl.h"

namespace engine::render {

struct RenderContext::Impl {
  OSMesaContext context = nullptr;
  unsigned char pixel[4] = {};  // the context's own one-pixel framebuffer
};

std::unique_ptr<RenderContext> RenderContext::Create(int rasterThreads, std::string& error) {
  if (rasterThreads >= 0) setenv("LP_NUM_THREADS", std::to_string(rasterThreads).c_str(), /*overwrite=*/0);
  // Name and value pairs, closed by a single 0. The one-pixel framebuffer gets no depth buffer.
  const int attributes[] = {OSMESA_FORMAT,
                            OSMESA_RGBA,
                            OSMESA_DEPTH_BITS,
                            0,
                            OSMESA_PROFILE,
                            OSMESA_CORE_PROFILE,
                            OSMESA_CONTEXT_MAJOR_VERSION,
                            3,
                            OSMESA_CONTEXT_MINOR_VERSION,
                            3,
                            0};
  OSMesaContext context = OSMesaCreateContextAttribs(attributes, nullptr);
  if (context == nullptr) {
    error = "no OpenGL 3.3 core context from OSMesa";
    return nullptr;
  }
  // From here `made` owns the context, so the early returns below free it through the destructor.
  std::unique_ptr<RenderContext> made(new RenderContext());
  made->impl_ = std::make_unique<Impl>();
  made->impl_->context = context;
  if (!made->MakeCurrent()) {
    error = "the OSMesa context could not be made current";
    return nullptr;
  }
  const auto text = [](GLenum name) {
    // glGetString may return null, which std::string must not be built from.
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    return std::string(value != nullptr ? value : "");
  };
  made->version_ = text(GL_VERSION);
  made->rendererName_ = text(GL_RENDERER);
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // 3.2 gives 32 and is refused; 4.5 gives 45 and passes.
  if (major * 10 + minor < 33) {
    error = "OpenGL " + made->version_ + " is older than 3.3";
    return nullptr;
  }
  return made;
}

RenderContext::~RenderContext() {
  if (impl_ != nullptr && impl_->context != nullptr) {
    // Unbinds only this context; another one that is current stays so.
    if (OSMesaGetCurrentContext() == impl_->context) OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(impl_->context);
  }
}

bool RenderContext::MakeCurrent() {
  return OSMesaMakeCurrent(impl_->context, impl_->pixel, GL_UNSIGNED_BYTE, 1, 1) == GL_TRUE;
}

}  // namespace engine::render
