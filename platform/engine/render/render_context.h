// RenderContext: a headless OpenGL 3.3 core (or later) context on Mesa's software
// rasteriser, made current on the thread that creates it.
//
// Nothing here needs a display or a GPU: OSMesa draws into memory with llvmpipe. The
// context's own framebuffer is a single pixel; the renderer draws into framebuffer objects of
// the screen's size. Create() gives null with the reason when no such context can be made
// (no library, too old a version), which is how the renderer stays optional at run time.
//
// Main thread only: the context is current on the thread that made it, and every GL call
// of the renderer runs there.
#pragma once

#include <memory>
#include <string>

namespace engine::render {

class RenderContext {
 public:
  // `rasterThreads` is how many threads the software rasteriser may use (0: it draws on the
  // calling thread); negative leaves the library's own choice. The library reads the
  // setting when the first context of the process is made, and an explicit LP_NUM_THREADS
  // in the environment always wins.
  static std::unique_ptr<RenderContext> Create(int rasterThreads, std::string& error);
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Makes the context current again (after another context was).
  bool MakeCurrent();
  // "4.5 (Core Profile) Mesa ..." and the rasteriser's name.
  const std::string& version() const { return version_; }
  const std::string& rendererName() const { return rendererName_; }

 private:
  RenderContext() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string version_;
  std::string rendererName_;
};

}  // namespace engine::render
