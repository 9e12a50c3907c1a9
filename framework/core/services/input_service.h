// InputService: the framework's input service, which holds the engine's UI event system.
//
// Pointer input reaches the UI through one event system (engine::EventSystem). Starting the
// service takes the one the loaded scene brings, or, when there is none, makes a persistent
// object "EventSystem" with one, so framework screens get taps whatever scene is loaded.
// Stopping it destroys only an event system it made itself.
//
// Threads: main thread only.
#pragma once

#include <string_view>

#include "framework/core/services/core_service.h"
#include "platform/engine/ref.h"
#include "framework/core/services/i_input_service.h"

namespace engine {
class EventSystem;
}

namespace Pellago::Input {

class InputService : public CoreService, public virtual IInputService {
 public:
  static constexpr std::string_view EventSystemObjectName = "EventSystem";

  InputService() = default;
  ~InputService() override;
  InputService(const InputService&) = delete;
  InputService& operator=(const InputService&) = delete;

  // The held event system; once that is gone (its scene unloaded), the one that is current.
  engine::EventSystem* EventSystem() const override;
  // Whether the service made its event system (rather than taking the scene's).
  bool OwnsEventSystem() const { return owned_; }

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  engine::Ref<engine::EventSystem> eventSystem_;
  bool owned_ = false;
};

}  // namespace Pellago::Input
