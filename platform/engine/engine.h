// Engine: the host engine's one live instance and its frame loop.
//
// Create one Engine on the main thread (a second live one is refused). At start-up it
// configures Application (folders, identity, isPlaying), points Resources at the content
// folder, opens PlayerPrefs in the persistent folder and routes unhandled exceptions to the
// engine log; destroying it undoes each of these. It owns every engine
// object, the scenes, the routine scheduler and a base::MainThreadQueue, which it installs
// as MainThreadQueue::Current() so that tasks awaited on the main thread resume there; the
// static-style engine API (Time, Object::Destroy, SceneManager, ...) reaches it through
// Engine::Instance(). Destroying the Engine destroys every object (OnDisable, OnDestroy),
// stops every routine and drops unrun posted work.
//
// Tick() runs one frame, in this order:
//   1. time advances by the clock's step (Time::deltaTime etc.);
//   2. Start for components enabled since the last frame (also those enabled by a Start);
//   3. Update;
//   4. delayed calls (Behaviour::Invoke) that are due, earliest first;
//   5. routines resume that wait for the next frame, for game or real time, for a
//      WaitUntil predicate, or for a task that has completed;
//   6. the main-thread queue is pumped (work posted before the pump started);
//   7. routines resume whose task completed during the pump;
//   8. LateUpdate;
//   9. the render step, when one is set (SetRenderStep): the frame is drawn;
//  10. routines resume that wait for the end of the frame (so they see the drawn frame);
//  11. objects destroyed this frame get OnDisable / OnDestroy and are freed;
//  12. frameCount moves on.
// Components and routines run in the order they were created. Exceptions from lifecycle
// calls, delayed calls, routines and posted work are reported through
// base::ReportUnhandledException and never end the frame.
//
// Main thread only, except mainThreadQueue().Post.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "platform/engine/application.h"
#include "platform/engine/clock.h"
#include "platform/engine/screen.h"

namespace base {
class MainThreadQueue;
}

namespace engine {

class Scene;
namespace detail {
struct EngineImpl;
}

// Folders left empty are not used: without a content folder Resources finds nothing, and
// without a persistent folder PlayerPrefs keeps its values in memory for the engine's life.
// Tests leave them empty unless they exercise them, so that nothing is written to disk.
struct EngineSettings {
  std::string contentFolder;     // authored content, read by path; also the application's data path
  std::string persistentFolder;  // the application's persistent data; holds the preference store
  std::string cacheFolder;       // the application's temporary cache
  std::shared_ptr<IClock> clock;  // a SteadyClock when empty
  ApplicationSettings application;  // identity; its folders are filled from the fields above
  ScreenSettings screen;            // the display Screen reports until someone changes it
};

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine, or nullptr.
  static Engine* Current();
  // The live engine; throws std::logic_error when there is none.
  static Engine& Instance();

  const EngineSettings& settings() const;
  IClock& clock() const;
  base::MainThreadQueue& mainThreadQueue();

  void Tick();
  // Advances the ManualClock by `seconds`, then runs a frame. Refused (std::logic_error)
  // with another clock.
  void Tick(double seconds);

  // Each delivers its call to every enabled, active component, then raises the matching
  // event; repeating the current state does nothing. Quit() delivers once.
  void SetPaused(bool paused);
  bool isPaused() const;
  void SetFocus(bool hasFocus);
  bool hasFocus() const;
  void Quit();
  bool isQuitting() const;

  // The frame's drawing: runs once a frame after LateUpdate, before the end-of-frame
  // routines, as a renderer would draw every camera and the UI. An exception from it is
  // reported like any lifecycle call's and the frame goes on. Empty (the default): frames
  // are not drawn. A change, even from inside the step itself, applies from its next call.
  void SetRenderStep(std::function<void()> step);

  base::Event<bool> ApplicationPause;
  base::Event<bool> ApplicationFocus;
  base::Event<> ApplicationQuit;
  // After every LoadScene, with the loaded scene.
  base::Event<Scene&> SceneLoaded;
  // Once, after the first LoadScene and its SceneLoaded.
  base::Event<> FirstSceneLoaded;

  detail::EngineImpl& impl() { return *impl_; }

 private:
  void StartServices();
  void StopServices();

  std::unique_ptr<detail::EngineImpl> impl_;
};

}  // namespace engine
