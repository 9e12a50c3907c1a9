// JavaRuntime: classes, signatures, objects and the built-in classes.
#include "platform/android/java_runtime.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace android {

// ----------------------------------------------------------------------------------------
// [SECTION] Values and signatures
// ----------------------------------------------------------------------------------------

JavaType TypeOfValue(const JavaValue& value) {
  // The case numbers are positions in the JavaValue variant, so they must follow the order in
  // which its alternatives are declared. Index 0, the empty value, and the object pointer both
  // fall to the default, which means a null is typed as Object.
  switch (value.index()) {
    case 1: return JavaType::Boolean;
    case 2: return JavaType::Int;
    case 3: return JavaType::Long;
    case 4: return JavaType::Float;
    case 5: return JavaType::Double;
    case 6: return JavaType::String;
    default: return JavaType::Object;
  }
}

bool IsNull(const JavaValue& value) {
  // Null has two forms: the empty variant and a JavaObjectPtr that holds nothing. A caller that
  // tests just one of them would let the other through. An empty string is not null.
  if (std::holds_alternative<std::monostate>(value)) return true;
  if (const auto* o = std::get_if<JavaObjectPtr>(&value)) return *o == nullptr;
  return false;
}

// Builds a JNI type descriptor. The class name matters for Object alone, and an empty one stands
// for java.lang.Object. For example, Object with "android.os.Bundle" gives "Landroid/os/Bundle;".
std::string Descriptor(JavaType type, std::string_view className) {
  switch (type) {
    case JavaType::Void: return "V";
    case JavaType::Boolean: return "Z";
    case JavaType::Int: return "I";
    case JavaType::Long: return "J";
    case JavaType::Float: return "F";
    case JavaType::Double: return "D";
    case JavaType::String: return "Ljava/lang/String;";
    case JavaType::Object: break;
  }
  std::string name(className.empty() ? std::string_view("java.lang.Object") : className);
  std::replace(name.begin(), name.end(), '.', '/');
  return "L" + name + ";";
}

// Derives the signature from the values themselves, not from a declared method; the calls below
// put it in their NoSuchMethodError text. The arguments (int 5, "x", null) with a Void result give
// "(ILjava/lang/String;Ljava/lang/Object;)V". An object result is written as java/lang/Object
// because no class name is passed for it.
std::string JavaRuntime::SignatureOf(const JavaArgs& args, JavaType result) {
  std::string out = "(";
  for (const JavaValue& a : args) {
    const auto* o = std::get_if<JavaObjectPtr>(&a);
    out += Descriptor(TypeOfValue(a), (o != nullptr && *o) ? std::string_view((*o)->ClassName()) : std::string_view());
  }
  return out + ")" + Descriptor(result);
}

// ----------------------------------------------------------------------------------------
// [SECTION] Objects
// ----------------------------------------------------------------------------------------

JavaObject::JavaObject(std::string className, std::vector<std::string> extraInterfaces)
    : className_(std::move(className)), extraInterfaces_(std::move(extraInterfaces)) {}

JavaValue JavaObject::Invoke(const std::string& method, const JavaArgs& args, JavaType result) {
  return JavaRuntime::Instance().CallInstance(*this, method, args, result);
}

// Returns a copy made under the object's lock. A field that was never set throws, while a field
// set to null is returned as null, so objects need their fields filled in before a getter body
// reads them.
JavaValue JavaObject::GetField(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = fields_.find(name);
  if (it == fields_.end()) throw AndroidJavaException("java.lang.NoSuchFieldError", "no field '" + name + "' in class " + className_);
  return it->second;
}

// Creates the field when it is absent and otherwise replaces it, with no check that the new value
// has the type of the old one.
void JavaObject::SetField(const std::string& name, JavaValue value) {
  std::lock_guard lock(mutex_);
  fields_[name] = std::move(value);
}

bool JavaObject::HasField(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return fields_.contains(name);
}

void Bundle::Put(const std::string& key, JavaValue value) {
  std::lock_guard lock(mutex_);
  // A key that exists keeps its place and takes the new value, so keys stay unique and in order of
  // first insertion. Putting a=1, b=2, a=3 leaves a=3, b=2.
  for (auto& entry : entries_)
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  entries_.emplace_back(key, std::move(value));
}

// The outer optional says whether the key exists; a key stored with a null value comes back as a
// filled optional holding null. The containsKey body relies on that difference.
std::optional<JavaValue> Bundle::Get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry.first == key) return entry.second;
  return std::nullopt;
}

// Hands out a copy, so callers can walk it without the lock and do not see later puts.
std::vector<std::pair<std::string, JavaValue>> Bundle::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void JavaList::Add(JavaValue value) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(value));
}

std::size_t JavaList::Size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

JavaValue JavaList::At(std::size_t index) const {
  std::lock_guard lock(mutex_);
  // Valid indexes run from 0 to size - 1. With two items, index 2 throws "Index: 2, Size: 2".
  if (index >= items_.size())
    throw AndroidJavaException("java.lang.IndexOutOfBoundsException",
                               "Index: " + std::to_string(index) + ", Size: " + std::to_string(items_.size()));
  return items_[index];
}

// ----------------------------------------------------------------------------------------
// [SECTION] Class definitions
// ----------------------------------------------------------------------------------------

JavaClassBuilder& JavaClassBuilder::Constructor(std::vector<JavaParam> params, ConstructorBody body) {
  // Each builder call finds the class again by name under the lock. If the entry was removed in
  // the meantime, Def makes a new one that has neither a superclass nor the earlier members.
  std::unique_lock lock(runtime_.mutex_);
  runtime_.Def(className_).constructors.push_back({std::move(params), std::move(body)});
  return *this;
}

JavaClassBuilder& JavaClassBuilder::StaticMethod(std::string name, JavaType result, std::vector<JavaParam> params,
                                                 StaticBody body) {
  std::unique_lock lock(runtime_.mutex_);
  // Overloads are appended, never merged, and CallStatic takes the first one that matches, so an
  // earlier definition wins over a later one that accepts the same arguments. The trailing empty
  // braces leave the instance body unset.
  runtime_.Def(className_).staticMethods.push_back({std::move(name), result, std::move(params), std::move(body), {}});
  return *this;
}

JavaClassBuilder& JavaClassBuilder::Method(std::string name, JavaType result, std::vector<JavaParam> params,
                                           InstanceBody body) {
  std::unique_lock lock(runtime_.mutex_);
  // The empty braces fill the static body's slot; the order of these initialisers has to follow
  // the member order of Method.
  runtime_.Def(className_).instanceMethods.push_back({std::move(name), result, std::move(params), {}, std::move(body)});
  return *this;
}

JavaClassBuilder& JavaClassBuilder::StaticField(std::string name, JavaValue value) {
  std::unique_lock lock(runtime_.mutex_);
  // Unlike methods, a field declared twice keeps the last value.
  runtime_.Def(className_).staticFields[std::move(name)] = std::move(value);
  return *this;
}

JavaRuntime& JavaRuntime::Instance() {
  static JavaRuntime runtime;
  return runtime;
}

// When this runs through Instance(), the static object there is still being initialised.
// RegisterBuiltIns must therefore not call Instance() itself, nor JavaObject::Invoke, which does;
// built-in bodies may, because they run later.
JavaRuntime::JavaRuntime() { Reset(); }

// Returns the runtime to its starting state in three steps: move the old state out under the lock,
// destroy it unlocked, then register the built-in classes anew. Classes defined by callers, device
// settings and recorded events are all dropped.
void JavaRuntime::Reset() {
  std::unordered_map<std::string, ClassDef> old;
  JavaObjectPtr oldActivity;
  {
    std::unique_lock lock(mutex_);
    old.swap(classes_);
    oldActivity = std::move(activity_);
    handles_.clear();
    locale_.reset();
    display_ = DeviceDisplay{};
    packageName_.clear();
    installedPackages_.clear();
    startedActivities_.clear();
    uncaughtExceptions_.clear();
  }
  // Method bodies may own plugin stand-ins; they are released here, with no lock held.
  old.clear();
  oldActivity.reset();
  // Must stay outside the locked block, because DefineClass and SetStatic take mutex_ themselves
  // and would block on it.
  RegisterBuiltIns();
}

// Finds or creates an entry; the caller must hold mutex_ exclusively. An entry created here has
// just its name, with no superclass, unlike one made by DefineClass. The reference stays good
// until that entry is erased, even if the map grows.
JavaRuntime::ClassDef& JavaRuntime::Def(const std::string& name) {
  auto it = classes_.find(name);
  if (it == classes_.end()) {
    ClassDef def;
    def.name = name;
    it = classes_.emplace(name, std::move(def)).first;
  }
  return it->second;
}

// The caller must hold mutex_, shared or exclusive, for as long as it uses the returned pointer,
// since another thread could otherwise erase or replace the entry.
const JavaRuntime::ClassDef* JavaRuntime::FindDef(std::string_view name) const {
  auto it = classes_.find(std::string(name));
  return it == classes_.end() ? nullptr : &it->second;
}

// Defines a class from scratch. If the name is already taken, its old constructors, methods,
// static fields and parents are discarded, not extended.
JavaClassBuilder JavaRuntime::DefineClass(std::string name, std::string superName, std::vector<std::string> interfaces) {
  // Declared outside the block so that the old method bodies, and whatever they own, are destroyed
  // after the lock is released.
  ClassDef old;
  {
    std::unique_lock lock(mutex_);
    ClassDef& def = Def(name);
    old = std::move(def);
    // A moved-from definition has unspecified contents, so it is overwritten with a fresh one
    // before being filled in.
    def = ClassDef{};
    def.name = name;
    // Every class but java.lang.Object gets a superclass, with java.lang.Object as the default.
    // The empty name on java.lang.Object itself is what ends the walk up the hierarchy.
    def.superName = superName.empty() && name != "java.lang.Object" ? "java.lang.Object" : std::move(superName);
    def.interfaces = std::move(interfaces);
  }
  return JavaClassBuilder(*this, std::move(name));
}

bool JavaRuntime::HasClass(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return FindDef(name) != nullptr;
}

void JavaRuntime::RemoveClass(std::string_view name) {
  // Keeps the definition alive past the erase, so its bodies are destroyed once the lock is gone.
  // Removing an unknown class does nothing. Objects of a removed class live on, but calls on them
  // end in NoSuchMethodError.
  std::optional<ClassDef> old;
  std::unique_lock lock(mutex_);
  auto it = classes_.find(std::string(name));
  if (it == classes_.end()) return;
  old = std::move(it->second);
  classes_.erase(it);
  lock.unlock();
}

void JavaRuntime::RequireClass(const std::string& className) const {
  // The lock is dropped before this returns, so the answer holds for that moment and does not keep
  // the class from being removed afterwards.
  if (!HasClass(className)) throw AndroidJavaException("java.lang.ClassNotFoundException", className);
}

// Searches depth first, interfaces before the superclass, with mutex_ held by the caller. For
// java.util.ArrayList against java.util.Collection it goes from ArrayList to its interface List,
// then to List's interface Collection, and finds the match at depth 2.
bool JavaRuntime::ClassIsLocked(std::string_view derived, std::string_view base, int depth) const {
  if (derived == base) return true;
  // DefineClass does not check for cycles, so this limit keeps two classes that name each other as
  // parents from recursing without end.
  if (depth > 32) return false;
  const ClassDef* def = FindDef(derived);
  // A class with no definition has no known parents. Because names are compared first, it still
  // counts as an instance of itself.
  if (def == nullptr) return false;
  for (const std::string& i : def->interfaces)
    if (ClassIsLocked(i, base, depth + 1)) return true;
  return !def->superName.empty() && ClassIsLocked(def->superName, base, depth + 1);
}

bool JavaRuntime::IsInstanceOfLocked(const JavaObject& object, std::string_view className) const {
  // An empty name means any object, the same as java.lang.Object, so this succeeds even for
  // objects whose class was never defined.
  if (className.empty() || className == "java.lang.Object") return true;
  if (ClassIsLocked(object.ClassName(), className, 0)) return true;
  // Extra interfaces belong to the single object and let it pass for types its class does not
  // declare. Their own parents are followed as well.
  for (const std::string& i : object.ExtraInterfaces())
    if (ClassIsLocked(i, className, 0)) return true;
  return false;
}

bool JavaRuntime::IsInstanceOf(const JavaObject& object, std::string_view className) const {
  std::shared_lock lock(mutex_);
  return IsInstanceOfLocked(object, className);
}

// Decides whether an overload accepts the arguments, with mutex_ held by the caller. Matching is
// strict: the counts must be equal, and there is no widening or boxing, so an int fits neither a
// Long nor an Object parameter.
bool JavaRuntime::MatchesLocked(const std::vector<JavaParam>& params, const JavaArgs& args) const {
  if (params.size() != args.size()) return false;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const JavaParam& p = params[i];
    const JavaValue& a = args[i];
    if (p.type == JavaType::String || p.type == JavaType::Object) {
      if (IsNull(a)) continue;  // null fits any reference type
      if (p.type == JavaType::String) {
        if (!std::holds_alternative<std::string>(a)) return false;
        continue;
      }
      if (std::holds_alternative<std::string>(a)) {
        // Strings are values here, not JavaObjects, so the class check cannot handle them and the
        // accepted names are listed by hand.
        if (p.className.empty() || p.className == "java.lang.Object" || p.className == "java.lang.String") continue;
        return false;
      }
      const auto* o = std::get_if<JavaObjectPtr>(&a);
      // The pointer is known to be non-null, as nulls were accepted above. What is left without an
      // object pointer is a primitive, which is refused.
      if (o == nullptr || !IsInstanceOfLocked(**o, p.className)) return false;
      continue;
    }
    // This also refuses null for a primitive parameter, because TypeOfValue reports null as
    // Object.
    if (TypeOfValue(a) != p.type) return false;
  }
  return true;
}

// ----------------------------------------------------------------------------------------
// [SECTION] Calls
// ----------------------------------------------------------------------------------------

JavaObjectPtr JavaRuntime::Construct(const std::string& className, const JavaArgs& args) {
  // The body is copied out under the lock and run after it is released. Bodies call back into the
  // runtime, which locks again, and the copy stays valid if the class is redefined or removed
  // while it runs.
  ConstructorBody body;
  {
    std::shared_lock lock(mutex_);
    const ClassDef* def = FindDef(className);
    if (def == nullptr) throw AndroidJavaException("java.lang.ClassNotFoundException", className);
    // Constructors are not inherited: only those of the named class are tried, in the order they
    // were defined.
    for (const Constructor& c : def->constructors)
      if (MatchesLocked(c.params, args)) {
        body = c.body;
        break;
      }
    if (!body)
      throw AndroidJavaException("java.lang.NoSuchMethodError", "no constructor with signature '" +
                                                                     SignatureOf(args, JavaType::Void) + "' in class " +
                                                                     Descriptor(JavaType::Object, className));
  }
  JavaObjectPtr made = body(args);
  // A body that returns null counts as a failed construction, so callers never receive a null
  // object from here.
  if (!made) throw AndroidJavaException("java.lang.InstantiationException", className);
  return made;
}

JavaValue JavaRuntime::CallStatic(const std::string& className, const std::string& method, const JavaArgs& args,
                                  JavaType result) {
  StaticBody body;
  {
    std::shared_lock lock(mutex_);
    const ClassDef* def = FindDef(className);
    if (def == nullptr) throw AndroidJavaException("java.lang.ClassNotFoundException", className);
    // The result type is part of the match, as in a JNI signature: asking for Long from a method
    // defined with Int fails. The search stays in the named class and does not go up to its
    // superclass.
    for (const Method& m : def->staticMethods)
      if (m.name == method && m.result == result && MatchesLocked(m.params, args)) {
        body = m.staticBody;
        break;
      }
    if (!body)
      throw AndroidJavaException("java.lang.NoSuchMethodError", "no static method with name='" + method +
                                                                     "' signature='" + SignatureOf(args, result) +
                                                                     "' in class " +
                                                                     Descriptor(JavaType::Object, className));
  }
  return body(args);
}

JavaValue JavaRuntime::CallInstance(JavaObject& self, const std::string& method, const JavaArgs& args, JavaType result) {
  InstanceBody body;
  {
    std::shared_lock lock(mutex_);
    std::string current = self.ClassName();
    // Walks from the object's own class up through its superclasses, so a method in a derived
    // class hides one in its base. Interfaces, including the object's extra ones, are not
    // searched. The depth limit stops a cyclic superclass chain.
    for (int depth = 0; !body && !current.empty() && depth < 32; ++depth) {
      const ClassDef* def = FindDef(current);
      // A missing definition, be it the object's own class or a superclass, ends the search and
      // surfaces as NoSuchMethodError rather than ClassNotFoundException.
      if (def == nullptr) break;
      for (const Method& m : def->instanceMethods)
        if (m.name == method && m.result == result && MatchesLocked(m.params, args)) {
          body = m.instanceBody;
          break;
        }
      current = def->superName;
    }
    if (!body)
      throw AndroidJavaException("java.lang.NoSuchMethodError", "no method with name='" + method + "' signature='" +
                                                                     SignatureOf(args, result) + "' in class " +
                                                                     Descriptor(JavaType::Object, self.ClassName()));
  }
  return body(self, args);
}

JavaValue JavaRuntime::GetStatic(const std::string& className, const std::string& field) {
  std::shared_lock lock(mutex_);
  const ClassDef* def = FindDef(className);
  if (def == nullptr) throw AndroidJavaException("java.lang.ClassNotFoundException", className);
  // Only the class named is searched, so a static field of a superclass must be asked for by that
  // superclass's name.
  auto it = def->staticFields.find(field);
  if (it == def->staticFields.end())
    throw AndroidJavaException("java.lang.NoSuchFieldError", "no static field '" + field + "' in class " + className);
  return it->second;
}

void JavaRuntime::SetStatic(const std::string& className, const std::string& field, JavaValue value) {
  std::unique_lock lock(mutex_);
  // Uses find rather than Def so that a mistyped class name throws instead of creating a class. An
  // unknown field, by contrast, is simply added.
  auto it = classes_.find(className);
  if (it == classes_.end()) throw AndroidJavaException("java.lang.ClassNotFoundException", className);
  it->second.staticFields[field] = std::move(value);
}

// ----------------------------------------------------------------------------------------
// [SECTION] Handles and device settings
// ----------------------------------------------------------------------------------------

void JavaRuntime::NoteHandleCreated(const std::string& className) {
  std::unique_lock lock(mutex_);
  // The first mention of a class creates its entry with both counters at zero, so no registration
  // is needed beforehand.
  ++handles_[className].created;
}

void JavaRuntime::NoteHandleReleased(const std::string& className) {
  std::unique_lock lock(mutex_);
  ++handles_[className].released;
}

int JavaRuntime::HandlesCreated(std::string_view className) const {
  std::shared_lock lock(mutex_);
  // The lookup passes a string_view straight to find, so handles_ needs a container with
  // transparent lookup. FindDef, by comparison, builds a std::string first.
  auto it = handles_.find(className);
  return it == handles_.end() ? 0 : it->second.created;
}

int JavaRuntime::HandlesReleased(std::string_view className) const {
  std::shared_lock lock(mutex_);
  auto it = handles_.find(className);
  return it == handles_.end() ? 0 : it->second.released;
}

int JavaRuntime::LiveHandles() const {
  std::shared_lock lock(mutex_);
  int live = 0;
  // Sums over classes: 3 created and 1 released in one class plus 2 and 2 in another give 2. The
  // counters start again at zero after Reset.
  for (const auto& [name, count] : handles_) live += count.created - count.released;
  return live;
}

void JavaRuntime::SetDefaultLocale(std::optional<DeviceLocale> locale) {
  // Passing nullopt clears the locale, which makes java.util.Locale.getDefault return null.
  std::unique_lock lock(mutex_);
  locale_ = std::move(locale);
}

std::optional<DeviceLocale> JavaRuntime::DefaultLocale() const {
  std::shared_lock lock(mutex_);
  return locale_;
}

// Reads the locale from the host's environment and returns it without storing it; a caller that
// wants it in effect passes it to SetDefaultLocale.
std::optional<DeviceLocale> JavaRuntime::HostLocale() {
  const char* text = nullptr;
  // This is the POSIX order of precedence. A variable that is set but empty counts as unset, so
  // the next one is tried.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') {
      text = v;
      break;
    }
  }
  if (text == nullptr) return std::nullopt;
  std::string value(text);
  // Cuts off the encoding and modifier, so "de_DE.UTF-8" becomes "de_DE". This has to come before
  // the comparison below, so that "C.UTF-8" is recognised as "C".
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty() || value == "C" || value == "POSIX") return std::nullopt;
  DeviceLocale locale;
  // Both separators are accepted: "pt-br" splits at 2 into "pt" and "br", which then becomes "BR".
  // With no separator the whole text is the language and the country is left as it was.
  std::size_t sep = value.find_first_of("_-");
  locale.language = value.substr(0, sep);
  if (sep != std::string::npos) locale.country = value.substr(sep + 1);
  // The cast to unsigned char is required, as tolower and toupper are undefined for negative
  // values other than EOF, which a signed char can produce.
  for (char& c : locale.language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : locale.country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return locale;
}

void JavaRuntime::SetDisplay(DeviceDisplay display) {
  std::unique_lock lock(mutex_);
  display_ = display;
}

DeviceDisplay JavaRuntime::Display() const {
  std::shared_lock lock(mutex_);
  return display_;
}

void JavaRuntime::SetPackageName(std::string name) {
  std::unique_lock lock(mutex_);
  packageName_ = std::move(name);
}

std::string JavaRuntime::PackageName() const {
  std::shared_lock lock(mutex_);
  return packageName_;
}

void JavaRuntime::InstallPackage(std::string name) {
  std::unique_lock lock(mutex_);
  // Installing the same name twice keeps a single entry.
  if (std::find(installedPackages_.begin(), installedPackages_.end(), name) == installedPackages_.end())
    installedPackages_.push_back(std::move(name));
}

bool JavaRuntime::IsPackageInstalled(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return std::find(installedPackages_.begin(), installedPackages_.end(), name) != installedPackages_.end();
}

std::vector<std::string> JavaRuntime::StartedActivities() const {
  std::shared_lock lock(mutex_);
  return startedActivities_;
}

void JavaRuntime::NoteActivityStarted(std::string action) {
  std::unique_lock lock(mutex_);
  // Repeats are kept, so the list gives the number and order of starts.
  startedActivities_.push_back(std::move(action));
}

JavaObjectPtr JavaRuntime::CurrentActivity() const {
  std::shared_lock lock(mutex_);
  // The returned pointer shares ownership, so the activity stays usable for the caller even after
  // Reset has replaced it.
  return activity_;
}

std::vector<std::string> JavaRuntime::UncaughtExceptions() const {
  std::shared_lock lock(mutex_);
  return uncaughtExceptions_;
}

// Records an entry such as "main: boom". A thread that is null or has no string name gives an
// empty name, so the entry starts with ": ".
void JavaRuntime::NoteUncaughtException(const JavaValue& thread, const JavaValue& throwable) {
  std::string name;
  if (const auto* t = std::get_if<JavaObjectPtr>(&thread); t != nullptr && *t != nullptr && (*t)->HasField("name"))
    if (JavaValue n = (*t)->GetField("name"); std::holds_alternative<std::string>(n)) name = std::get<std::string>(n);
  std::string entry = name + ": " + ThrowableMessage(throwable);
  // The lock is taken only now, since reading the fields above needs the objects' own locks and
  // not this one.
  std::unique_lock lock(mutex_);
  uncaughtExceptions_.push_back(std::move(entry));
}

// Never fails on odd input: a null, a non-object, a missing message field or a message that is not
// a string all give an empty string. HasField is asked first because GetField would throw.
std::string JavaRuntime::ThrowableMessage(const JavaValue& throwable) {
  const auto* object = std::get_if<JavaObjectPtr>(&throwable);
  if (object == nullptr || *object == nullptr || !(*object)->HasField("message")) return {};
  JavaValue message = (*object)->GetField("message");
  const auto* text = std::get_if<std::string>(&message);
  return text != nullptr ? *text : std::string();
}

// ----------------------------------------------------------------------------------------
// [SECTION] Built-in classes
// ----------------------------------------------------------------------------------------

namespace {

JavaObjectPtr MakeIntent(const std::string& action) {
  auto intent = std::make_shared<JavaObject>("android.content.Intent");
  intent->SetField("action", action);
  return intent;
}

// Checks the C++ type, not the Java class name. A plain JavaObject created under the name
// "java.util.ArrayList" therefore gets a ClassCastException from the list methods, since it has no
// JavaList storage.
template <class T>
T& Self(JavaObject& self) {
  auto* p = dynamic_cast<T*>(&self);
  if (p == nullptr) throw AndroidJavaException("java.lang.ClassCastException", self.ClassName());
  return *p;
}

}  // namespace

// Defines the built-in classes and then the objects that exist from the start. It must be called
// without mutex_ held. Parents are stored as names and looked up at call time, so a class may be
// defined before its superclass or interfaces.
void JavaRuntime::RegisterBuiltIns() {
  using P = JavaParam;
  using T = JavaType;

  DefineClass("java.lang.Object").Constructor({}, [](const JavaArgs&) {
    return std::make_shared<JavaObject>("java.lang.Object");
  });

  DefineClass("java.lang.Exception", "java.lang.Throwable")
      .Constructor({P::String()},
                   [](const JavaArgs& a) {
                     auto e = std::make_shared<JavaObject>("java.lang.Exception");
                     e->SetField("message", Arg<std::string>(a, 0));
                     return e;
                   })
      .Method("getMessage", T::String, {}, [](JavaObject& self, const JavaArgs&) { return self.GetField("message"); });
  DefineClass("java.lang.Throwable");

  // Instances are JavaList objects, which hold the storage the methods below work on. Through List
  // and Collection they also fit parameters declared with either interface.
  DefineClass("java.util.ArrayList", {}, {"java.util.List"})
      .Constructor({}, [](const JavaArgs&) { return std::make_shared<JavaList>(); })
      .Method("add", T::Boolean, {P::Object()},
              [](JavaObject& self, const JavaArgs& a) {
                Self<JavaList>(self).Add(a[0]);
                return JavaValue(true);
              })
      .Method("size", T::Int, {},
              [](JavaObject& self, const JavaArgs&) {
                // The cast picks the Int alternative of JavaValue, in line with the declared
                // result type.
                return JavaValue(static_cast<std::int32_t>(Self<JavaList>(self).Size()));
              })
      .Method("get", T::Object, {P::Int()}, [](JavaObject& self, const JavaArgs& a) {
        std::int32_t i = Arg<std::int32_t>(a, 0);
        // Negative indexes are refused before the cast, since -1 would turn into a huge unsigned
        // number and the error text would show that instead.
        if (i < 0) throw AndroidJavaException("java.lang.IndexOutOfBoundsException", "Index: " + std::to_string(i));
        return Self<JavaList>(self).At(static_cast<std::size_t>(i));
      });
  DefineClass("java.util.List", {}, {"java.util.Collection"});
  DefineClass("java.util.Collection");

  auto bundle = DefineClass("android.os.Bundle");
  bundle.Constructor({}, [](const JavaArgs&) { return std::make_shared<Bundle>(); })
      .Method("size", T::Int, {},
              [](JavaObject& self, const JavaArgs&) {
                return JavaValue(static_cast<std::int32_t>(Self<Bundle>(self).Entries().size()));
              })
      .Method("containsKey", T::Boolean, {P::String()}, [](JavaObject& self, const JavaArgs& a) {
        return JavaValue(Self<Bundle>(self).Get(Arg<std::string>(a, 0)).has_value());
      });
  // One put method per value type. As matching does not convert, putInt given a long finds no
  // method, and what is stored has exactly the type the name promises, apart from a null passed to
  // putString.
  const std::pair<const char*, P> puts[] = {{"putBoolean", P::Boolean()}, {"putInt", P::Int()},
                                            {"putLong", P::Long()},       {"putFloat", P::Float()},
                                            {"putDouble", P::Double()},   {"putString", P::String()}};
  for (const auto& [name, param] : puts) {
    bundle.Method(name, T::Void, {P::String(), param}, [](JavaObject& self, const JavaArgs& a) {
      Self<Bundle>(self).Put(Arg<std::string>(a, 0), a[1]);
      return JavaValue();
    });
  }
  bundle.Method("getString", T::String, {P::String()}, [](JavaObject& self, const JavaArgs& a) {
    auto v = Self<Bundle>(self).Get(Arg<std::string>(a, 0));
    // A key that is missing and a key that holds another type look alike to the caller: after
    // putInt("n", 5), getString("n") returns null.
    return (v && std::holds_alternative<std::string>(*v)) ? *v : JavaValue();
  });

  DefineClass("java.util.Locale")
      .Constructor({P::String(), P::String()},
                   [](const JavaArgs& a) {
                     auto l = std::make_shared<JavaObject>("java.util.Locale");
                     l->SetField("language", Arg<std::string>(a, 0));
                     l->SetField("country", Arg<std::string>(a, 1));
                     return l;
                   })
      .StaticMethod("getDefault", T::Object, {},
                    [this](const JavaArgs&) -> JavaValue {
                      // Reads the setting on each call and builds a new object, so a changed
                      // locale shows up at the next call while Locale objects handed out earlier
                      // keep their values.
                      std::optional<DeviceLocale> locale = DefaultLocale();
                      if (!locale) return JavaValue();
                      auto l = std::make_shared<JavaObject>("java.util.Locale");
                      l->SetField("language", locale->language);
                      l->SetField("country", locale->country);
                      return JavaObjectPtr(l);
                    })
      .Method("getLanguage", T::String, {}, [](JavaObject& self, const JavaArgs&) { return self.GetField("language"); })
      .Method("getCountry", T::String, {}, [](JavaObject& self, const JavaArgs&) { return self.GetField("country"); });

  DefineClass("android.content.Intent")
      .Constructor({P::String()}, [](const JavaArgs& a) { return MakeIntent(Arg<std::string>(a, 0)); })
      .Method("getAction", T::String, {}, [](JavaObject& self, const JavaArgs&) { return self.GetField("action"); });

  DefineClass("android.util.DisplayMetrics").Constructor({}, [](const JavaArgs&) {
    auto m = std::make_shared<JavaObject>("android.util.DisplayMetrics");
    // The explicit types fix which alternative each field holds: Int for the pixel sizes, Float
    // for the rest. The zeros stand until getMetrics fills the object.
    m->SetField("widthPixels", std::int32_t{0});
    m->SetField("heightPixels", std::int32_t{0});
    m->SetField("xdpi", 0.0f);
    m->SetField("ydpi", 0.0f);
    m->SetField("density", 0.0f);
    return m;
  });
  DefineClass("android.view.WindowManager").Method("getDefaultDisplay", T::Object, {}, [](JavaObject& self, const JavaArgs&) {
    return self.GetField("display");
  });
  DefineClass("android.view.Display")
      .Method("getMetrics", T::Void, {P::Object("android.util.DisplayMetrics")}, [this](JavaObject&, const JavaArgs& a) {
        JavaObjectPtr metrics = Arg<JavaObjectPtr>(a, 0);
        // Argument matching lets null through for an object parameter, so the body has to test for
        // it.
        if (!metrics) throw AndroidJavaException("java.lang.NullPointerException", "getMetrics(null)");
        // One copy of the settings is taken, so all five fields come from the same display even if
        // SetDisplay runs meanwhile. The result is written into the caller's object.
        DeviceDisplay d = Display();
        metrics->SetField("widthPixels", d.widthPixels);
        metrics->SetField("heightPixels", d.heightPixels);
        metrics->SetField("xdpi", d.xdpi);
        metrics->SetField("ydpi", d.ydpi);
        metrics->SetField("density", d.density);
        return JavaValue();
      });

  DefineClass("android.content.pm.PackageManager")
      .Method("getLaunchIntentForPackage", T::Object, {P::String()}, [this](JavaObject&, const JavaArgs& a) -> JavaValue {
        std::string name = Arg<std::string>(a, 0);
        // An unknown package gives null rather than an exception, so callers can use this as a
        // test for whether an app is installed.
        if (!IsPackageInstalled(name)) return JavaValue();
        JavaObjectPtr intent = MakeIntent("android.intent.action.MAIN");
        intent->SetField("package", name);
        return intent;
      });

  DefineClass("android.app.Activity", "android.content.Context")
      .Method("getPackageName", T::String, {}, [this](JavaObject&, const JavaArgs&) { return JavaValue(PackageName()); })
      .Method("getPackageManager", T::Object, {},
              [](JavaObject& self, const JavaArgs&) { return self.GetField("packageManager"); })
      .Method("getWindowManager", T::Object, {},
              [](JavaObject& self, const JavaArgs&) { return self.GetField("windowManager"); })
      .Method("startActivity", T::Void, {P::Object("android.content.Intent")},
              [this](JavaObject&, const JavaArgs& a) {
                JavaObjectPtr intent = Arg<JavaObjectPtr>(a, 0);
                if (!intent) throw AndroidJavaException("java.lang.NullPointerException", "startActivity(null)");
                // Throws if the object has no action field; intents made by MakeIntent have one.
                // An action that is not a string is recorded as an empty one.
                JavaValue action = intent->GetField("action");
                NoteActivityStarted(std::holds_alternative<std::string>(action) ? std::get<std::string>(action) : "");
                return JavaValue();
              });
  DefineClass("android.content.Context");

  constexpr const char* kHandler = "java.lang.Thread$UncaughtExceptionHandler";
  DefineClass(kHandler);
  // Implementing the handler interface lets a thread's group be returned and used wherever a
  // handler is expected.
  DefineClass("java.lang.ThreadGroup", {}, {kHandler})
      .Method("uncaughtException", T::Void, {P::Object("java.lang.Thread"), P::Object("java.lang.Throwable")},
              [this](JavaObject&, const JavaArgs& a) {
                // A default handler, when set, takes over entirely and its result is returned. The
                // exception is recorded only when there is none, so UncaughtExceptions stays
                // unchanged when a handler takes the call.
                JavaValue fallback = GetStatic("java.lang.Thread", "defaultUncaughtExceptionHandler");
                if (auto* handler = std::get_if<JavaObjectPtr>(&fallback); handler != nullptr && *handler != nullptr)
                  return (*handler)->Invoke("uncaughtException", a);
                NoteUncaughtException(a[0], a[1]);
                return JavaValue();
              });
  // There is one thread object: currentThread returns the one in mainThread, whichever native
  // thread asks. That field is set further down and has to exist before the first call.
  DefineClass("java.lang.Thread")
      .StaticField("defaultUncaughtExceptionHandler", JavaValue())
      .StaticMethod("currentThread", T::Object, {},
                    [this](const JavaArgs&) { return GetStatic("java.lang.Thread", "mainThread"); })
      .StaticMethod("getDefaultUncaughtExceptionHandler", T::Object, {},
                    [this](const JavaArgs&) { return GetStatic("java.lang.Thread", "defaultUncaughtExceptionHandler"); })
      .StaticMethod("setDefaultUncaughtExceptionHandler", T::Void, {P::Object(kHandler)},
                    [this](const JavaArgs& a) {
                      SetStatic("java.lang.Thread", "defaultUncaughtExceptionHandler", a[0]);
                      return JavaValue();
                    })
      .Method("getName", T::String, {}, [](JavaObject& self, const JavaArgs&) { return self.GetField("name"); })
      .Method("getThreadGroup", T::Object, {}, [](JavaObject& self, const JavaArgs&) { return self.GetField("group"); })
      .Method("setUncaughtExceptionHandler", T::Void, {P::Object(kHandler)},
              [](JavaObject& self, const JavaArgs& a) {
                self.SetField("uncaughtExceptionHandler", a[0]);
                return JavaValue();
              })
      .Method("getUncaughtExceptionHandler", T::Object, {}, [](JavaObject& self, const JavaArgs&) {
        // A thread without its own handler answers with its group. The field must exist even when
        // null, because GetField throws for a missing one; that is why the main thread sets it to
        // null below.
        JavaValue own = self.GetField("uncaughtExceptionHandler");
        return IsNull(own) ? self.GetField("group") : own;
      });
  auto mainThread = std::make_shared<JavaObject>("java.lang.Thread");
  mainThread->SetField("name", std::string("main"));
  mainThread->SetField("group", JavaObjectPtr(std::make_shared<JavaObject>("java.lang.ThreadGroup")));
  mainThread->SetField("uncaughtExceptionHandler", JavaValue());
  // SetStatic does not create classes, so this has to come after java.lang.Thread is defined.
  SetStatic("java.lang.Thread", "mainThread", JavaObjectPtr(mainThread));

  // The activity carries its package manager and window manager as fields, which its getters
  // return, so repeated calls give the same objects.
  auto activity = std::make_shared<JavaObject>("android.app.Activity");
  activity->SetField("packageManager", JavaObjectPtr(std::make_shared<JavaObject>("android.content.pm.PackageManager")));
  auto windowManager = std::make_shared<JavaObject>("android.view.WindowManager");
  windowManager->SetField("display", JavaObjectPtr(std::make_shared<JavaObject>("android.view.Display")));
  activity->SetField("windowManager", JavaObjectPtr(windowManager));
  // The same activity is reachable in two ways, through this static field and through
  // CurrentActivity(). Setting the field later does not change activity_.
  DefineClass(std::string(kPlayerClassName)).StaticField("currentActivity", JavaObjectPtr(activity));
  // Locked only here, because the DefineClass and SetStatic calls above each take the same mutex.
  std::unique_lock lock(mutex_);
  activity_ = std::move(activity);
}

}  // namespace android
