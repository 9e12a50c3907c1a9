// Step: one stage of a texture-processing pass (see texture_processor.h).
//
// Steps are plain settings objects owned by whoever configures them (typically a component
// that keeps one field per step). A disabled step is skipped. Steps hold no pixel state, so
// one step may be used in any number of passes.
#pragma once

namespace texproc {

// A pair of coordinates in texture space.
struct Vector2 {
  float x = 0;
  float y = 0;
};

enum class StepKind { Resize, Layer };

class Step {
 public:
  virtual ~Step() = default;
  virtual StepKind kind() const = 0;

  bool enabled = true;

 protected:
  Step() = default;
  Step(const Step&) = default;
  Step& operator=(const Step&) = default;
};

}  // namespace texproc
