// The Java bridge: classes, typed calls, fields, built-ins, proxies and handles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "android_fixture.h"
#include "platform/android/android_java.h"

namespace android::testing {
namespace {

using P = JavaParam;

// A class with overloads by argument type, a static field and instance state.
void DefineCounter(JavaRuntime& rt) {
  // The three describe overloads differ only in their parameter type, and each puts its own word
  // in front of the number or text. The result therefore tells which overload was picked.
  rt.DefineClass("com.example.Counter")
      .Constructor({P::Int()},
                   [](const JavaArgs& a) {
                     // The constructor builds the object itself and creates the field count on it.
                     // The method add relies on that field being there and holding a 32-bit
                     // integer.
                     auto o = std::make_shared<JavaObject>("com.example.Counter");
                     o->SetField("count", Arg<std::int32_t>(a, 0));
                     return o;
                   })
      .StaticMethod("describe", JavaType::String, {P::Int()},
                    [](const JavaArgs& a) { return JavaValue("int " + std::to_string(Arg<std::int32_t>(a, 0))); })
      .StaticMethod("describe", JavaType::String, {P::Long()},
                    [](const JavaArgs& a) { return JavaValue("long " + std::to_string(Arg<std::int64_t>(a, 0))); })
      .StaticMethod("describe", JavaType::String, {P::String()},
                    [](const JavaArgs& a) { return JavaValue("text " + Arg<std::string>(a, 0)); })
      .StaticField("VERSION", std::int32_t{7})
      .Method("add", JavaType::Int, {P::Int()}, [](JavaObject& self, const JavaArgs& a) {
        // std::get throws when the field holds another type, so count has to stay an Int. The new
        // total is both stored and returned.
        auto now = std::get<std::int32_t>(self.GetField("count")) + Arg<std::int32_t>(a, 0);
        self.SetField("count", now);
        return JavaValue(now);
      });
}

TEST_F(JavaRuntimeTest, StaticAndInstanceCallsAreFoundByNameAndExactTypes) {
  DefineCounter(runtime);
  AndroidJavaClass counterClass("com.example.Counter");
  // The C++ argument type selects the overload: a plain 3 is an Int, an std::int64_t a Long and a
  // text literal a String. The template argument gives the result type, which has to match as
  // well.
  EXPECT_EQ(counterClass.CallStatic<std::string>("describe", 3), "int 3");
  EXPECT_EQ(counterClass.CallStatic<std::string>("describe", std::int64_t{3}), "long 3");
  EXPECT_EQ(counterClass.CallStatic<std::string>("describe", "x"), "text x");
  EXPECT_EQ(counterClass.GetStatic<std::int32_t>("VERSION"), 7);
  // A static field belongs to the class in the runtime, so the change lasts until the next reset.
  // The fixture resets around each test, so other tests are not affected.
  counterClass.SetStatic("VERSION", 8);
  EXPECT_EQ(counterClass.GetStatic<std::int32_t>("VERSION"), 8);

  // The arguments after the class name go to the constructor, so count starts at 10 and adding 5
  // gives 15.
  AndroidJavaObject counter("com.example.Counter", 10);
  EXPECT_EQ(counter.Call<std::int32_t>("add", 5), 15);
  EXPECT_EQ(counter.Get<std::int32_t>("count"), 15);
}

TEST_F(JavaRuntimeTest, MissingClassMethodOrSignatureRaisesTheBridgeException) {
  DefineCounter(runtime);
  // Returns the Java class of the exception, or a fixed text when none came, so that a failed
  // check prints what happened. Exceptions of other types are not caught here.
  auto javaError = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const AndroidJavaException& e) {
      return e.JavaClass();
    }
    return "no exception";
  };
  EXPECT_EQ(javaError([] { AndroidJavaClass missing("com.example.Missing"); }), "java.lang.ClassNotFoundException");
  AndroidJavaClass counterClass("com.example.Counter");
  // A call without a template argument asks for a void result.
  EXPECT_EQ(javaError([&] { counterClass.CallStatic("nothing"); }), "java.lang.NoSuchMethodError");
  // The same name with other argument types or another result type is another method.
  EXPECT_EQ(javaError([&] { counterClass.CallStatic<std::string>("describe", 1.5); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(javaError([&] { counterClass.CallStatic<std::int32_t>("describe", 1); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(javaError([&] { counterClass.GetStatic<std::int32_t>("NOPE"); }), "java.lang.NoSuchFieldError");
  // Constructors are looked up by argument types too. Only one taking an Int is defined, so a text
  // finds no match.
  EXPECT_EQ(javaError([] { AndroidJavaObject c("com.example.Counter", "ten"); }), "java.lang.NoSuchMethodError");
  AndroidJavaObject counter("com.example.Counter", 1);
  EXPECT_EQ(javaError([&] { counter.Call("add", 1); }), "java.lang.NoSuchMethodError") << "void asked, int returned";
}

TEST_F(JavaRuntimeTest, BundleKeepsTypedValuesInPutOrder) {
  AndroidJavaObject bundle("android.os.Bundle");
  bundle.Call("putString", "name", "arena");
  bundle.Call("putInt", "level", 3);
  // The cast comes before the shift because 1 << 40 does not fit a 32-bit int. The value would
  // also be damaged by any step that narrowed it to 32 bits.
  bundle.Call("putLong", "big", std::int64_t{1} << 40);
  bundle.Call("putBoolean", "won", true);
  bundle.Call("putFloat", "f", 0.5f);
  bundle.Call("putDouble", "d", 0.25);
  EXPECT_EQ(bundle.Call<std::int32_t>("size"), 6);
  EXPECT_TRUE(bundle.Call<bool>("containsKey", "won"));
  EXPECT_EQ(bundle.Call<std::string>("getString", "name"), "arena");

  // Raw gives the Java object behind the handle. The cast to Bundle reaches its entries in put
  // order, which the Java methods called here do not show.
  auto entries = std::dynamic_pointer_cast<Bundle>(bundle.Raw())->Entries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].first, "level");
  // std::get throws for any other type, so this checks the stored type together with the value.
  EXPECT_EQ(std::get<std::int32_t>(entries[1].second), 3);
  EXPECT_EQ(std::get<std::int64_t>(entries[2].second), std::int64_t{1} << 40);
  EXPECT_EQ(std::get<bool>(entries[3].second), true);
  // A long is not an int.
  EXPECT_THROW(bundle.Call("putInt", "x", std::int64_t{1}), AndroidJavaException);
}

TEST_F(JavaRuntimeTest, ListsHoldObjectsAndReportBadIndexes) {
  AndroidJavaObject list("java.util.ArrayList");
  AndroidJavaObject a("android.os.Bundle");
  EXPECT_TRUE(list.Call<bool>("add", a));
  EXPECT_EQ(list.Call<std::int32_t>("size"), 1);
  AndroidJavaObject back = list.Call<AndroidJavaObject>("get", 0);
  // The list must hand back the very object that was added, not a copy with equal contents.
  EXPECT_EQ(back.Raw(), a.Raw());
  try {
    // The list holds one element, so 0 is the only valid index and 1 is the first one past the
    // end.
    list.Call<AndroidJavaObject>("get", 1);
    FAIL() << "expected an exception";
  } catch (const AndroidJavaException& e) {
    EXPECT_EQ(e.JavaClass(), "java.lang.IndexOutOfBoundsException");
  }
}

class Listener : public AndroidJavaProxy {
 public:
  Listener() : AndroidJavaProxy("com.example.Listener") {
    // The template arguments are the signature under which the method is found: a Boolean and a
    // String, in this order.
    OnCall<bool, std::string>("Received", [this](bool flag, std::string text) {
      // Needed because one test calls the same listener from four threads at once.
      std::lock_guard lock(mutex);
      calls.push_back((flag ? "true:" : "false:") + text);
      threads.push_back(std::this_thread::get_id());
    });
  }
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
};

void DefineNotifier(JavaRuntime& rt) {
  // The interface needs no methods of its own here, as the proxy supplies them. Its name serves as
  // the parameter type of notify.
  rt.DefineClass("com.example.Listener");
  rt.DefineClass("com.example.Notifier")
      .StaticMethod("notify", JavaType::Void, {P::Object("com.example.Listener")}, [](const JavaArgs& a) {
        // Invoke on the passed object runs the proxy's handler directly, on the thread that called
        // notify.
        Arg<JavaObjectPtr>(a, 0)->Invoke("Received", {true, std::string("now")});
        return JavaValue();
      });
}

TEST_F(JavaRuntimeTest, ProxyImplementsTheNamedInterface) {
  DefineNotifier(runtime);
  auto listener = std::make_shared<Listener>();
  EXPECT_TRUE(runtime.IsInstanceOf(*listener, "com.example.Listener"));
  AndroidJavaClass notifier("com.example.Notifier");
  notifier.CallStatic("notify", listener);
  // Read without the lock, since notify has called back on this thread and returned.
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"true:now"}));

  // Another interface does not fit the parameter.
  class Other : public AndroidJavaProxy {
   public:
    Other() : AndroidJavaProxy("com.example.Other") {}
  };
  // The parameter type is checked at the call, so the notifier's body never sees an object of the
  // wrong interface.
  EXPECT_THROW(notifier.CallStatic("notify", std::make_shared<Other>()), AndroidJavaException);
  // A method the proxy does not implement, or other argument types, is the bridge's error.
  EXPECT_THROW(listener->Invoke("Unknown", {}), AndroidJavaException);
  // The name exists, but the first argument is a String where a Boolean is declared.
  EXPECT_THROW(listener->Invoke("Received", {std::string("x"), std::string("y")}), AndroidJavaException);
}

TEST_F(JavaRuntimeTest, ThreadedProxyCallsRunOnTheCallingThread) {
  DefineNotifier(runtime);
  auto listener = std::make_shared<Listener>();
  std::vector<std::thread> plugins;
  for (int i = 0; i < 4; ++i)
    plugins.emplace_back([listener, i] { listener->Invoke("Received", {i % 2 == 0, std::to_string(i)}); });
  // The ids have to be collected before the joins, because a joined std::thread reports the
  // default id.
  std::vector<std::thread::id> ids;
  for (auto& t : plugins) ids.push_back(t.get_id());
  // After the joins no thread touches the listener any more, so its members can be read without
  // the lock.
  for (auto& t : plugins) t.join();
  ASSERT_EQ(listener->calls.size(), 4u);
  // The four threads may run in any order, so this checks only that each recorded id belongs to
  // one of them, not its position.
  for (const auto& id : listener->threads) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
}

TEST_F(JavaRuntimeTest, CurrentActivityAndPackageManager) {
  runtime.SetPackageName("com.ostrevan.arena");
  runtime.InstallPackage("com.example.installed");
  // The braces are needed. With parentheses this line would be read as the declaration of a
  // function and not as an object.
  AndroidJavaClass player{std::string(kPlayerClassName)};
  AndroidJavaObject activity = player.GetStatic<AndroidJavaObject>("currentActivity");
  ASSERT_FALSE(activity.IsNull());
  EXPECT_EQ(activity.Call<std::string>("getPackageName"), "com.ostrevan.arena");
  AndroidJavaObject pm = activity.Call<AndroidJavaObject>("getPackageManager");
  EXPECT_FALSE(pm.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.example.installed").IsNull());
  // A package that is not installed yields a null object and no exception, so callers have to ask
  // IsNull.
  EXPECT_TRUE(pm.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.example.absent").IsNull());

  AndroidJavaObject intent("android.content.Intent", "android.settings.WIFI_SETTINGS");
  activity.Call("startActivity", intent);
  // Starting an activity is only recorded by the runtime, under the action given to the intent.
  EXPECT_EQ(runtime.StartedActivities(), (std::vector<std::string>{"android.settings.WIFI_SETTINGS"}));
}

// A handler on the native side that records what reaches it.
class CrashListener : public AndroidJavaProxy {
 public:
  CrashListener() : AndroidJavaProxy("java.lang.Thread$UncaughtExceptionHandler") {
    // Both arguments arrive as plain object pointers. The thread is wrapped in a handle to call
    // getName on it, while the message is read straight from the throwable.
    OnCall<JavaObjectPtr, JavaObjectPtr>("uncaughtException", [this](JavaObjectPtr thread, JavaObjectPtr error) {
      const std::string name = AndroidJavaObject(std::move(thread)).Call<std::string>("getName");
      seen.push_back(name + ": " + JavaRuntime::ThrowableMessage(error));
    });
  }
  std::vector<std::string> seen;
};

TEST_F(JavaRuntimeTest, AnUncaughtExceptionGoesToTheThreadsHandlerThenTheDefaultAndOtherwiseEndsTheProcess) {
  AndroidJavaClass threads("java.lang.Thread");
  // Takes the same way as a thread with an uncaught exception: ask the current thread for its
  // handler, then pass it the thread and the error. getUncaughtExceptionHandler has to return an
  // object even when no handler was set, or the first call below could not work.
  auto raise = [&](const char* message) {
    AndroidJavaObject thread = threads.CallStatic<AndroidJavaObject>("currentThread");
    AndroidJavaObject error("java.lang.Exception", std::string(message));
    thread.Call<AndroidJavaObject>("getUncaughtExceptionHandler").Call("uncaughtException", thread, error);
  };
  EXPECT_EQ(threads.CallStatic<AndroidJavaObject>("currentThread").Call<std::string>("getName"), "main");

  raise("nobody handles this");
  // With no handler at all, the runtime records the exception as one that ends the process. The
  // test itself goes on.
  EXPECT_EQ(runtime.UncaughtExceptions(), (std::vector<std::string>{"main: nobody handles this"}));

  auto fallback = std::make_shared<CrashListener>();
  threads.CallStatic("setDefaultUncaughtExceptionHandler", fallback);
  EXPECT_EQ(threads.CallStatic<AndroidJavaObject>("getDefaultUncaughtExceptionHandler").Raw(), fallback);
  raise("the default handler's");
  // The default handler stays in place, so the next exception shows that the thread's own handler
  // comes first and that the default is not called as well.
  auto own = std::make_shared<CrashListener>();
  threads.CallStatic<AndroidJavaObject>("currentThread").Call("setUncaughtExceptionHandler", own);
  raise("the thread's own");
  EXPECT_EQ(fallback->seen, (std::vector<std::string>{"main: the default handler's"}));
  EXPECT_EQ(own->seen, (std::vector<std::string>{"main: the thread's own"}));
  EXPECT_EQ(runtime.UncaughtExceptions().size(), 1u) << "handled exceptions end nothing";

  runtime.Reset();
  EXPECT_TRUE(runtime.UncaughtExceptions().empty());
  // The handle in threads was made before the reset and still works afterwards. Neither handler
  // may see this message.
  raise("after a reset");
  EXPECT_TRUE(own->seen.size() == 1 && fallback->seen.size() == 1) << "a reset forgets the handlers";
}

TEST_F(JavaRuntimeTest, DisplayMetricsAreFilledFromTheDeviceScreen) {
  // The two densities differ, 224 and 225.5, so mixing up xdpi and ydpi would be noticed.
  runtime.SetDisplay({1200, 1920, 224.0f, 225.5f, 1.5f});
  AndroidJavaObject activity = AndroidJavaClass(std::string(kPlayerClassName)).GetStatic<AndroidJavaObject>("currentActivity");
  AndroidJavaObject metrics("android.util.DisplayMetrics");
  EXPECT_EQ(metrics.Get<float>("xdpi"), 0.0f);
  // getMetrics returns nothing and fills the object passed to it. The 0 read just before shows
  // that the values come from this call.
  activity.Call<AndroidJavaObject>("getWindowManager").Call<AndroidJavaObject>("getDefaultDisplay").Call("getMetrics", metrics);
  EXPECT_EQ(metrics.Get<std::int32_t>("widthPixels"), 1200);
  EXPECT_EQ(metrics.Get<std::int32_t>("heightPixels"), 1920);
  EXPECT_EQ(metrics.Get<float>("xdpi"), 224.0f);
  EXPECT_EQ(metrics.Get<float>("ydpi"), 225.5f);
}

TEST_F(JavaRuntimeTest, HandlesAreCountedAndReleasedOnce) {
  {
    AndroidJavaClass locale("java.util.Locale");
    // A move passes the handle on without making a new one, so one stays alive and the empty
    // source has nothing to release.
    AndroidJavaClass moved = std::move(locale);
    EXPECT_EQ(runtime.LiveHandles(), 1);
    moved.Dispose();
    // The second call does nothing, and the count of one release below confirms it. Using the
    // handle afterwards is a std::logic_error, not a Java exception.
    moved.Dispose();
    EXPECT_THROW(moved.CallStatic<AndroidJavaObject>("getDefault"), std::logic_error);
    AndroidJavaObject bundle("android.os.Bundle");
    AndroidJavaObject other = std::move(bundle);
    // The locale handle is already released, so the one left is the moved bundle. It is released
    // at the end of the block.
    EXPECT_EQ(runtime.LiveHandles(), 1);
  }
  EXPECT_EQ(runtime.HandlesCreated("java.util.Locale"), 1);
  EXPECT_EQ(runtime.HandlesReleased("java.util.Locale"), 1);
  EXPECT_EQ(runtime.HandlesCreated("android.os.Bundle"), 1);
  EXPECT_EQ(runtime.LiveHandles(), 0);
}

TEST_F(JavaRuntimeTest, DefaultLocaleComesFromTheDeviceSettings) {
  AndroidJavaClass locale("java.util.Locale");
  // As long as no locale is set, getDefault returns a null object.
  EXPECT_TRUE(locale.CallStatic<AndroidJavaObject>("getDefault").IsNull());
  runtime.SetDefaultLocale(DeviceLocale{"de", "AT"});
  AndroidJavaObject l = locale.CallStatic<AndroidJavaObject>("getDefault");
  EXPECT_EQ(l.Call<std::string>("getLanguage"), "de");
  EXPECT_EQ(l.Call<std::string>("getCountry"), "AT");
}

TEST_F(JavaRuntimeTest, HostLocaleReadsTheEnvironment) {
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
  // The pointers from getenv may become invalid once the environment changes, so the texts are
  // copied first. Later the pointers only tell whether a variable was set at all.
  std::string keep[3];
  for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  struct Case {
    const char* lang;
    std::optional<std::pair<std::string, std::string>> expected;
  } cases[] = {{"de_DE.UTF-8", std::pair<std::string, std::string>{"de", "DE"}},
               {"fr_ca", std::pair<std::string, std::string>{"fr", "CA"}},
               {"en", std::pair<std::string, std::string>{"en", ""}},
               {"C.UTF-8", std::nullopt},
               {"POSIX", std::nullopt}};
  // LC_ALL and LC_MESSAGES have been removed because they take precedence over LANG, which is the
  // only one varied here. The part after the dot is dropped, fr_ca gives the country CA in
  // capitals, "en" has an empty country, and C and POSIX yield no locale.
  for (const Case& c : cases) {
    ::setenv("LANG", c.lang, 1);
    auto got = JavaRuntime::HostLocale();
    // Has to end the test on a mismatch, since the checks below read the expected pair whenever a
    // locale was found.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.lang;
    if (got) {
      EXPECT_EQ(got->language, c.expected->first) << c.lang;
      EXPECT_EQ(got->country, c.expected->second) << c.lang;
    }
  }
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i) {
    // A variable that was not set before is removed again rather than set to an empty text, so the
    // tests that follow find the environment as it was.
    if (saved[i]) ::setenv(names[i], keep[i].c_str(), 1);
    else ::unsetenv(names[i]);
  }
}

}  // namespace
}  // namespace android::testing
