// Reading and checking graphs, and building their actions.
//
// Index:
//   [SECTION] setting kinds
//   [SECTION] reader
//   [SECTION] building actions
//   [SECTION] loading
#include "platform/fsm/graph.h"

#include <algorithm>
#include <limits>
#include <typeindex>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/engine/assets/assets.h"
#include "platform/engine/debug.h"
#include "platform/engine/resources.h"
#include "platform/fsm/action.h"
#include "platform/fsm/settings.h"

namespace fsm {

using json = nlohmann::json;

namespace {

//-----------------------------------------------------------------------------
// [SECTION] setting kinds
//-----------------------------------------------------------------------------

// How the loader writes one kind of setting without knowing its C++ type.
struct SettingKind {
  std::type_index type;
  // Decides which of the pointers below are set: Typed and Any have setLiteral and bind, Event has
  // only setEvent. BuildAction calls them without a null check and relies on ReadField to pair
  // each kind with a form it supports.
  enum class Of { Typed, Any, Event } of;
  VariableType valueType;  // Typed: the setting's type
  void (*setLiteral)(void* member, const TypedValue& value);
  void (*bind)(void* member, std::shared_ptr<Variable> variable);
  void (*setEvent)(void* member, const std::string& name);
};

// Builds the table row for Setting<T>. The lambdas capture nothing, so they convert to plain
// function pointers; `m` must point at a Setting<T>, which holds because the row is looked up by
// the field's exact type.
template <class T>
SettingKind TypedKind() {
  return {typeid(Setting<T>), SettingKind::Of::Typed, Setting<T>::kType,
          [](void* m, const TypedValue& v) {
            auto& s = *static_cast<Setting<T>*>(m);
            // The getter has to match the type stored in the value. ReadField makes the literal
            // with LiteralOf(valueType), and valueType is this same T's kType, so the two agree.
            if constexpr (std::is_same_v<T, bool>)
              s = v.GetBool();
            else if constexpr (std::is_same_v<T, int>)
              s = v.GetInt();
            else if constexpr (std::is_same_v<T, float>)
              s = v.GetFloat();
            else
              s = v.GetString();
          },
          [](void* m, std::shared_ptr<Variable> v) { static_cast<Setting<T>*>(m)->Bind(std::move(v)); }, nullptr};
}

// Returns the row for exactly `type`, or null when the field is no setting; ReadField then tries
// it as a plain scalar or an asset. The table is static, so the pointer stays valid after the
// call.
const SettingKind* FindSettingKind(std::type_index type) {
  static const SettingKind kinds[] = {
      TypedKind<bool>(),
      TypedKind<int>(),
      TypedKind<float>(),
      TypedKind<std::string>(),
      {typeid(AnySetting), SettingKind::Of::Any, VariableType::None,
       [](void* m, const TypedValue& v) { *static_cast<AnySetting*>(m) = AnySetting(v); },
       [](void* m, std::shared_ptr<Variable> v) { static_cast<AnySetting*>(m)->Bind(std::move(v)); }, nullptr},
      {typeid(EventSetting), SettingKind::Of::Event, VariableType::None, nullptr, nullptr,
       [](void* m, const std::string& name) { *static_cast<EventSetting*>(m) = EventSetting(name); }},
  };
  for (const SettingKind& k : kinds)
    if (k.type == type) return &k;
  return nullptr;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A literal of `type` from JSON; nullopt when it does not fit.
std::optional<TypedValue> LiteralOf(VariableType type, const json& value) {
  // Types are matched strictly: 1 is no Bool, "3" is no Int, and 3.0 is no Int because JSON holds
  // it as a floating-point number. The one widening is towards Float, which takes 1 as well as
  // 1.0.
  switch (type) {
    case VariableType::Bool:
      if (value.is_boolean()) return TypedValue(value.get<bool>());
      break;
    case VariableType::Int:
      if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned and negative ones as signed, so each
        // is range-checked in its own type before the cast to int. With a 32-bit int, 3000000000
        // exceeds 2147483647 and is refused, while -5 takes the signed branch and passes.
        if (value.is_number_unsigned()) {
          const auto u = value.get<std::uint64_t>();
          if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return TypedValue(static_cast<int>(u));
        } else {
          const auto i = value.get<std::int64_t>();
          if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return TypedValue(static_cast<int>(i));
        }
      }
      break;
    case VariableType::Float:
      if (value.is_number()) return TypedValue(value.get<float>());
      break;
    case VariableType::String:
      if (value.is_string()) return TypedValue(value.get<std::string>());
      break;
    case VariableType::None: break;
  }
  return std::nullopt;
}

// A plain scalar field's value from JSON; nullopt for arrays and objects.
std::optional<base::Value> ScalarOf(const json& value) {
  // Null gives a default-constructed Value instead of nullopt. Nothing here knows the field's
  // type; whether the value fits is settled later by the scalar's set() in BuildAction.
  if (value.is_null()) return base::Value();
  if (value.is_boolean()) return base::Value(value.get<bool>());
  // Must come before the is_number_integer test, which is also true for unsigned numbers; the
  // other way round, values above the int64 maximum would be read through the signed type.
  if (value.is_number_unsigned()) return base::Value(value.get<std::uint64_t>());
  if (value.is_number_integer()) return base::Value(value.get<std::int64_t>());
  if (value.is_number_float()) return base::Value(value.get<double>());
  if (value.is_string()) return base::Value(value.get<std::string>());
  return std::nullopt;
}

// Keeps error lines short: a dump of 40 bytes stays whole, one of 41 becomes its first 37 bytes
// plus "...", 40 again.
std::string Excerpt(const json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] reader
//-----------------------------------------------------------------------------

// Reads one document; the first mistake ends the reading with `error` set.
class Graph::Reader {
 public:
  // Keeps references only, so the graph and the document must outlive the reader; FromJson holds
  // both for the whole call.
  Reader(Graph& graph, const json& document) : g_(graph), doc_(document) {}

  // Fills the graph's tables in order of dependence: events and variables, then state names, then
  // actions and transitions, which look names up in those tables. On false the graph may be half
  // filled and must be dropped, as FromJson does.
  bool Read() {
    // The object test comes first because value() throws on anything but an object. A missing
    // "type" yields null, which differs from the text and so fails too.
    if (!doc_.is_object() || doc_.value("type", json()) != "StateMachineGraph")
      return Fail("not a state-machine graph (\"type\": \"StateMachineGraph\")");
    const json& states = Member(doc_, "states");
    if (!states.is_array() || states.empty()) return Fail("a graph needs a non-empty \"states\" list");
    // Goes in before the document's own events, so that "FINISHED" has index 0 in every graph.
    g_.events_.emplace_back(kFinishedEvent);
    if (!ReadEvents() || !ReadVariables(Member(doc_, "variables"), false) ||
        !ReadVariables(Member(doc_, "globalVariables"), true))
      return false;
    // Names first, so transitions may lead to states further down.
    for (const json& state : states) {
      if (!state.is_object() || !Member(state, "name").is_string()) return Fail("every state needs a \"name\"");
      const std::string name = state["name"].get<std::string>();
      if (g_.FindState(name) >= 0) return Fail("state " + Quoted(name) + ": declared twice");
      // Pushed in document order with nothing skipped, so states_[i] belongs to states[i]; the
      // second loop depends on that match.
      g_.states_.push_back(State{name, {}, {}});
    }
    // The state list no longer grows here, so references to its elements stay valid while they are
    // filled. Setting state_ makes Fail() name the state being read.
    for (std::size_t i = 0; i < states.size(); ++i) {
      state_ = g_.states_[i].name;
      if (!ReadActions(states[i], g_.states_[i]) ||
          !ReadTransitions(Member(states[i], "transitions"), g_.states_[i].transitions))
        return false;
    }
    // Errors from here on concern the whole graph; without the clear they would be blamed on the
    // last state read.
    state_.clear();
    if (!ReadTransitions(Member(doc_, "globalTransitions"), g_.globalTransitions_)) return false;
    const json& start = Member(doc_, "startState");
    if (start.is_null()) {
      // Without a "startState" the machine starts in the first listed state, which exists because
      // an empty list was refused above.
      g_.startState_ = 0;
    } else {
      if (!start.is_string()) return Fail("\"startState\" names a state");
      g_.startState_ = g_.FindState(start.get<std::string>());
      if (g_.startState_ < 0) return Fail("unknown start state " + Quoted(start.get<std::string>()));
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Returns a shared null for a missing key or a non-object, so callers treat "left out" and an
  // explicit null alike, and a stray element such as 5 in a list fails their type check instead of
  // throwing. The result is a reference into the document, not a copy.
  static const json& Member(const json& object, const char* key) {
    static const json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
  }

  // Returns false so that callers can write `return Fail(...)`. It overwrites error_, so the first
  // mistake survives only because every caller stops at once.
  bool Fail(const std::string& message) {
    error_ = state_.empty() ? message : "state " + Quoted(state_) + ": " + message;
    return false;
  }

  bool ReadEvents() {
    const json& events = Member(doc_, "events");
    if (events.is_null()) return true;
    if (!events.is_array()) return Fail("\"events\" is a list of event names");
    for (const json& e : events) {
      // An empty name is refused because an EventSetting takes the empty text to mean "no event".
      if (!e.is_string() || e.get<std::string>().empty()) return Fail("event names are non-empty texts");
      // Repeated names, and "FINISHED" listed again, are folded into the existing entry without an
      // error, which keeps one index per name.
      if (g_.FindEvent(e.get<std::string>()) < 0) g_.events_.push_back(e.get<std::string>());
    }
    return true;
  }

  // Reads both lists. Locals are stored in this graph only; globals are also declared in
  // GlobalVariables, where another graph may already have claimed the name.
  bool ReadVariables(const json& list, bool global) {
    if (list.is_null()) return true;
    const char* what = global ? "global variable" : "variable";
    if (!list.is_array()) return Fail(std::string(what) + "s are a list of {\"name\", \"type\", \"value\"}");
    for (const json& v : list) {
      if (!Member(v, "name").is_string() || !Member(v, "type").is_string())
        return Fail(std::string("every ") + what + " needs a \"name\" and a \"type\"");
      const std::string name = v["name"].get<std::string>();
      const std::optional<VariableType> type = ParseVariableType(v["type"].get<std::string>());
      if (!type || *type == VariableType::None)
        return Fail(std::string(what) + " " + Quoted(name) + ": unknown type " + Quoted(v["type"].get<std::string>()));
      // The type's default stands when "value" is missing or null, so {"name": "fights", "type":
      // "Int"} is a complete declaration.
      TypedValue start = TypedValue::DefaultOf(*type);
      if (const json& value = Member(v, "value"); !value.is_null()) {
        std::optional<TypedValue> literal = LiteralOf(*type, value);
        if (!literal)
          return Fail(std::string(what) + " " + Quoted(name) + ": " + Excerpt(value) + " is not a " +
                      std::string(VariableTypeName(*type)));
        start = std::move(*literal);
      }
      if (global) {
        // Null is taken to mean that the name is already held with another type, so the message
        // looks up the existing variable to report it. `start` is moved from only after this call
        // has used it.
        std::shared_ptr<Variable> declared = GlobalVariables::Declare(name, start);
        if (declared == nullptr)
          return Fail("global variable " + Quoted(name) + " is a " +
                      std::string(VariableTypeName(GlobalVariables::Find(name)->type())) + " elsewhere, not a " +
                      std::string(VariableTypeName(*type)));
        // The graph keeps its own name and start value because BuildAction needs both to declare
        // the global again.
        g_.globalVariables_.emplace_back(name, std::move(start));
      } else {
        // Names must be unique because FindVariable stops at the first match, and its index also
        // selects the machine's copy in BuildAction.
        if (g_.FindVariable(name) >= 0) return Fail(std::string(what) + " " + Quoted(name) + ": declared twice");
        g_.variables_.emplace_back(name, std::move(start));
      }
    }
    return true;
  }

  bool ReadActions(const json& state, State& out) {
    const json& actions = Member(state, "actions");
    if (actions.is_null()) return true;
    if (!actions.is_array()) return Fail("\"actions\" is a list of {\"type\", \"fields\"}");
    const base::TypeRegistry& registry = base::TypeRegistry::Instance();
    // Looked up once for the whole list. It is null until RegisterFsmTypes has registered Action,
    // and then every action is refused below.
    const base::ClassInfo* actionClass = registry.FindClass<Action>();
    for (const json& a : actions) {
      if (!Member(a, "type").is_string()) return Fail("every action needs a \"type\"");
      const std::string typeName = a["type"].get<std::string>();
      const base::ClassInfo* classInfo = registry.FindClassIncludingFormerNames(typeName);
      if (classInfo == nullptr) return Fail("unknown action " + Quoted(typeName));
      if (actionClass == nullptr || !classInfo->IsAssignableTo(*actionClass)) return Fail(Quoted(typeName) + " is not an action");
      if (!classInfo->CanCreate()) return Fail("action " + Quoted(typeName) + " cannot be created");
      ActionSpec spec{classInfo, {}};
      const json& fields = Member(a, "fields");
      // "fields" may be left out; the action then keeps the values its Reset() gives it.
      if (!fields.is_null() && !fields.is_object()) return Fail("the \"fields\" of " + typeName + " are an object");
      // A json object iterates its keys in sorted order, so fields are checked, and later applied
      // by BuildAction, alphabetically and not in the order written in the file.
      if (fields.is_object())
        for (const auto& [name, value] : fields.items())
          if (!ReadField(*classInfo, name, value, spec)) return false;
      out.actions.push_back(std::move(spec));
    }
    return true;
  }

  // Checks one field and appends it to `spec` in the form BuildAction will apply. Setting types
  // are tried first, then scalars, then shared assets with a loader; any other type is refused.
  // Nothing is appended on failure.
  bool ReadField(const base::ClassInfo& classInfo, const std::string& name, const json& value, ActionSpec& spec) {
    const std::string action(classInfo.Name());
    const base::FieldInfo* field = classInfo.FindField(name);
    if (field == nullptr) return Fail("action " + action + " has no field " + Quoted(name));
    const std::string where = "action " + action + " field " + name + ": ";
    FieldValue out;
    out.field = field;
    if (const SettingKind* kind = FindSettingKind(field->type->type)) {
      if (kind->of == SettingKind::Of::Event) {
        // Null or "" still adds a field with an empty name, so BuildAction clears any event that
        // Reset() had set. Leaving the field out keeps that default instead.
        if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
          out.form = FieldValue::Form::Event;
        } else {
          if (!value.is_string()) return Fail(where + Excerpt(value) + " is not an event name");
          if (g_.FindEvent(value.get<std::string>()) < 0) return Fail(where + "unknown event " + Excerpt(value));
          out.form = FieldValue::Form::Event;
          out.name = value.get<std::string>();
        }
      } else if (value.is_object() && (value.contains("variable") || value.contains("global"))) {
        // Shared by typed settings and AnySetting. When an object has both keys, "global" wins and
        // "variable" is not looked at.
        const bool global = value.contains("global");
        const json& ref = global ? value["global"] : value["variable"];
        if (!ref.is_string()) return Fail(where + "a variable is named by a text");
        out.form = global ? FieldValue::Form::Global : FieldValue::Form::Variable;
        out.name = ref.get<std::string>();
        VariableType type = VariableType::None;
        if (global) {
          // Searches the globals this graph declares, not all that exist, so a graph must list
          // each global it uses. BuildAction depends on that entry for the start value.
          const auto& globals = g_.globalVariables_;
          const auto it = std::find_if(globals.begin(), globals.end(), [&](const Variable& v) { return v.name() == out.name; });
          if (it == globals.end()) return Fail(where + "unknown global variable " + Quoted(out.name));
          type = it->type();
        } else {
          const int index = g_.FindVariable(out.name);
          if (index < 0) return Fail(where + "unknown variable " + Quoted(out.name));
          type = g_.variables_[static_cast<std::size_t>(index)].type();
        }
        // An AnySetting takes a variable of whatever type; a typed setting needs an exact match. A
        // FloatSetting therefore refuses an Int variable, although it accepts the literal 1,
        // because a binding shares the variable and converts nothing.
        if (kind->of == SettingKind::Of::Typed && type != kind->valueType)
          return Fail(where + "variable " + Quoted(out.name) + " is a " + std::string(VariableTypeName(type)) +
                      ", not a " + std::string(VariableTypeName(kind->valueType)));
      } else if (kind->of == SettingKind::Of::Any) {
        // The type has to be spelled out since JSON alone cannot tell whether 1 is meant as Int or
        // Float. With "type" but no "value", the type's default is used.
        const json& type = Member(value, "type");
        std::optional<VariableType> parsed = type.is_string() ? ParseVariableType(type.get<std::string>()) : std::nullopt;
        if (!parsed) return Fail(where + "expected {\"variable\": name}, {\"global\": name} or {\"type\", \"value\"}");
        const json& literal = Member(value, "value");
        std::optional<TypedValue> v = literal.is_null() ? TypedValue::DefaultOf(*parsed) : LiteralOf(*parsed, literal);
        if (!v) return Fail(where + Excerpt(literal) + " is not a " + type.get<std::string>());
        out.form = FieldValue::Form::Literal;
        out.literal = std::move(*v);
      } else {
        std::optional<TypedValue> v = LiteralOf(kind->valueType, value);
        if (!v) return Fail(where + Excerpt(value) + " is not a " + std::string(VariableTypeName(kind->valueType)));
        out.form = FieldValue::Form::Literal;
        out.literal = std::move(*v);
      }
    } else if (field->type->IsScalar()) {
      // Only the JSON shape is checked here: an array or object fails. A text given to a number
      // field gets through and is left to the trial build in FromJson.
      std::optional<base::Value> scalar = ScalarOf(value);
      if (!scalar) return Fail(where + Excerpt(value) + " does not fit " + field->type->Name());
      out.form = FieldValue::Form::Scalar;
      out.scalar = std::move(*scalar);
    } else if (field->type->kind == base::TypeKind::SharedPtr && engine::Assets::HasLoader(field->type->valueType)) {
      // Only the path is kept; the asset is first loaded when BuildAction runs, which for a new
      // graph is the trial build in FromJson.
      if (!value.is_string()) return Fail(where + "expected a resource path");
      out.form = FieldValue::Form::Asset;
      out.name = value.get<std::string>();
    } else {
      return Fail(where + "graphs cannot set a " + field->type->Name());
    }
    spec.fields.push_back(std::move(out));
    return true;
  }

  // Turns event and state names into indices, so events and all state names must be in the graph
  // already. Used for one state's list and for the global list.
  bool ReadTransitions(const json& list, std::vector<Transition>& out) {
    if (list.is_null()) return true;
    if (!list.is_array()) return Fail("transitions are a list of {\"event\", \"to\"}");
    for (const json& t : list) {
      if (!Member(t, "event").is_string() || !Member(t, "to").is_string())
        return Fail("every transition needs an \"event\" and a \"to\"");
      const std::string event = t["event"].get<std::string>();
      const std::string to = t["to"].get<std::string>();
      const int e = g_.FindEvent(event);
      if (e < 0) return Fail("transition on unknown event " + Quoted(event));
      const int target = g_.FindState(to);
      if (target < 0) return Fail("transition to unknown state " + Quoted(to));
      // Duplicates matter only within one list, as TransitionFor takes the first match and a
      // second would never be reached. A state may still list an event that the global list has
      // too, and so override it.
      for (const Transition& existing : out)
        if (existing.event == e) return Fail("two transitions on event " + Quoted(event));
      out.push_back({e, target});
    }
    return true;
  }

  Graph& g_;
  const json& doc_;
  // Empty outside the per-state loop; Fail() uses it as the message prefix.
  std::string state_;
  std::string error_;
};

int Graph::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

int Graph::FindEvent(std::string_view name) const {
  for (std::size_t i = 0; i < events_.size(); ++i)
    if (events_[i] == name) return static_cast<int>(i);
  return -1;
}

// The index also addresses the `locals` passed to BuildAction. The reader uses -1 both to spot
// unknown names and to let a new name through.
int Graph::FindVariable(std::string_view name) const {
  for (std::size_t i = 0; i < variables_.size(); ++i)
    if (variables_[i].name() == name) return static_cast<int>(i);
  return -1;
}

// A negative state or event gives -1, so a failed FindEvent result can be passed straight in; a
// state index past the end is not checked. If the state maps an event to 2 and the global list
// maps it to 0, the result is 2.
int Graph::TransitionFor(int state, int event) const {
  if (state < 0 || event < 0) return -1;
  for (const Transition& t : states_[static_cast<std::size_t>(state)].transitions)
    if (t.event == event) return t.target;
  for (const Transition& t : globalTransitions_)
    if (t.event == event) return t.target;
  return -1;
}

//-----------------------------------------------------------------------------
// [SECTION] building actions
//-----------------------------------------------------------------------------

std::shared_ptr<Action> Graph::BuildAction(const ActionSpec& spec, const std::vector<std::shared_ptr<Variable>>& locals,
                                           std::string& error) const {
  const base::ClassInfo& classInfo = *spec.classInfo;
  const base::ClassInfo* actionClass = base::TypeRegistry::Instance().FindClass<Action>();
  // Create() gives an untyped pointer to the concrete class. CastTo finds the Action part inside
  // it, whose address may differ from the object's start.
  std::shared_ptr<void> object = classInfo.Create();
  void* asAction = (object && actionClass != nullptr) ? classInfo.CastTo(object.get(), *actionClass) : nullptr;
  if (asAction == nullptr) {
    error = "action " + classInfo.FullName() + " cannot be created";
    return nullptr;
  }
  // Shares ownership with `object` while pointing at its Action part, so the concrete object is
  // released through the deleter it was created with.
  std::shared_ptr<Action> action(object, static_cast<Action*>(asAction));
  action->className_ = classInfo.FullName();
  // Has to run before the loop: it sets the action's defaults, and the graph's fields then
  // overwrite only what they name.
  action->Reset();
  for (const FieldValue& f : spec.fields) {
    // A field may be inherited, and its address is computed from the class that declares it, so
    // the object is first cast to that class.
    void* holder = classInfo.CastTo(object.get(), *f.field->declaringClass);
    void* member = holder != nullptr ? f.field->Address(holder) : nullptr;
    const std::string where = "action " + std::string(classInfo.Name()) + " field " + f.field->name + ": ";
    if (member == nullptr) {
      error = where + "cannot be reached";
      return nullptr;
    }
    // Null for scalar and asset fields. The Literal, Variable, Global and Event cases use it
    // unchecked, since ReadField gives those forms to setting fields only.
    const SettingKind* kind = FindSettingKind(f.field->type->type);
    switch (f.form) {
      case FieldValue::Form::Scalar:
        // First point where the value meets the field's real type; a refusal here is how a wrong
        // kind of scalar is reported.
        if (!f.field->type->scalar->set(member, f.scalar)) {
          error = where + "the value does not fit " + f.field->type->Name();
          return nullptr;
        }
        break;
      case FieldValue::Form::Literal: kind->setLiteral(member, f.literal); break;
      case FieldValue::Form::Variable: {
        const int index = FindVariable(f.name);
        // Binds the machine's own variable object, so all actions built with the same `locals` see
        // each other's writes. `locals` must follow the order of variables(); at() throws if it is
        // too short.
        kind->bind(member, locals.at(static_cast<std::size_t>(index)));
        break;
      }
      case FieldValue::Form::Global: {
        // Declared again: the globals may have been cleared since the graph loaded.
        const auto it = std::find_if(globalVariables_.begin(), globalVariables_.end(),
                                     [&](const Variable& v) { return v.name() == f.name; });
        std::shared_ptr<Variable> global =
            it == globalVariables_.end() ? nullptr : GlobalVariables::Declare(f.name, it->value());
        if (global == nullptr) {
          error = where + "global variable " + Quoted(f.name) + " has another type now";
          return nullptr;
        }
        kind->bind(member, std::move(global));
        break;
      }
      case FieldValue::Form::Event: kind->setEvent(member, f.name); break;
      case FieldValue::Form::Asset:
        // Writes the loaded asset straight into the field. The field's valueType selects the
        // loader, whose presence ReadField checked.
        if (!engine::Assets::LoadInto(f.field->type->valueType, f.name, member)) {
          error = where + "nothing to load at " + Quoted(f.name);
          return nullptr;
        }
        break;
    }
  }
  return action;
}

//-----------------------------------------------------------------------------
// [SECTION] loading
//-----------------------------------------------------------------------------

std::shared_ptr<Graph> Graph::FromJson(const json& document, std::string source) {
  // Uses new because the constructor is private and std::make_shared could not reach it.
  std::shared_ptr<Graph> graph(new Graph());
  graph->source_ = std::move(source);
  Reader reader(*graph, document);
  bool ok = reader.Read();
  std::string error = reader.error();
  // Build every action once: a value the field's type refuses or an asset that is missing
  // shows now, not when a machine enters the state.
  std::vector<std::shared_ptr<Variable>> locals;
  // Copies for the trial build only, in the order of variables_ as BuildAction expects; the
  // graph's own start values stay untouched.
  for (const Variable& v : graph->variables_) locals.push_back(std::make_shared<Variable>(v));
  // Skipped entirely when reading failed, since the tables may be incomplete. The actions built
  // are dropped at once, so an action's constructor and Reset() must work with no machine around.
  for (std::size_t s = 0; ok && s < graph->states_.size(); ++s)
    for (const ActionSpec& spec : graph->states_[s].actions)
      if (graph->BuildAction(spec, locals, error) == nullptr) {
        // Same prefix as Reader::Fail, so both kinds of error name the state alike.
        error = "state " + Quoted(graph->states_[s].name) + ": " + error;
        ok = false;
        break;
      }
  if (!ok) {
    engine::Debug::LogError(graph->source_ + ": " + error);
    return nullptr;
  }
  return graph;
}

// The work is done by the loader that RegisterFsmTypes registers for Graph, so that function must
// have run first.
std::shared_ptr<Graph> Graph::Load(std::string_view path) { return engine::Assets::Load<Graph>(path); }

}  // namespace fsm
