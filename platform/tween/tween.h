// The tweening package: values animated over scaled game time by the frame loop.
//
//   auto fade = tween::To([&] { return group->alpha(); }, [&](float a) { group->SetAlpha(a); }, 0.0f, 0.2f);
//   auto slide = tween::MoveLocalX(*panel->transform(), 0.0f, 0.2f);
//   auto group = tween::Sequence::Create();
//   group->Join(fade).Join(slide);                   // a parallel group
//   auto show = tween::Sequence::Create();
//   show->SetEase(tween::Ease::OutBack).SetDelay(1.5f).Append(group);
//   show->OnComplete([] { ... });
//   show->Play();
//
// Kinds of tween:
//  - Tweener<T> (float or engine::Vector3): moves a value from where it is when the tweener
//    begins (read through its getter) to an end value, writing it through its setter.
//  - Sequence: a timeline of other tweens. Append places a tween after everything so far,
//    Join runs it together with the tween appended last, Insert places it at a time. A tween
//    placed in a sequence belongs to it and is driven by it; it cannot be played or killed
//    on its own, nor placed twice.
//
// Timing: a tween does nothing until Play(). From the next frame on, the package advances
// every playing tween by Time::deltaTime (scaled game time; a time scale of 0 freezes them)
// in the Update step of a runner object that it keeps in the persistent scene. A tween first
// waits out its delay; then it begins (a tweener reads its start value now, not when it was
// made; OnStart runs), and reaches its end after Duration() seconds, when OnComplete runs
// and the tween is killed. A tween played while the runner is advancing (say, from another
// tween's OnComplete) starts advancing in the next frame.
//
// Eases: every tween has an ease (Linear by default) that shapes its own progress; a
// sequence's ease shapes its whole timeline, on top of the eases of the tweens in it. Where
// a sequence's ease overshoots its ends (Back, Elastic), the overshoot carries on into the
// tweens that touch that end, so a sequence of one parallel group overshoots like a single
// tweener with that ease would; other tweens stay clamped to their ends.
//
// Kill(false) stops a tween where it is, without completing it (OnComplete does not run);
// Kill(true) and Complete() jump to the end first and run OnComplete. OnKill runs whenever a
// top-level tween ends, completed or not. SetLink ties a tween to an engine object: once the
// object is destroyed the tween is killed without completing, before it would next write.
// The transform helpers link their tween to the transform and skip writing to a dead one.
//
// Ownership: callers hold tweens by shared pointer; the runner holds playing tweens until
// they end. Callbacks may create, play and kill tweens, the running one included. Main
// thread only, with a live engine.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "platform/engine/vector3.h"
#include "platform/tween/ease.h"

namespace engine {
class Transform;
}

namespace tween {

class Sequence;
class Tween;
using TweenPtr = std::shared_ptr<Tween>;

namespace detail {
class Runner;
}

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;

  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Settings: before the tween begins (refused with std::logic_error afterwards, except
  // the callbacks, which may be replaced or cleared at any time with an empty function).
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);  // negative counts as 0
  Tween& SetLink(engine::Ref<engine::Object> target);
  Tween& OnStart(Callback callback);
  Tween& OnUpdate(Callback callback);
  Tween& OnComplete(Callback callback);
  Tween& OnKill(Callback callback);

  // Control of a top-level tween; refused (std::logic_error) for a tween in a sequence.
  // Play on a paused tween resumes it; on an ended one it is ignored.
  void Play();
  void Pause();
  void Kill(bool complete = false);
  void Complete() { Kill(true); }

  Ease ease() const { return ease_; }
  float delay() const { return delay_; }
  // Seconds from the end of the delay to the end.
  virtual float Duration() const = 0;
  // Delay plus duration.
  float FullDuration() const { return delay_ + Duration(); }
  // Seconds this top-level tween has been advanced since Play, delay included.
  float Elapsed() const { return elapsed_; }

  bool IsActive() const { return !killed_; }  // not ended
  bool IsPlaying() const { return playing_ && !killed_; }
  bool IsComplete() const { return completed_; }
  bool HasBegun() const { return begun_; }
  bool IsNested() const { return nested_; }

 protected:
  Tween() = default;

  // Reads start values; called once, when the tween begins.
  virtual void Begin() {}
  // Shows the tween at `t` seconds after its delay. `t` lies in [0, Duration()] except
  // when a sequence's ease overshoots (see above).
  virtual void Render(float t) = 0;
  // Marks the tween and everything in it as ended.
  virtual void MarkKilled() { killed_ = true; }
  // The tween's own eased progress at t (t / Duration(), eased inside [0, 1] and carried on
  // linearly outside it).
  float EasedFraction(float t) const;

  void RequireNotBegun() const;
  void AssertTopLevel(const char* what) const;

 private:
  friend class Sequence;
  friend class detail::Runner;

  // Drives the tween to `local` seconds since its start, delay included (a sequence calls
  // this for the tweens in it). `overshoot`: the position may lie outside the tween.
  void Goto(float local, bool overshoot);
  // One frame of a top-level tween; returns whether it is still playing afterwards.
  bool Advance(float seconds);
  bool LinkLost() const;
  void FireKill();

  Ease ease_ = Ease::Linear;
  float delay_ = 0.0f;
  engine::Ref<engine::Object> link_;
  bool linked_ = false;
  Callback onStart_, onUpdate_, onComplete_, onKill_;

  float elapsed_ = 0.0f;
  bool nested_ = false;
  bool playing_ = false;
  bool queued_ = false;  // held by the runner
  bool begun_ = false;
  bool completed_ = false;
  bool killed_ = false;
};

// Moves a value of type T (float or engine::Vector3) to an end value.
template <class T>
class Tweener final : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  Tweener(Getter getter, Setter setter, T endValue, float duration)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(endValue), duration_(duration > 0.0f ? duration : 0.0f) {}

  float Duration() const override { return duration_; }
  T startValue() const { return start_; }
  T endValue() const { return end_; }

 protected:
  void Begin() override {
    if (getter_) start_ = getter_();
  }
  void Render(float t) override {
    if (setter_) setter_(start_ + (end_ - start_) * EasedFraction(t));
  }

 private:
  Getter getter_;
  Setter setter_;
  T start_{};
  T end_;
  float duration_;
};

// A timeline of tweens.
class Sequence final : public Tween {
 public:
  static std::shared_ptr<Sequence> Create();

  // Each refuses (std::logic_error) a null tween, one already in a sequence or played, this
  // sequence itself, and any change once this sequence has begun.
  Sequence& Append(const TweenPtr& tween);
  Sequence& Join(const TweenPtr& tween);
  Sequence& Insert(float atPosition, const TweenPtr& tween);
  Sequence& AppendInterval(float seconds);

  float Duration() const override { return duration_; }
  std::size_t size() const { return children_.size(); }

 protected:
  void Begin() override {}
  void Render(float t) override;
  void MarkKilled() override;

 private:
  Sequence() = default;
  struct Child {
    float start = 0.0f;
    TweenPtr tween;
  };
  void Add(float start, const TweenPtr& tween);

  std::vector<Child> children_;
  float duration_ = 0.0f;
  float lastAppendStart_ = 0.0f;
};

// A float or vector tween through a getter/setter pair.
std::shared_ptr<Tweener<float>> To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                                   float duration);
std::shared_ptr<Tweener<engine::Vector3>> To(std::function<engine::Vector3()> getter,
                                             std::function<void(engine::Vector3)> setter, engine::Vector3 endValue,
                                             float duration);

// Local-position moves on one axis, and local-scale tweens, linked to the transform.
std::shared_ptr<Tweener<float>> MoveLocalX(engine::Transform& target, float endValue, float duration);
std::shared_ptr<Tweener<float>> MoveLocalY(engine::Transform& target, float endValue, float duration);
std::shared_ptr<Tweener<float>> MoveLocalZ(engine::Transform& target, float endValue, float duration);
std::shared_ptr<Tweener<engine::Vector3>> ScaleTo(engine::Transform& target, engine::Vector3 endValue, float duration);

// Tweens playing in the frame loop right now (for diagnostics and tests).
std::size_t PlayingCount();

}  // namespace tween
