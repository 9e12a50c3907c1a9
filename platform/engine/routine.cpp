// The routine scheduler: starting, resuming, stopping and freeing routine frames.
#include "platform/engine/routine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/unhandled_exception.h"
#include "platform/engine/engine_internal.h"

namespace engine {
namespace detail {

void SetRoutineWait(RoutineRecord* record, std::coroutine_handle<> leaf, RoutineWait wait, double seconds) {
  EngineImpl& m = RequireImpl();
  record->leaf = leaf;
  record->wait = wait;
  // Between frames (before the first Tick, or from host code) the coming frame is the next.
  record->waitFrame = m.ticking ? m.frameCount : FrameAfter(m.frameCount, -1);
  seconds = std::max(0.0, seconds);
  if (wait == RoutineWait::GameTime) record->until = m.time + seconds;
  if (wait == RoutineWait::RealTime) record->until = m.Realtime() + seconds;
}

void SetRoutinePredicate(RoutineRecord* record, std::coroutine_handle<> leaf, std::function<bool()> predicate) {
  SetRoutineWait(record, leaf, RoutineWait::Predicate);
  record->predicate = std::move(predicate);
}

std::function<void()> SetRoutineTaskWait(RoutineRecord* record, std::coroutine_handle<> leaf) {
  SetRoutineWait(record, leaf, RoutineWait::Task);
  record->taskDone = std::make_shared<bool>(false);
  // Registered on the main thread, so the task runs this there (posted when it completes
  // elsewhere). It holds only the flag: the routine may be gone by then.
  return [done = record->taskDone] { *done = true; };
}

void RethrowRoutineWaitError(RoutineRecord* record) {
  if (record->waitError) std::rethrow_exception(std::exchange(record->waitError, nullptr));
}

RoutineHandle EngineImpl::StartRoutine(Behaviour& owner, Routine routine) {
  if (!routine.Valid()) return {};
  if (owner.IsDestroyed() || !owner.gameObject_->activeInHierarchy_) {
    std::string what = "a routine cannot start on '" + owner.gameObject_->name() +
                       "': the object is destroyed or not active in the hierarchy";
    base::ReportUnhandledException("StartCoroutine", std::make_exception_ptr(std::logic_error(what)));
    return {};
  }
  auto owned = std::make_unique<RoutineRecord>();
  RoutineRecord* r = owned.get();
  r->id = nextRoutineId++;
  r->owner = owner.id();
  r->root = routine.Release();
  r->leaf = r->root;
  r->root.promise().SetRecord(r);
  routines.push_back(std::move(owned));
  Resume(*r);
  return {r->id};
}

RoutineRecord* EngineImpl::FindRoutine(ObjectId owner, RoutineHandle handle) const {
  for (const auto& r : routines)
    if (r->id == handle.id && r->owner == owner) return r.get();
  return nullptr;
}

void EngineImpl::Resume(RoutineRecord& r) {
  r.wait = RoutineWait::None;
  r.predicate = nullptr;
  r.taskDone.reset();
  r.running = true;
  Component* owner = dynamic_cast<Component*>(Lookup(r.owner));
  if (owner != nullptr) ++owner->callDepth_;
  ++resumeDepth;
  // Exceptions stay inside: the promise stores them, and awaiting routines rethrow them.
  r.leaf.resume();
  --resumeDepth;
  // The owner cannot have been freed meanwhile: callDepth_ defers its destruction.
  if (owner != nullptr) --owner->callDepth_;
  r.running = false;
  if (r.root.done()) {
    std::exception_ptr error = r.root.promise().error();
    Object* o = Lookup(r.owner);
    std::string who = o != nullptr ? o->name() : std::string("a destroyed object");
    DestroyFrame(r);
    if (error) base::ReportUnhandledException("a routine on '" + who + "'", error);
  } else if (r.stopRequested) {
    DestroyFrame(r);
  }
}

bool EngineImpl::Ready(RoutineRecord& r, RoutinePhase phase) {
  switch (phase) {
    case RoutinePhase::AfterPump:
      return r.wait == RoutineWait::Task && *r.taskDone;
    case RoutinePhase::EndOfFrame:
      return r.wait == RoutineWait::EndOfFrame;
    case RoutinePhase::AfterUpdate:
      break;
  }
  if (r.wait == RoutineWait::Task) return *r.taskDone;
  if (FrameDistance(frameCount, r.waitFrame) <= 0) return false;  // waits begun this frame resume from the next
  switch (r.wait) {
    case RoutineWait::NextFrame:
      return true;
    case RoutineWait::GameTime:
      return time >= r.until;
    case RoutineWait::RealTime:
      return Realtime() >= r.until;
    case RoutineWait::Predicate: {
      // Counted as running, so that a predicate that stops its own routine does not free
      // the predicate while it runs.
      Component* owner = dynamic_cast<Component*>(Lookup(r.owner));
      if (owner != nullptr) ++owner->callDepth_;
      r.running = true;
      bool ready = false;
      try {
        ready = r.predicate();
      } catch (...) {
        r.waitError = std::current_exception();  // rethrown inside the routine
        ready = true;
      }
      r.running = false;
      if (owner != nullptr) --owner->callDepth_;
      if (r.stopRequested) {
        DestroyFrame(r);
        return false;
      }
      return ready;
    }
    default:
      return false;
  }
}

void EngineImpl::ResumeRoutines(RoutinePhase phase) {
  // Routines started during the pass wait for the next one.
  for (std::size_t i = 0, n = routines.size(); i < n; ++i) {
    RoutineRecord* r = routines[i].get();
    if (r->finished || r->running || r->wait == RoutineWait::None) continue;
    if (!Ready(*r, phase) || r->finished) continue;  // a predicate may stop its routine
    Resume(*r);
  }
}

void EngineImpl::StopRoutine(RoutineRecord& r) {
  if (r.finished) return;
  if (r.running) {
    r.stopRequested = true;  // freed when it next suspends
    return;
  }
  DestroyFrame(r);
}

void EngineImpl::StopRoutinesOf(ObjectId owner) {
  // Index loop: freeing a frame runs user destructors, which may start routines.
  for (std::size_t i = 0; i < routines.size(); ++i)
    if (routines[i]->owner == owner) StopRoutine(*routines[i]);
}

void EngineImpl::DestroyFrame(RoutineRecord& r) {
  r.finished = true;
  r.wait = RoutineWait::None;
  r.predicate = nullptr;
  r.taskDone.reset();
  r.leaf = {};
  // Destroying the outermost frame destroys the routines it awaits with it.
  if (Routine::Handle root = std::exchange(r.root, {})) root.destroy();
}

void EngineImpl::SweepRoutines() {
  if (resumeDepth != 0) return;
  std::erase_if(routines, [](const std::unique_ptr<RoutineRecord>& r) { return r->finished; });
}

}  // namespace detail

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  return detail::RequireImpl().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) {
  detail::EngineImpl* m = detail::CurrentImpl();
  if (m == nullptr || !handle) return;
  if (detail::RoutineRecord* r = m->FindRoutine(id(), handle)) m->StopRoutine(*r);
}

void Behaviour::StopAllCoroutines() {
  if (detail::EngineImpl* m = detail::CurrentImpl()) m->StopRoutinesOf(id());
}

bool Behaviour::IsCoroutineRunning(RoutineHandle handle) const {
  detail::EngineImpl* m = detail::CurrentImpl();
  if (m == nullptr || !handle) return false;
  detail::RoutineRecord* r = m->FindRoutine(id(), handle);
  return r != nullptr && !r->finished && !r->stopRequested;
}

}  // namespace engine
