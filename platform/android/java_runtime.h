// JavaRuntime: a small stand-in for the Java runtime of an Android device.
//
// The system's code reaches Android (and the native plugins shipped as Java classes) only
// through the bridge handles of android_java.h. Behind them sits this runtime: classes by
// their Java name, each with constructors, static and instance methods (found by name and
// by the exact types of the arguments and of the expected result, as a JNI signature
// would), static and instance fields, and objects of those classes. The built-in classes
// that the system uses are always there (see RegisterBuiltIns): java.lang.Object,
// java.lang.Exception, java.util.ArrayList, java.util.Locale, android.os.Bundle,
// android.content.Intent, android.util.DisplayMetrics, android.app.Activity with its
// PackageManager and WindowManager (getDefaultDisplay().getMetrics(metrics)), java.lang.Thread
// with its uncaught-exception handlers (below), and the engine's player class, whose static
// field "currentActivity" holds the current activity. Native
// plugin stand-ins (plugins/) add their own classes with DefineClass.
//
// A missing class, constructor, method or field raises AndroidJavaException, the bridge's
// own exception, naming the Java error ("java.lang.ClassNotFoundException", ...).
//
// Threads: one Java thread object, "main", is what Thread.currentThread() answers (the
// system only ever asks about the device's main thread). Its getUncaughtExceptionHandler() is
// its own handler when one was set, else its thread group, which hands the exception to
// Thread's default handler when there is one and otherwise ends the process: here the
// exception is recorded instead (UncaughtExceptions), and nothing ends.
//
// Device settings that Java code would read from the system (the default locale, the
// installed packages, the package name) are set here by tests and the host program.
//
// Threads: every member may be called from any thread; plugin stand-ins call their
// listeners from threads of their own. Method bodies run without any runtime lock held.
// Ownership: Java objects are shared (std::shared_ptr); the runtime owns the class
// definitions and whatever their method bodies capture until Reset().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace android {

class JavaObject;
class JavaRuntime;
using JavaObjectPtr = std::shared_ptr<JavaObject>;

// The Java-side types a method's parameters and result can have.
enum class JavaType { Void, Boolean, Int, Long, Float, Double, String, Object };

// One Java value: null (monostate; also what a void method returns), a primitive, a string
// or an object.
using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, JavaObjectPtr>;
using JavaArgs = std::vector<JavaValue>;

// The type of a value as a signature sees it; null reads as Object.
JavaType TypeOfValue(const JavaValue& value);
// "Z", "I", "J", "F", "D", "Ljava/lang/String;", "L<class>;", "V".
std::string Descriptor(JavaType type, std::string_view className = {});
bool IsNull(const JavaValue& value);

// A parameter: its type, and for objects the class or interface it must be (empty: any).
struct JavaParam {
  JavaType type = JavaType::Object;
  std::string className;

  static JavaParam Boolean() { return {JavaType::Boolean, {}}; }
  static JavaParam Int() { return {JavaType::Int, {}}; }
  static JavaParam Long() { return {JavaType::Long, {}}; }
  static JavaParam Float() { return {JavaType::Float, {}}; }
  static JavaParam Double() { return {JavaType::Double, {}}; }
  static JavaParam String() { return {JavaType::String, {}}; }
  static JavaParam Object(std::string className = {}) { return {JavaType::Object, std::move(className)}; }
};

// The bridge's own exception: a Java error that reached the native side.
class AndroidJavaException : public std::runtime_error {
 public:
  AndroidJavaException(std::string javaClass, const std::string& message)
      : std::runtime_error(javaClass + ": " + message), javaClass_(std::move(javaClass)) {}
  // "java.lang.NoSuchMethodError" and the like.
  const std::string& JavaClass() const { return javaClass_; }

 private:
  std::string javaClass_;
};

// Reads argument `index` as T (bool, std::int32_t, std::int64_t, float, double,
// std::string or JavaObjectPtr); a null object or string reads as empty. Throws
// AndroidJavaException when the value has another type (a stand-in's own mistake).
template <class T>
T Arg(const JavaArgs& args, std::size_t index);

// An object of the Java side. Fields are kept by name; a stand-in class derives from it to
// keep native state (Bundle, ArrayList, a plugin's instance).
class JavaObject : public std::enable_shared_from_this<JavaObject> {
 public:
  explicit JavaObject(std::string className, std::vector<std::string> extraInterfaces = {});
  virtual ~JavaObject() = default;
  JavaObject(const JavaObject&) = delete;
  JavaObject& operator=(const JavaObject&) = delete;

  const std::string& ClassName() const { return className_; }
  // Interfaces the object implements beyond its class's (proxies).
  const std::vector<std::string>& ExtraInterfaces() const { return extraInterfaces_; }

  // Calls an instance method by name with the argument types of `args`; `result` is the
  // expected result type (Void: none). Throws AndroidJavaException when there is no such
  // method. The default looks in the class definitions (class, then its superclasses).
  virtual JavaValue Invoke(const std::string& method, const JavaArgs& args, JavaType result = JavaType::Void);

  // Instance fields. GetField throws AndroidJavaException ("java.lang.NoSuchFieldError")
  // for a field that was never set.
  JavaValue GetField(const std::string& name) const;
  void SetField(const std::string& name, JavaValue value);
  bool HasField(const std::string& name) const;

 private:
  std::string className_;
  std::vector<std::string> extraInterfaces_;
  mutable std::mutex mutex_;
  std::map<std::string, JavaValue, std::less<>> fields_;
};

using StaticBody = std::function<JavaValue(const JavaArgs&)>;
using InstanceBody = std::function<JavaValue(JavaObject& self, const JavaArgs&)>;
using ConstructorBody = std::function<JavaObjectPtr(const JavaArgs&)>;

// Fills in a class definition: DefineClass(...).StaticMethod(...).Method(...).
class JavaClassBuilder {
 public:
  JavaClassBuilder& Constructor(std::vector<JavaParam> params, ConstructorBody body);
  JavaClassBuilder& StaticMethod(std::string name, JavaType result, std::vector<JavaParam> params, StaticBody body);
  JavaClassBuilder& Method(std::string name, JavaType result, std::vector<JavaParam> params, InstanceBody body);
  JavaClassBuilder& StaticField(std::string name, JavaValue value);

 private:
  friend class JavaRuntime;
  JavaClassBuilder(JavaRuntime& runtime, std::string className) : runtime_(runtime), className_(std::move(className)) {}
  JavaRuntime& runtime_;
  std::string className_;
};

// The device's screen as android.util.DisplayMetrics reports it.
struct DeviceDisplay {
  std::int32_t widthPixels = 1080;
  std::int32_t heightPixels = 2340;
  float xdpi = 409.4f;
  float ydpi = 409.4f;
  float density = 2.625f;
};

// The device's locale as java.util.Locale reports it.
struct DeviceLocale {
  std::string language;  // "de"
  std::string country;   // "DE"
};

class JavaRuntime {
 public:
  // The one runtime of the process.
  static JavaRuntime& Instance();

  // Drops every class definition and object registration, and puts the built-ins back
  // with the default device settings. Threads that still hold Java objects keep them.
  void Reset();

  // Declares (or replaces) a class. `superName` empty means java.lang.Object.
  JavaClassBuilder DefineClass(std::string name, std::string superName = {}, std::vector<std::string> interfaces = {});
  bool HasClass(std::string_view name) const;
  void RemoveClass(std::string_view name);

  // Whether `object` is an instance of `className` (its class, a superclass, or an
  // interface of either, or one of its extra interfaces). Null is an instance of nothing.
  bool IsInstanceOf(const JavaObject& object, std::string_view className) const;

  // The operations behind the bridge handles. Each throws AndroidJavaException when the
  // class, member or matching signature is missing.
  JavaObjectPtr Construct(const std::string& className, const JavaArgs& args);
  JavaValue CallStatic(const std::string& className, const std::string& method, const JavaArgs& args, JavaType result);
  JavaValue CallInstance(JavaObject& self, const std::string& method, const JavaArgs& args, JavaType result);
  JavaValue GetStatic(const std::string& className, const std::string& field);
  void SetStatic(const std::string& className, const std::string& field, JavaValue value);
  // Throws ClassNotFoundException when the class is unknown.
  void RequireClass(const std::string& className) const;

  // Bridge handle accounting (android_java.h): handles made and released, per class name.
  void NoteHandleCreated(const std::string& className);
  void NoteHandleReleased(const std::string& className);
  int HandlesCreated(std::string_view className) const;
  int HandlesReleased(std::string_view className) const;
  // Handles not yet released, over all classes.
  int LiveHandles() const;

  // Device settings.
  void SetDefaultLocale(std::optional<DeviceLocale> locale);
  std::optional<DeviceLocale> DefaultLocale() const;
  // Reads the host's locale settings (LC_ALL, LC_MESSAGES, LANG: "de_DE.UTF-8"); none when
  // they are unset or "C"/"POSIX".
  static std::optional<DeviceLocale> HostLocale();
  void SetDisplay(DeviceDisplay display);
  DeviceDisplay Display() const;
  void SetPackageName(std::string name);
  std::string PackageName() const;
  void InstallPackage(std::string name);
  bool IsPackageInstalled(std::string_view name) const;
  // The actions of the intents started on the current activity, oldest first.
  std::vector<std::string> StartedActivities() const;
  void NoteActivityStarted(std::string action);

  // The current activity object (the value of the player class's "currentActivity").
  JavaObjectPtr CurrentActivity() const;

  // The exceptions that reached the end of a thread's uncaught-exception handling, where a
  // device ends the process, as "<thread name>: <message>", oldest first.
  std::vector<std::string> UncaughtExceptions() const;
  void NoteUncaughtException(const JavaValue& thread, const JavaValue& throwable);
  // The message of a Java throwable (its "message" field), empty for anything else.
  static std::string ThrowableMessage(const JavaValue& throwable);

 private:
  struct Method {
    std::string name;
    JavaType result = JavaType::Void;
    std::vector<JavaParam> params;
    StaticBody staticBody;
    InstanceBody instanceBody;
  };
  struct Constructor {
    std::vector<JavaParam> params;
    ConstructorBody body;
  };
  struct ClassDef {
    std::string name;
    std::string superName;
    std::vector<std::string> interfaces;
    std::vector<Constructor> constructors;
    std::vector<Method> staticMethods;
    std::vector<Method> instanceMethods;
    std::map<std::string, JavaValue, std::less<>> staticFields;
  };
  struct HandleCount {
    int created = 0;
    int released = 0;
  };
  friend class JavaClassBuilder;

  JavaRuntime();
  void RegisterBuiltIns();
  ClassDef& Def(const std::string& name);
  const ClassDef* FindDef(std::string_view name) const;
  bool MatchesLocked(const std::vector<JavaParam>& params, const JavaArgs& args) const;
  bool IsInstanceOfLocked(const JavaObject& object, std::string_view className) const;
  bool ClassIsLocked(std::string_view derived, std::string_view base, int depth) const;
  static std::string SignatureOf(const JavaArgs& args, JavaType result);

  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, ClassDef> classes_;
  std::map<std::string, HandleCount, std::less<>> handles_;
  std::optional<DeviceLocale> locale_;
  DeviceDisplay display_;
  std::string packageName_;
  std::vector<std::string> installedPackages_;
  std::vector<std::string> startedActivities_;
  std::vector<std::string> uncaughtExceptions_;
  JavaObjectPtr activity_;
};

// The engine's player class, whose static field "currentActivity" is the current activity.
inline constexpr std::string_view kPlayerClassName = "com.vessen.player.VessenPlayer";

// ----------------------------------------------------------------------------------------
// Built-in classes with native state.
// ----------------------------------------------------------------------------------------

// android.os.Bundle: typed values by key, in the order first put.
class Bundle : public JavaObject {
 public:
  Bundle() : JavaObject("android.os.Bundle") {}
  void Put(const std::string& key, JavaValue value);
  std::optional<JavaValue> Get(std::string_view key) const;
  std::vector<std::pair<std::string, JavaValue>> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, JavaValue>> entries_;
};

// java.util.ArrayList.
class JavaList : public JavaObject {
 public:
  JavaList() : JavaObject("java.util.ArrayList") {}
  void Add(JavaValue value);
  std::size_t Size() const;
  JavaValue At(std::size_t index) const;  // throws IndexOutOfBoundsException

 private:
  mutable std::mutex mutex_;
  std::vector<JavaValue> items_;
};

// ----------------------------------------------------------------------------------------
// Template definitions.
// ----------------------------------------------------------------------------------------

template <class T>
T Arg(const JavaArgs& args, std::size_t index) {
  if (index >= args.size())
    throw AndroidJavaException("java.lang.IllegalArgumentException", "missing argument " + std::to_string(index));
  const JavaValue& v = args[index];
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, JavaObjectPtr>) {
    if (std::holds_alternative<std::monostate>(v)) return T{};
  }
  if (const T* p = std::get_if<T>(&v)) return *p;
  throw AndroidJavaException("java.lang.IllegalArgumentException", "argument " + std::to_string(index) + " has another type");
}

}  // namespace android
