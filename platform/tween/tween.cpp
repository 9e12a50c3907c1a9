/*
 * Moves values toward an end value frame by frame. Play queues a tween with one engine component,
 * whose Update steps the playing ones by the frame time. Advance keeps the tween's clock, Goto
 * turns a time into delay, callbacks and completion, and Render applies the progress. A sequence
 * is itself a tween whose Render calls Goto on its children, so only the outermost tween is
 * queued. Ease, delay and children are fixed once a tween begins, and a finished or killed tween
 * cannot be played again.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace tween {
namespace detail {

// The engine object that advances playing tweens in its Update. One per engine, created on
// the first Play and kept in the persistent scene, so scene loads leave playing tweens alone.
class Runner final : public engine::Behaviour {
 public:
  // Creates a new holder when none exists or the last one was destroyed; Find below only looks, so
  // a mere query does not create the object.
  static Runner& Get() {
    if (Runner* live = instance_.Get()) return *live;
    auto* holder = engine::GameObject::Create("[Tweens]");
    engine::Object::DontDestroyOnLoad(holder);
    Runner* runner = holder->AddComponent<Runner>();
    instance_ = runner;
    return *runner;
  }
  static Runner* Find() { return instance_.Get(); }

  void Add(const TweenPtr& tween) { playing_.push_back(tween); }
  std::size_t Count() const {
    return static_cast<std::size_t>(
        std::count_if(playing_.begin(), playing_.end(), [](const TweenPtr& t) { return t->IsPlaying(); }));
  }

 protected:
  void Update() override {
    const float dt = engine::Time::deltaTime();
    // A snapshot: tweens played by callbacks during this pass start with the next frame.
    std::vector<TweenPtr> current = playing_;
    for (const TweenPtr& t : current) {
      // Checked per tween inside the loop because a callback of an earlier tween in this pass may
      // have killed or paused this one.
      if (t->killed_ || !t->playing_) continue;
      if (t->LinkLost()) {
        t->Kill(false);
        continue;
      }
      t->Advance(dt);
    }
    // Only killed tweens leave the list. A paused one keeps its place and queued_ flag, so
    // resuming it does not add it twice.
    std::erase_if(playing_, [](const TweenPtr& t) {
      if (!t->killed_) return false;
      t->queued_ = false;
      return true;
    });
  }
  void OnDestroy() override {
    for (const TweenPtr& t : playing_) t->queued_ = false;
    playing_.clear();
  }

 private:
  static constinit inline engine::Ref<Runner> instance_{};
  std::vector<TweenPtr> playing_;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Tween

Tween& Tween::SetEase(Ease ease) {
  RequireNotBegun();
  ease_ = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  RequireNotBegun();
  // Negative and NaN delays both fail the comparison and become 0.
  delay_ = seconds > 0.0f ? seconds : 0.0f;
  return *this;
}

Tween& Tween::SetLink(engine::Ref<engine::Object> target) {
  link_ = target;
  // Remembered apart from link_, so that a link set to null means "no link", while a target that
  // dies later counts as lost.
  linked_ = !target.id().IsNull();
  return *this;
}

Tween& Tween::OnStart(Callback callback) {
  onStart_ = std::move(callback);
  return *this;
}
Tween& Tween::OnUpdate(Callback callback) {
  onUpdate_ = std::move(callback);
  return *this;
}
Tween& Tween::OnComplete(Callback callback) {
  onComplete_ = std::move(callback);
  return *this;
}
Tween& Tween::OnKill(Callback callback) {
  onKill_ = std::move(callback);
  return *this;
}

void Tween::RequireNotBegun() const {
  if (begun_) throw std::logic_error("a tween's settings cannot change once it has begun");
}

// Children get their time from their sequence through Goto; playing, pausing or killing one by
// itself would put it at odds with the sequence's position.
void Tween::AssertTopLevel(const char* what) const {
  if (nested_) throw std::logic_error(std::string("a tween inside a sequence cannot be ") + what + " on its own");
}

void Tween::Play() {
  AssertTopLevel("played");
  if (killed_ || playing_) return;
  playing_ = true;
  if (!queued_) {
    queued_ = true;
    detail::Runner::Get().Add(shared_from_this());
  }
}

void Tween::Pause() {
  AssertTopLevel("paused");
  playing_ = false;
}

// With complete set, the tween first jumps to its end, which runs the start, update and completion
// callbacks still due, then the kill callback. Without it the value stays where it is. The runner
// drops the tween at its next Update.
void Tween::Kill(bool complete) {
  AssertTopLevel("killed");
  if (killed_) return;
  if (complete && !completed_) {
    // Keep the tween alive through its own callbacks even if the caller drops it.
    TweenPtr self = shared_from_this();
    Goto(FullDuration(), false);
    if (killed_) return;  // a callback killed it meanwhile
  }
  MarkKilled();
  playing_ = false;
  FireKill();
}

void Tween::FireKill() {
  if (onKill_) {
    // Calls a copy, as Goto does for its callbacks, because the callback may assign a new handler
    // to the tween and so destroy the function being executed.
    Callback callback = onKill_;
    callback();
  }
}

bool Tween::LinkLost() const { return linked_ && link_.Get() == nullptr; }

float Tween::EasedFraction(float t) const {
  const float duration = Duration();
  if (duration <= 0.0f) return 1.0f;
  const float u = t / duration;
  // Evaluate clamps its input, so progress outside 0 to 1 is passed on unchanged to let an
  // overshooting sequence carry its children past their ends. The curves are 0 and 1 at the ends,
  // so there is no jump.
  if (u < 0.0f || u > 1.0f) return u;
  return Evaluate(ease_, u);
}

void Tween::Goto(float local, bool overshoot) {
  if (killed_) return;
  if (!begun_) {
    // Waits out the delay. An overshooting child without a delay may begin at a negative time: a
    // sequence position of -0.1 reaches a child starting at 0 as local -0.1 and must still be
    // drawn.
    if (local < delay_ && !(overshoot && delay_ == 0.0f)) return;
    begun_ = true;
    Begin();
    if (onStart_) {
      Callback callback = onStart_;
      callback();
      if (killed_) return;
    }
  }
  float t = local - delay_;
  if (!overshoot) t = std::clamp(t, 0.0f, Duration());
  Render(t);
  if (onUpdate_) {
    Callback callback = onUpdate_;
    callback();
    if (killed_) return;
  }
  if (!completed_ && local >= FullDuration()) {
    // Set before the callback, so a Kill(true) made inside it does not run to the end again. It
    // also keeps completion to one call when a sequence's ease moves back and passes the end
    // twice.
    completed_ = true;
    if (onComplete_) {
      Callback callback = onComplete_;
      callback();
    }
  }
}

bool Tween::Advance(float seconds) {
  // Frame steps add up with rounding error; within this of a boundary counts as on it, so
  // that ten steps of 0.1 s end a one-second tween in the tenth frame.
  constexpr float kSnap = 1e-5f;
  TweenPtr self = shared_from_this();
  elapsed_ += seconds;
  if (elapsed_ + kSnap < delay_) return true;
  if (elapsed_ < delay_) elapsed_ = delay_;
  // Lifts a clock just short of the end onto it, since Goto completes only at local >=
  // FullDuration(). A long frame is cut back below: a 5 s step on a 1 s tween still lands on 1.
  if (elapsed_ + kSnap >= FullDuration()) elapsed_ = std::max(elapsed_, FullDuration());
  Goto(std::min(elapsed_, FullDuration()), false);
  if (killed_) return false;
  if (completed_) {
    MarkKilled();
    playing_ = false;
    FireKill();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Sequence

std::shared_ptr<Sequence> Sequence::Create() { return std::shared_ptr<Sequence>(new Sequence()); }

// Accepts only a fresh tween that no sequence holds. The child's length is read here, and the
// sequence's end moves out if the child ends later.
void Sequence::Add(float start, const TweenPtr& tween) {
  RequireNotBegun();
  if (tween == nullptr) throw std::logic_error("a sequence cannot hold an empty tween");
  if (tween.get() == this) throw std::logic_error("a sequence cannot hold itself");
  if (tween->nested_) throw std::logic_error("the tween already belongs to a sequence");
  if (tween->queued_ || tween->playing_ || tween->begun_ || tween->killed_)
    throw std::logic_error("a tween that was played or ended cannot join a sequence");
  tween->nested_ = true;
  children_.push_back(Child{start, tween});
  duration_ = std::max(duration_, start + tween->FullDuration());
}

Sequence& Sequence::Append(const TweenPtr& tween) {
  // Saved before Add moves duration_. With duration_ at 1, appending a 1 s tween starts it at 1
  // and gives 2; joining a 3 s tween also starts at 1 and gives 4; the next append starts at 4.
  const float start = duration_;
  Add(start, tween);
  lastAppendStart_ = start;
  return *this;
}

Sequence& Sequence::Join(const TweenPtr& tween) {
  Add(lastAppendStart_, tween);
  return *this;
}

Sequence& Sequence::Insert(float atPosition, const TweenPtr& tween) {
  Add(atPosition > 0.0f ? atPosition : 0.0f, tween);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  RequireNotBegun();
  if (seconds > 0.0f) duration_ += seconds;
  // A Join after an interval starts at the interval's end, not with the tween appended before it.
  lastAppendStart_ = duration_;
  return *this;
}

// Places each child at the sequence's eased position, in the order they were added rather than by
// start time, so of two children writing the same value the later added one wins.
void Sequence::Render(float t) {
  constexpr float kTouch = 1e-6f;
  const float position = EasedFraction(t) * duration_;
  // Copy: a child's callback may kill this sequence (which leaves the children in place).
  std::vector<Child> children = children_;
  for (const Child& child : children) {
    if (killed_) return;
    Tween& tween = *child.tween;
    const float length = tween.FullDuration();
    // Only children touching the end that was passed overshoot. With duration_ 2 and position 2.2,
    // a child from 1 to 2 gets local 1.2 unclamped, while one from 0 to 1 is held at 1.
    const bool overshoot = (position > duration_ && child.start + length >= duration_ - kTouch) ||
                           (position < 0.0f && child.start <= kTouch);
    float local = position - child.start;
    if (!overshoot) {
      // Must come before the clamp, which would turn a negative time into 0 and begin a child
      // without delay too early. A child that has begun is clamped to 0 instead, so moving back
      // returns it to its start.
      if (!tween.begun_ && local < 0.0f) continue;
      local = std::clamp(local, 0.0f, length);
    }
    tween.Goto(local, overshoot);
  }
}

void Sequence::MarkKilled() {
  Tween::MarkKilled();
  // Marks the children as ended too, without calling FireKill on them.
  for (const Child& child : children_) child.tween->MarkKilled();
}

// ---------------------------------------------------------------------------------------
// Factories

std::shared_ptr<Tweener<float>> To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                                   float duration) {
  return std::make_shared<Tweener<float>>(std::move(getter), std::move(setter), endValue, duration);
}

std::shared_ptr<Tweener<engine::Vector3>> To(std::function<engine::Vector3()> getter,
                                             std::function<void(engine::Vector3)> setter, engine::Vector3 endValue,
                                             float duration) {
  return std::make_shared<Tweener<engine::Vector3>>(std::move(getter), std::move(setter), endValue, duration);
}

namespace {

// A float tweener on one axis of the transform's local position.
std::shared_ptr<Tweener<float>> MoveLocalAxis(engine::Transform& target, float engine::Vector3::*axis, float endValue,
                                              float duration) {
  engine::Ref<engine::Transform> ref(&target);
  auto t = To(
      [ref, axis]() -> float {
        engine::Transform* tr = ref.Get();
        return tr != nullptr ? tr->localPosition().*axis : 0.0f;
      },
      [ref, axis](float value) {
        if (engine::Transform* tr = ref.Get()) {
          // Reads the whole position and changes one axis, so tweens on different axes of one
          // transform can run together. The null checks matter inside a sequence, which does not
          // test its children's links.
          engine::Vector3 p = tr->localPosition();
          p.*axis = value;
          tr->SetLocalPosition(p);
        }
      },
      endValue, duration);
  t->SetLink(engine::Ref<engine::Object>(ref.Get()));
  return t;
}

}  // namespace

std::shared_ptr<Tweener<float>> MoveLocalX(engine::Transform& target, float endValue, float duration) {
  return MoveLocalAxis(target, &engine::Vector3::x, endValue, duration);
}
std::shared_ptr<Tweener<float>> MoveLocalY(engine::Transform& target, float endValue, float duration) {
  return MoveLocalAxis(target, &engine::Vector3::y, endValue, duration);
}
std::shared_ptr<Tweener<float>> MoveLocalZ(engine::Transform& target, float endValue, float duration) {
  return MoveLocalAxis(target, &engine::Vector3::z, endValue, duration);
}

// Writes all three scale components at each step, so two of these on one transform overwrite each
// other.
std::shared_ptr<Tweener<engine::Vector3>> ScaleTo(engine::Transform& target, engine::Vector3 endValue, float duration) {
  engine::Ref<engine::Transform> ref(&target);
  auto t = To(
      [ref]() -> engine::Vector3 {
        engine::Transform* tr = ref.Get();
        return tr != nullptr ? tr->localScale() : engine::Vector3::zero();
      },
      [ref](engine::Vector3 value) {
        if (engine::Transform* tr = ref.Get()) tr->SetLocalScale(value);
      },
      endValue, duration);
  t->SetLink(engine::Ref<engine::Object>(ref.Get()));
  return t;
}

std::size_t PlayingCount() {
  detail::Runner* runner = detail::Runner::Find();
  return runner != nullptr ? runner->Count() : 0;
}

}  // namespace tween
