/*
 * Runs a graph of states: builds one set of action objects up front, then moves between states as
 * events arrive. Events pass through SendEvent and Queue into pending_, and Process takes them
 * out, exits the active state and enters the next. busy_ marks that an action call or that loop is
 * on the stack; while it is set, new events only wait, so a transition does not cut into a running
 * action. Start has to build before it enters, since the other steps index the built actions by
 * state.
 */
#include "platform/fsm/state_machine.h"

#include <exception>
#include <utility>

#include "base/text.h"
#include "base/unhandled_exception.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/time.h"
#include "platform/fsm/action.h"

namespace fsm {

StateMachine::StateMachine(const StateMachine& other)
    : Cloneable(other), graph(other.graph), machineName(other.machineName) {}

StateMachine::~StateMachine() = default;

std::string StateMachine::Name() const {
  if (!machineName.empty()) return machineName;
  return gameObject() != nullptr ? gameObject()->name() : std::string();
}

StateMachine* StateMachine::Find(std::string_view name) {
  for (StateMachine* machine : engine::Object::FindObjectsOfType<StateMachine>())
    if (machine->Name() == name) return machine;
  return nullptr;
}

const std::string& StateMachine::ActiveStateName() const {
  static const std::string none;
  return active_ >= 0 && graph != nullptr ? graph->states()[static_cast<std::size_t>(active_)].name : none;
}

std::string StateMachine::Where() const {
  std::string where = "StateMachine '" + Name() + "'";
  if (graph != nullptr) where += " (" + graph->source() + ")";
  if (active_ >= 0) where += ": state \"" + ActiveStateName() + "\"";
  return where;
}

std::shared_ptr<Variable> StateMachine::FindVariable(std::string_view name) const {
  for (const auto& v : locals_)
    if (v->name() == name) return v;
  return nullptr;
}

// The pointers are borrowed; the machine keeps ownership. The size check covers a machine not yet
// built, or whose build failed, where built_ is empty although the graph knows the state.
std::vector<Action*> StateMachine::ActionsOf(std::string_view stateName) const {
  std::vector<Action*> out;
  if (graph == nullptr) return out;
  const int state = graph->FindState(stateName);
  if (state < 0 || static_cast<std::size_t>(state) >= built_.size()) return out;
  for (const auto& a : built_[static_cast<std::size_t>(state)].actions) out.push_back(a.get());
  return out;
}

// Runs one action callback with busy_ set and then puts back the former value, so a call made from
// Process leaves the loop's own mark standing. A throwing action is marked finished: it gets no
// more OnUpdate and does not hold back FINISHED.
template <class F>
void StateMachine::Call(Action& action, const char* step, F&& f) {
  const bool wasBusy = busy_;
  busy_ = true;
  try {
    f();
  } catch (...) {
    action.finished_ = true;
    engine::Debug::LogError(Where() + ": action " + action.ClassName() + " failed in " + step + ": " +
                                base::DescribeException(std::current_exception()),
                            this);
  }
  busy_ = wasBusy;
}

//-----------------------------------------------------------------------------
// Lifecycle
//-----------------------------------------------------------------------------

void StateMachine::Start() {
  if (graph == nullptr) {
    failed_ = true;
    engine::Debug::LogError(Where() + ": no graph to run", this);
    return;
  }
  Build();
  if (failed_) return;
  Enter(graph->startState());
  Process();
}

void StateMachine::Build() {
  for (const Variable& v : graph->variables()) locals_.push_back(std::make_shared<Variable>(v));
  built_.resize(graph->states().size());
  for (std::size_t s = 0; s < graph->states().size(); ++s) {
    for (const Graph::ActionSpec& spec : graph->states()[s].actions) {
      std::string error;
      std::shared_ptr<Action> action = graph->BuildAction(spec, locals_, error);
      // One action that cannot be built discards all states built so far and leaves active_ at -1,
      // so Update and Queue do nothing from then on.
      if (action == nullptr) {
        failed_ = true;
        engine::Debug::LogError(Where() + ": state \"" + graph->states()[s].name + "\": " + error, this);
        built_.clear();
        return;
      }
      action->machine_ = this;
      action->state_ = static_cast<int>(s);
      built_[s].actions.push_back(std::move(action));
    }
  }
}

void StateMachine::Update() {
  if (active_ < 0) return;
  const int state = active_;
  // Actions entered later in this frame's transitions have had their OnEnter already.
  for (std::size_t i = 0; i < static_cast<std::size_t>(entered_) && active_ == state; ++i) {
    Action& action = *built_[static_cast<std::size_t>(state)].actions[i];
    if (action.finished_) continue;
    Call(action, "OnUpdate", [&] { action.OnUpdate(); });
    // busy_ held the event back during OnUpdate; the remaining actions are skipped because Process
    // is about to leave the state.
    if (HasPendingTransition()) break;
  }
  Process();
}

void StateMachine::OnDestroy() {
  ExitActive();
  pending_.clear();
}

//-----------------------------------------------------------------------------
// Events and transitions
//-----------------------------------------------------------------------------

void StateMachine::SendEvent(std::string_view eventName) {
  if (graph == nullptr || failed_) return;
  const int event = graph->FindEvent(eventName);
  if (event < 0) {
    engine::Debug::LogWarning(Where() + ": the graph has no event \"" + std::string(eventName) + "\"", this);
    return;
  }
  Queue(event);
}

void StateMachine::Queue(int event) {
  if (active_ < 0 || !isActiveAndEnabled()) return;
  pending_.push_back(event);
  if (!busy_) Process();
}

// An event that leads nowhere from the active state does not count, since Process will drop it
// when its turn comes.
bool StateMachine::HasPendingTransition() const {
  for (int event : pending_)
    if (graph->TransitionFor(active_, event) >= 0) return true;
  return false;
}

bool StateMachine::AllFinished() const {
  const auto& actions = built_[static_cast<std::size_t>(active_)].actions;
  // When an event cut the entering short, unentered actions remain and this visit cannot finish. A
  // state without actions passes both checks and finishes as soon as it is entered.
  if (static_cast<std::size_t>(entered_) < actions.size()) return false;
  for (const auto& a : actions)
    if (!a->finished_) return false;
  return true;
}

// With busy_ clear the action finished outside a machine call, so FINISHED can go out now instead
// of at the next Update.
void StateMachine::OnActionFinished() {
  if (!busy_) Process();
}

void StateMachine::Process() {
  if (busy_ || active_ < 0) return;
  const int frame = engine::Time::frameCount();
  if (frame != transitionsFrame_) {
    transitionsFrame_ = frame;
    transitions_ = 0;
    halted_ = false;
  }
  if (halted_) return;  // taken up again in the next frame's Update
  busy_ = true;
  for (;;) {
    if (pending_.empty()) {
      if (finishedSent_ || !AllFinished()) break;
      finishedSent_ = true;
      pending_.push_back(0);  // FINISHED
    }
    const int event = pending_.front();
    pending_.pop_front();
    const int target = graph->TransitionFor(active_, event);
    // Each event is matched against the state active when it is taken out: with A and B queued, A
    // may lead to a state where B has no transition, and B is dropped.
    if (target < 0) continue;
    // The first 1000 transitions of a frame pass; the 1001st goes back to the front of the queue
    // and is followed in a later frame, when the count starts again.
    if (++transitions_ > kMaxTransitionsPerFrame) {
      halted_ = true;
      pending_.push_front(event);  // kept for the next frame
      engine::Debug::LogError(Where() + ": more than " + base::ToText(kMaxTransitionsPerFrame) +
                                  " transitions in one frame; the machine waits for the next frame",
                              this);
      break;
    }
    ExitActive();
    Enter(target);
  }
  busy_ = false;
}

void StateMachine::ExitActive() {
  if (active_ < 0) return;
  auto& actions = built_[static_cast<std::size_t>(active_)].actions;
  for (std::size_t i = 0; i < static_cast<std::size_t>(entered_); ++i) {
    Action& action = *actions[i];
    action.entered_ = false;
    Call(action, "OnExit", [&] { action.OnExit(); });
  }
  entered_ = 0;
}

void StateMachine::Enter(int state) {
  active_ = state;
  entered_ = 0;
  finishedSent_ = false;
  StateEntered.Raise(ActiveStateName());
  auto& actions = built_[static_cast<std::size_t>(state)].actions;
  // Actions are reused on each visit, so marks left from an earlier visit are cleared before the
  // first OnEnter.
  for (auto& a : actions) a->finished_ = false;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    Action& action = *actions[i];
    action.entered_ = true;
    // Counted before the call, so an action whose OnEnter throws still gets its OnExit.
    ++entered_;
    Call(action, "OnEnter", [&] { action.OnEnter(); });
    if (HasPendingTransition()) break;
  }
}

}  // namespace fsm
