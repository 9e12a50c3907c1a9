// The app-services adapters: analytics, remote configuration and crash reporting through
// the native wrapper classes shipped with the publisher's plugins.
//
//   AndroidFirebaseService               IFirebaseService            requires IConsentService
//   AndroidFirebaseRemoteConfigService   IFirebaseRemoteConfigService requires IFirebaseService
//   AndroidFirebaseCrashlyticsService    IFirebaseCrashlyticsService  requires IFirebaseService
//
// Each is a framework service that is its own identifying type. Analytics and crash
// collection follow the Analytics consent: set at start when it is known, else as soon as
// it becomes Granted or Denied.
//
// Native wrappers: "com.ostrevan.sdk.firebase.core.Analytics" (static calls; its instance
// takes the AndroidFirebaseNativeProxy and reports the app-instance id),
// "com.pellago.firebase.remoteconfig.FirebaseRemoteConfigWrapper" (an instance with the
// AndroidFirebaseRemoteConfigNativeProxy) and "com.ostrevan.sdk.firebase.FCrashlytics"
// (static calls). A missing class or method surfaces as the bridge's exception at the call.
//
// Threads: the operations are called on the main thread. Native callbacks arrive on the
// plugin's thread and the adapters do not switch threads: the remote-configuration events
// may be raised there, and AppInstanceId may be set there; the state they touch is guarded
// so that the main thread may read it meanwhile.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/event.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"
#include "framework/adapters/i_firebase_service.h"
#include "framework/adapters/i_firebase_remote_config_service.h"
#include "framework/adapters/i_firebase_crashlytics_service.h"
#include "framework/adapters/native_class.h"
#include "framework/adapters/analytics_consent_follower.h"
#include "framework/adapters/android_firebase_service.h"
#include "framework/adapters/android_firebase_remote_config_service.h"
#include "framework/adapters/android_firebase_crashlytics_service.h"
