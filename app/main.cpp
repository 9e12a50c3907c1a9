// The host program: boots the engine on the content folder, runs the game for a number of
// frames on a fixed 60-frames-per-second step and prints what happened.
//
// Frames run as fast as the machine allows: game time advances by exactly 1/60 s a frame,
// so two runs with the same options do the same thing.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config_check.h"
#include "session.h"
#include "session_console.h"
#include "session_report.h"
#include "session_timeline.h"
#include "ad_driver.h"
#include "device_plugins.h"
#include "fighter_textures.h"
#include "frame_shots.h"
#include "options.h"
#include "preference_trace.h"
#include "tap_driver.h"
#include "base/event.h"
#include "base/text.h"
#include "framework/core/services/core.h"
#include "framework/core/services/core_initializer.h"
#include "framework/privacy/consent_service.h"
#include "framework/logging/logger_configurator_config_node.h"
#include "framework/core/vessen_application.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/json/json.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/crosspromo/empty_waterfalls_source.h"
#include "framework/crosspromo/tavik/register_types.h"
#include "framework/crosspromo/tavik/tavik_config_node.h"
#include "queue_server.h"
#include "game/customization/appearance_types.h"
#include "game/register_types.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/render/frame_renderer.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "platform/fsm/state_machine.h"
#include "platform/http/url.h"
#include "sdk/analytics_tracker.h"
#include "sdk/apps_flyer_provider.h"
#include "sdk/velkor.h"
#include "sdk/tester_gui.h"
#include "sdk/velkor_core_modules.h"

namespace {

constexpr double kFrameStep = 1.0 / 60.0;

struct HostOptions {
  std::string content = ARENA_CONTENT_DIR;
  std::string data = "arena-data";
  long long frames = -1;  // frames to run instead of a session; -1: play a session
  bool quiet = false;
  std::string out;  // where to write the fighter's composed textures; empty: nowhere
  std::string remoteConfig;  // JSON key/value pairs the remote-configuration wrapper serves; empty: none
  std::string taps;       // a tap script for the customization screen
  bool demoTaps = false;  // the built-in tour instead
  std::string screen = "1280x720";  // the device's screen, width x height in pixels
  bool noRender = false;  // draw nothing, even where a renderer could
  std::string shot;       // write the last frame there
  std::string shots;      // where named shots and every N-th frame go; empty: DATA/shots
  long long every = 0;    // with shots: every N-th frame; 0: none
  std::string conversion = "organic";  // what the attribution SDK answers
  // The session (when no --frames are given).
  long long seed = 1;
  double minutes = 10;
  std::string consent = "granted";
  double fill = -1;      // the mediation SDK's fill rate; -1: the session's 0.85, else the SDK's default
  std::string report;    // where to write the session's HTML report; empty: nowhere
  std::string assetServer;  // the assets service's file server; empty: the embedded server
  bool verbose = false;  // a session also echoes the engine log on standard error
  bool checkConfig = false;  // check the framework configuration instead of running
  std::string configFile;    // the document to check; empty: the content folder's
  std::string ads;                     // ad requests to make after the frames
  // How the mediation SDK answers; its fill rate -1 until --mediation-fill gives one.
  app::DevicePlugins::Mediation mediation{.fillPercent = -1};
  std::string probe;    // the connectivity probe's address; empty: the tracker's default
  std::string country;  // the device's country as three letters; empty: it knows none
  std::string queueServer;  // the queue server's base address; empty: the reference server in-process
  bool tracePreferences = false;  // print what the preference store holds and every change
  bool allLogLevels = false;      // the framework's log filter lets every level through
  std::string advertisingId;      // what the device's advertising-identifier plugins answer; empty: theirs
};

// A country the device utility can report: three letters.
bool IsCountryCode(const std::string& text) {
  return text.size() == 3 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// The largest screen side the host draws: a frame of 8192 x 8192 is already 256 MiB.
constexpr int kMaxScreenSide = 8192;

bool ParseScreen(const std::string& text, engine::ScreenSettings& screen) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* begin = text.data();
  const char* mid = begin + x;
  const char* end = begin + text.size();
  auto [wEnd, wErr] = std::from_chars(begin, mid, w);
  auto [hEnd, hErr] = std::from_chars(mid + 1, end, h);
  if (wErr != std::errc() || hErr != std::errc() || wEnd != mid || hEnd != end) return false;
  if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) return false;
  screen.width = w;
  screen.height = h;
  screen.orientation = w >= h ? engine::ScreenOrientation::LandscapeLeft : engine::ScreenOrientation::Portrait;
  return true;
}

// Whether the folder can be made and written; the reason in `error` when not.
bool CanWriteFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  const std::filesystem::path probe = folder / ".arena-write-probe";
  {
    std::ofstream out(probe, std::ios::trunc);
    if (!(out << "ok") || !out.flush()) {
      error = "a file cannot be written there";
      return false;
    }
  }
  std::filesystem::remove(probe, ec);
  return true;
}

// Engine log entries by type, for the summary. Entries arrive on any thread (the plugins'
// answers log on theirs), so the counts are guarded.
class LogTally {
 public:
  LogTally() {
    subscription_ = engine::Debug::entryLogged.Subscribe([this](const engine::LogEntry& e) {
      std::lock_guard lock(mutex_);
      ++counts_[e.type];
    });
  }
  ~LogTally() { engine::Debug::entryLogged.Unsubscribe(subscription_); }
  int Count(engine::LogType type) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(type);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<engine::LogType, int> counts_;
  base::Subscription subscription_;
};

const char* ConsentStatusName(Pellago::Privacy::ConsentStatus status) {
  switch (status) {
    case Pellago::Privacy::ConsentStatus::Granted: return "granted";
    case Pellago::Privacy::ConsentStatus::Denied: return "denied";
    default: return "unknown";
  }
}

// What the framework came to: its state, the services it started and the stored consent.
void PrintFramework() {
  const char* state = Pellago::Core::IsInitialized() ? "started" : Pellago::Core::IsInitializing() ? "starting" : "not started";
  std::printf("framework: %s", state);
  if (Pellago::Core::IsInitialized()) {
    std::string names;
    for (const auto& service : Pellago::Core::Initializer().Services()) {
      std::string name = service->ServiceType()->FullName();
      names += (names.empty() ? "" : ", ") + name.substr(name.rfind('.') + 1);
    }
    std::printf(", %zu services: %s", Pellago::Core::Initializer().Services().size(), names.c_str());
  }
  std::printf("\n");
  if (auto consent = Pellago::Core::GetService<Pellago::Privacy::IConsentService>()) {
    using Pellago::Privacy::ConsentType;
    std::printf("consent: privacy policy %s, analytics %s, advertising identifier %s\n",
                ConsentStatusName(consent->GetConsentStatus(ConsentType::PrivacyPolicy)),
                ConsentStatusName(consent->GetConsentStatus(ConsentType::Analytics)),
                ConsentStatusName(consent->GetConsentStatus(ConsentType::AdvertisingIdentifier)));
  }
}

// How far the SDK's provider gate came, and what holds it.
void PrintSdk() {
  Velkor* facade = Velkor::Existing();
  if (facade == nullptr) {
    std::printf("sdk: not started\n");
    return;
  }
  std::printf("sdk: Velkor %s, local configuration '%s': %zu keys, %s session\n", VelkorVersion::Version,
              Velkor::ConfigurationResource, facade->Configuration().size(),
              facade->IsFirstSession() ? "first" : "later");
  const Velkor::GateProgress gate = facade->Progress();
  std::string line = "sdk gate: ";
  auto held = [&](const char* stage) { line += std::string(stage) + " held (" + gate.heldBy + ")"; };
  if (!gate.consentAnswered) {
    held("consent");
  } else if (!gate.attributionStarted) {
    line += "consent answered -> ";
    held("attribution");
  } else {
    line += "consent answered -> attribution started -> social SDK ";
    line += gate.socialSdkInitialized ? "initialised" : gate.socialSdkRequested ? "initialising" : "not requested";
    line += " -> ";
    if (gate.mediationStarted)
      line += "mediation started";
    else
      held("mediation");
  }
  std::printf("%s\n", line.c_str());
  if (AppsFlyerProvider* attribution = facade->AppsFlyer()) {
    std::string outcome = "not known yet";
    if (attribution->HasConversionData()) {
      outcome = "failed or timed out";
      if (const auto& data = attribution->ConversionData()) {
        auto status = data->find("af_status");
        outcome = status == data->end() ? "without a status" : vendor::CallbackValueText(status->second);
      }
    }
    std::printf("sdk attribution: conversion data %s\n", outcome.c_str());
  }
  std::string region;
  try {
    region = Velkor::GetDeviceRegion();
  } catch (const std::exception& error) {
    region = std::string("unknown (") + error.what() + ")";
  }
  const TesterGUI* overlay = TesterGUI::Instance.Get();
  std::printf("sdk device: region %s, tester overlay %s\n", region.c_str(),
              overlay == nullptr ? "off" : overlay->Hidden ? "hidden" : "shown");
}

// Every module's types, once, before the first log line.
void RegisterTypes() {
  RegisterGameTypes();
  // The queue-server client is the host's choice, not the framework's: registered, it adds its
  // impression target to every cross-promotion service.
  Pellago::CrossPromo::Tavik::RegisterTavikTypes();
}

// Points the cross-promotion client at `baseUrl`: its queue requests and events, and the
// banner container page, which the reference server serves too. The configuration is
// patched before the framework starts, so the service reads the patched node.
void PointCrossPromotionAt(const std::string& baseUrl, bool bannerContainerThere) {
  auto patch = Pellago::PropertyTree::Create();
  auto node = patch->AddPropertyTree(Pellago::CrossPromo::Tavik::TavikConfigNode::ConfigKey);
  node->AddProperty("serviceUrl", baseUrl);
  if (bannerContainerThere) node->AddProperty("bannerHtmlContainer", baseUrl + "banner.html");
  Pellago::ConfigTools::LoadConfig()->Update(*patch);
}

// Points the assets service's file server at `baseUrl`.
void PointAssetsAt(const std::string& baseUrl) {
  auto patch = Pellago::PropertyTree::Create();
  patch->AddPropertyTree("CoreAssets")->AddPropertyTree("serverConfig")->AddProperty("url", baseUrl);
  Pellago::ConfigTools::LoadConfig()->Update(*patch);
}

// Makes the cross-promotion service use the source that fills nothing.
void AskNoQueueServer() {
  auto patch = Pellago::PropertyTree::Create();
  patch->AddPropertyTree("CrossPromo")->AddProperty("waterfallsSource", Pellago::CrossPromo::EmptyWaterfallsSource::TypeName);
  Pellago::ConfigTools::LoadConfig()->Update(*patch);
}

// What the cross-promotion service came to: the source it asked, and the units it can show.
void PrintCrossPromotion(const queue_server::QueueServer* server) {
  auto service = Pellago::Core::GetService<Pellago::CrossPromo::CrossPromoService>();
  if (!service || !service->IsInitialized()) {
    std::printf("cross-promotion: not started\n");
    return;
  }
  using Pellago::CrossPromo::AdUnit;
  std::string units;
  const std::pair<AdUnit, const char*> all[] = {{AdUnit::EmbeddedSquare, "embedded square"},
                                                {AdUnit::Banner, "banner"},
                                                {AdUnit::Interstitial, "interstitial"},
                                                {AdUnit::Rewarded, "rewarded"}};
  for (const auto& [unit, name] : all) {
    units += std::string(units.empty() ? "" : ", ") + name + (service->IsAdAvailable(unit) ? " ready" : " not ready");
  }
  std::printf("cross-promotion: %s\n", units.c_str());
  if (server != nullptr) {
    std::printf("queue server: %zu queue requests, %zu events, %zu requests in all\n", server->RequestCount("/api/queue"),
                server->RequestCount("/api/event"), server->Received().size());
  }
}

// Where the game's flow graph is, and its counters.
void PrintFlow() {
  fsm::StateMachine* flow = fsm::StateMachine::Find("GameFlow");
  if (flow == nullptr || !flow->IsRunning()) {
    std::printf("flow: not running\n");
    return;
  }
  auto number = [&](const char* name) {
    std::shared_ptr<fsm::Variable> variable = flow->FindVariable(name);
    return variable != nullptr ? variable->value().GetInt() : 0;
  };
  std::printf("flow: state '%s', level %d, %d fights won%s\n", flow->ActiveStateName().c_str(), number("level"),
              number("fights"), flow->enabled() ? "" : " (paused for the ad requests)");
}

int Run(const HostOptions& options) {
  // Everything the run needs from outside is checked before anything starts, so that a run
  // that cannot do what was asked says why and ends at once, with status 2.
  engine::ScreenSettings screen;
  if (!ParseScreen(options.screen, screen)) {
    std::fprintf(stderr, "arena: --screen expects WIDTHxHEIGHT in pixels, each from 1 to %d, not '%s'\n",
                 kMaxScreenSide, options.screen.c_str());
    return 2;
  }
  if (options.every > 0 && options.shots.empty()) {
    std::fprintf(stderr, "arena: --every needs --shots DIR, the folder the frames go to\n");
    return 2;
  }
  if (options.noRender && (!options.shot.empty() || !options.shots.empty())) {
    std::fprintf(stderr, "arena: --no-render draws nothing, so there is nothing for --shot or --shots to write\n");
    return 2;
  }
  if (!std::filesystem::is_directory(options.content)) {
    std::fprintf(stderr, "arena: the content folder '%s' does not exist\n", options.content.c_str());
    return 2;
  }
  if (!std::filesystem::is_regular_file(std::filesystem::path(options.content) / "Scenes" / "Game.json")) {
    std::fprintf(stderr, "arena: the content folder '%s' has no game scene (Scenes/Game.json)\n",
                 options.content.c_str());
    return 2;
  }
  std::filesystem::path data = options.data;
  std::string error;
  for (const char* part : {"persistent", "cache"}) {
    if (!CanWriteFolder(data / part, error)) {
      std::fprintf(stderr, "arena: cannot use the data folder '%s': %s\n", data.string().c_str(), error.c_str());
      return 2;
    }
  }
  const std::filesystem::path shotFolder = options.shots.empty() ? data / "shots" : std::filesystem::path(options.shots);
  if (!options.shots.empty() && !CanWriteFolder(shotFolder, error)) {
    std::fprintf(stderr, "arena: cannot write shots to '%s': %s\n", options.shots.c_str(), error.c_str());
    return 2;
  }
  const bool session = options.frames < 0;
  if (!options.report.empty()) {
    const std::filesystem::path parent = std::filesystem::absolute(options.report).parent_path();
    if (!session) {
      std::fprintf(stderr, "arena: --report describes a session; it cannot go with --frames\n");
      return 2;
    }
    if (std::filesystem::is_directory(options.report) || !CanWriteFolder(parent, error)) {
      std::fprintf(stderr, "arena: cannot write the report to '%s': %s\n", options.report.c_str(),
                   std::filesystem::is_directory(options.report) ? "it is a folder" : error.c_str());
      return 2;
    }
  }
  if (!options.probe.empty() && !http::Url::Parse(options.probe)) {
    std::fprintf(stderr, "arena: --probe expects an http or https address, not '%s'\n",
                 TapScript::Printable(options.probe, 200).c_str());
    return 2;
  }
  for (const auto& [name, address] : {std::pair<const char*, const std::string&>{"--queue-server", options.queueServer},
                                      std::pair<const char*, const std::string&>{"--asset-server", options.assetServer}}) {
    if (!address.empty() && address != "none" && !http::Url::Parse(address)) {
      std::fprintf(stderr, "arena: %s expects an http or https address, not '%s'\n", name,
                   TapScript::Printable(address, 200).c_str());
      return 2;
    }
  }
  if (options.assetServer == "none") {
    std::fprintf(stderr, "arena: --asset-server expects an http or https address, not 'none'\n");
    return 2;
  }
  if (!options.country.empty() && !IsCountryCode(options.country)) {
    std::fprintf(stderr, "arena: --country expects a three-letter country code (DEU, FRA, ...), not '%s'\n",
                 TapScript::Printable(options.country, 200).c_str());
    return 2;
  }
  app::TapPlan taps;
  const bool tapping = !options.taps.empty() || options.demoTaps;
  if (tapping && !app::LoadTaps(options.taps, taps, std::cerr)) return 2;

  // A session prints its steps; the raw engine log goes to standard error only when asked for.
  // Its info lines (the mechanisms' "why no ad" lines among them) pass the logger's filter as
  // in a development build.
  engine::Debug::SetStandardErrorEnabled(!options.quiet && (!session || options.verbose));
  if (session)
    Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(Pellago::FilteredLoggerConfigurator::BuildKind::Development);
  LogTally tally;
  engine::Engine engine(engine::EngineSettings{.contentFolder = options.content,
                                               .persistentFolder = (data / "persistent").string(),
                                               .cacheFolder = (data / "cache").string(),
                                               .clock = std::make_shared<engine::ManualClock>(),
                                               .screen = screen});
  // The preferences the run starts from, and every change it makes, when asked.
  app::PreferenceTrace preferenceTrace(options.tracePreferences ? stdout : nullptr);
  // The framework starts once the first scene has loaded (that is Core's first use).
  base::Subscription coreStartup = Pellago::Core::InstallStartupHook(engine);
  std::printf("%s %s (%s)\n", engine::Application::productName().c_str(), engine::Application::version().c_str(),
              engine::Application::identifier().c_str());
  std::printf("content: %s\ndata:    %s\n", options.content.c_str(), data.string().c_str());

  // The device: native plugins, locale, remote configuration. Declared after the engine so
  // that it goes first.
  app::DevicePlugins device;
  // A session runs under the shipped remote pacing unless another remote configuration is given.
  const std::string remoteConfig = !options.remoteConfig.empty() || !session
                                       ? options.remoteConfig
                                       : (std::filesystem::path(options.content) / "Session" / "remote-config.json").string();
  if (!remoteConfig.empty() && (!options.remoteConfig.empty() || std::filesystem::exists(remoteConfig))) {
    std::string error;
    if (!device.LoadRemoteConfig(remoteConfig, error)) {
      std::fprintf(stderr, "arena: --remote-config: %s\n", error.c_str());
      return 2;
    }
  }
  if (std::string error; !device.SetConversion(options.conversion, error)) {
    std::fprintf(stderr, "arena: --conversion: %s\n", error.c_str());
    return 2;
  }
  app::DevicePlugins::Mediation mediation = options.mediation;
  // --fill, else --mediation-fill, else what the run plays by default: a session sees some
  // loads go unfilled, a plain run fills every one.
  if (options.fill >= 0)
    mediation.fillPercent = std::llround(options.fill * 100);
  else if (mediation.fillPercent < 0)
    mediation.fillPercent = session ? 85 : 100;
  if (session) mediation.seed = options.seed;
  device.SetMediation(mediation);
  app::AnswerConsentAs(device, options.consent);
  std::vector<app::AdRequest> adRequests;
  if (std::string error; !app::ParseAdRequests(options.ads, adRequests, error)) {
    std::fprintf(stderr, "arena: --ads: %s\n", error.c_str());
    return 2;
  }
  if (!options.country.empty()) device.plugins().deviceUtility->SetCountry(options.country);
  if (!options.advertisingId.empty()) device.SetAdvertisingId(options.advertisingId);
  if (options.allLogLevels) {
    Pellago::FilteredLoggerConfigurator::SetCurrentBuildKind(Pellago::FilteredLoggerConfigurator::BuildKind::Development);
  }
  if (!options.probe.empty()) {
    ConnectivityProbeSettings probe = AnalyticsTracker::ProbeSettings();
    probe.address = options.probe;
    AnalyticsTracker::SetProbeSettings(probe);
  }

  // The framework's and the game's types, the fighter's appearance builder and the shipped
  // game scene, whose load starts the framework.
  RegisterTypes();
  InstallAppearanceBuilder();
  Pellago::Vessen::Application::AttachToEngine(engine);
  // The scene's flow graph starts the SDK once the framework is up (its start action).

  // The session's steps go to standard output as they happen, the download progress line in
  // place when that is a terminal. Declared before the queue server, whose threads report to
  // the timeline until the server stops.
  app::SessionConsole console(stdout, ::isatty(STDOUT_FILENO) == 1);
  app::SessionTimeline timeline;

  // The cross-promotion queues come from the reference server on 127.0.0.1, unless another
  // queue server is named.
  std::unique_ptr<queue_server::QueueServer> queueServer;
  if (options.queueServer.empty()) {
    queue_server::Options serverOptions;
    // What the server answered, as steps of the session (its API requests; the files it
    // serves show as the downloads' own steps).
    if (session)
      serverOptions.requestLog = [&timeline](const std::string& line) {
        if (std::optional<std::string> step = app::QueueServerStep(line)) timeline.Post(app::lanes::QueueServer, *step);
      };
    serverOptions.catalogue = std::filesystem::path(options.content) / "CrossPromo" / "catalogue.json";
    // Port 0 takes a free port; a later run on the same data folder asks for the port the last
    // one had, so that the creatives' addresses, and with them the cached files, stay the
    // same (a warm start downloads nothing again). A port that is taken by now falls back to 0.
    const std::filesystem::path portFile = data / "queue-server-port";
    if (std::ifstream in(portFile); in) {
      int port = 0;
      if (in >> port && port > 1023 && port < 65536) serverOptions.port = port;
    }
    const bool remembered = serverOptions.port != 0;
    queue_server::Options fallback = serverOptions;
    fallback.port = 0;
    queueServer = std::make_unique<queue_server::QueueServer>(std::move(serverOptions));
    try {
      try {
        queueServer->Start();
      } catch (const std::exception&) {
        if (!remembered) throw;
        queueServer = std::make_unique<queue_server::QueueServer>(std::move(fallback));
        queueServer->Start();
      }
      std::ofstream(portFile, std::ios::trunc) << queueServer->Port() << "\n";
      PointCrossPromotionAt(queueServer->BaseUrl(), /*bannerContainerThere=*/true);
      std::printf("queue server: the reference server at %s\n", queueServer->BaseUrl().c_str());
    } catch (const std::exception& failure) {
      // Content without a catalogue still runs; the cross-promotion service then asks no
      // server at all rather than the configured one.
      queueServer.reset();
      AskNoQueueServer();
      std::printf("queue server: none (%s); cross-promotion asks no server\n", failure.what());
    }
  } else if (options.queueServer == "none") {
    AskNoQueueServer();
    std::printf("queue server: none; cross-promotion asks no server\n");
  } else {
    PointCrossPromotionAt(options.queueServer, /*bannerContainerThere=*/false);
    std::printf("queue server: %s\n", options.queueServer.c_str());
  }

  // The assets service's file server: the one named, else the embedded server, which serves
  // the catalogue's files.
  if (const std::string assets = !options.assetServer.empty() ? options.assetServer
                                 : queueServer != nullptr    ? queueServer->BaseUrl()
                                                             : std::string();
      !assets.empty()) {
    PointAssetsAt(assets);
    std::printf("asset server: %s\n", assets == (queueServer != nullptr ? queueServer->BaseUrl() : "")
                                           ? ("the reference server at " + assets).c_str()
                                           : assets.c_str());
  }

  // The analytics tracker asks whether the network is up before it reports a failed advert:
  // with the embedded server running, it asks that one, so a run talks to no outside host.
  if (options.probe.empty() && queueServer != nullptr) {
    ConnectivityProbeSettings probe = AnalyticsTracker::ProbeSettings();
    probe.address = queueServer->BaseUrl() + "ping";
    AnalyticsTracker::SetProbeSettings(probe);
  }
  std::printf("connectivity probe: %s\n", AnalyticsTracker::ProbeSettings().address.c_str());

  // The renderer, unless told not to draw; a machine without an OpenGL context runs the
  // same game without pictures.
  std::unique_ptr<engine::render::FrameRenderer> renderer;
  std::string noRenderer = "--no-render was given";
  if (!options.noRender) {
    renderer = engine::render::FrameRenderer::Create({.rasterThreads = 4}, noRenderer);
    if (renderer == nullptr && (!options.shot.empty() || !options.shots.empty())) {
      std::fprintf(stderr, "arena: cannot draw the shots asked for: %s\n", noRenderer.c_str());
      return 1;
    }
    std::printf("rendering: %s\n", renderer != nullptr ? renderer->rendererName().c_str() : ("off, " + noRenderer).c_str());
  }
  app::FrameShots shots(std::move(renderer), noRenderer, shotFolder);

  std::optional<std::string> game = engine::SceneFiles::Register("Scenes/Game");
  if (!game) {
    std::fprintf(stderr, "arena: the game scene in '%s' could not be read (Scenes/Game.json; see the engine log)\n",
                 options.content.c_str());
    return 2;
  }
  std::optional<app::Session> play;
  if (session) {
    play.emplace(engine, device,
                 app::SessionOptions{.seed = options.seed, .minutes = options.minutes, .consent = options.consent,
                                     .fill = mediation.fillPercent / 100.0, .persistent = data / "persistent"},
                 timeline, console);
    std::printf("session: seed %lld, %s %s of game time, consent %s, mediation fill %lld%%\n", options.seed,
                base::ToText(options.minutes).c_str(), options.minutes == 1 ? "minute" : "minutes",
                options.consent.c_str(), mediation.fillPercent);
    std::fflush(stdout);
    play->BeforeStart();
    play->SetQueueServer(queueServer.get());
  }
  engine::SceneManager::LoadScene(*game);

  if (options.every > 0) shots.EveryNthFrame(engine, options.every);
  int sessionStatus = 0;
  if (play) {
    sessionStatus = play->Play(kFrameStep);
    console.EndProgress();
  } else {
    for (long long frame = 0; frame < options.frames; ++frame) {
      device.WaitForAnswers();
      engine.Tick(kFrameStep);
    }
    // The queue answer and the creatives come over sockets in real time: frames without game
    // time let them in (for at most 5 seconds), so the summary shows what the queues hold.
    if (auto service = Pellago::Core::GetService<Pellago::CrossPromo::CrossPromoService>();
        service && service->IsInitialized()) {
      using Pellago::CrossPromo::AdUnit;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < until &&
             !(service->IsAdAvailable(AdUnit::Interstitial) && service->IsAdAvailable(AdUnit::Rewarded) &&
               service->IsAdAvailable(AdUnit::Banner) && service->IsAdAvailable(AdUnit::EmbeddedSquare))) {
        engine.Tick(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  int status = shots.failures() > 0 ? 1 : 0;
  // Ad requests and taps (the tester overlay's buttons ask for adverts) come after the frames,
  // once the SDK has started its mediation provider and the provider's first loads have
  // answered: an advert asked for earlier is served by whatever happened to be ready first.
  if (!adRequests.empty() || tapping) {
    // The flow's first state starts the SDK once the framework has started on its threads:
    // frames without game time let that in (for at most 10 seconds) without moving the flow on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Velkor::Existing() == nullptr && std::chrono::steady_clock::now() < until) {
      engine.Tick(0.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The game's flow asks for adverts of its own (banners, interstitials between fights):
    // it waits while the requests run, so that what they print is theirs alone.
    if (!adRequests.empty())
      if (fsm::StateMachine* flow = fsm::StateMachine::Find("GameFlow")) flow->SetEnabled(false);
    app::WaitForMediation(engine, kFrameStep, static_cast<double>(options.mediation.latencyMs) / 1000.0, std::cout);
  }
  int adStatus = 0;
  if (!adRequests.empty()) {
    adStatus = app::RunAdRequests(engine, adRequests, kFrameStep, std::cout);
    std::cout.flush();
  }
  // Taps come after the frames, once the scene has started; the textures are written after them.
  std::string textureFolder = options.out;
  if (tapping) {
    const int tapStatus =
        app::RunTaps(engine, taps, kFrameStep, shots.canRender() ? shots.Handler() : TapScript::ShotHandler{}, std::cout);
    std::cout.flush();
    status = std::max(status, tapStatus);
    if (textureFolder.empty()) textureFolder = (data / "textures").string();
  }
  shots.Stop(engine);
  if (!options.shot.empty()) {
    if (shots.WriteNow(options.shot, error)) {
      std::printf("wrote %s\n", options.shot.c_str());
    } else {
      std::fprintf(stderr, "arena: --shot: %s\n", error.c_str());
      status = 1;
    }
  }
  if (!textureFolder.empty()) {
    std::string error;
    for (const std::filesystem::path& file : app::WriteFighterTextures(textureFolder, error))
      std::printf("wrote %s\n", file.string().c_str());
    if (!error.empty()) {
      std::fprintf(stderr, "arena: --out: %s\n", error.c_str());
      status = 1;
    }
  }

  if (play) {
    std::printf("\n");
    for (const std::string& line : play->SummaryLines()) std::printf("%s\n", line.c_str());
    if (!options.report.empty()) {
      app::SessionReportData report = play->ReportData();
      std::string textureError;
      for (auto& [name, png] : app::EncodeFighterTextures(textureError))
        report.textures.push_back({name, std::string(png.begin(), png.end())});
      if (app::WriteSessionReport(options.report, report, error)) {
        std::printf("report: %s\n", options.report.c_str());
      } else {
        std::fprintf(stderr, "arena: --report: %s\n", error.c_str());
        status = 1;
      }
    }
  }
  PrintFramework();
  PrintSdk();
  // A session's summary has counted the embedded server's requests already.
  PrintCrossPromotion(play ? nullptr : queueServer.get());
  PrintFlow();
  engine::Scene& scene = engine::SceneManager::GetActiveScene();
  std::printf("ran %d frames, %.2f s of game time\n", engine::Time::frameCount(), engine::Time::timeAsDouble());
  const engine::InstancedDrawList& draws = engine::Graphics::LastFrameDraws();
  std::printf("instanced draws: %d in the last frame, %zu instances\n", draws.drawCount(), draws.instanceCount());
  std::printf("active scene: '%s' with %d root objects; persistent scene: %d root objects\n", scene.name().c_str(),
              scene.rootCount(), engine::SceneManager::GetPersistentScene().rootCount());
  if (engine::render::FrameRenderer* r = shots.renderer(); r != nullptr && r->frame() != nullptr) {
    const engine::render::FrameStats& last = r->stats();
    std::printf("last picture: frame %d, %d x %d, %d draw calls (%d meshes, %d instanced groups of %zu instances, "
                "%d UI batches)\n",
                last.frame, last.width, last.height, last.drawCalls, last.meshDrawCalls, last.instancedDrawCalls,
                last.instances, last.uiDrawCalls);
  }
  if (shots.written() > 0)
    std::printf("pictures: %d written (named shots and frames in %s)\n", shots.written(), shots.folder().string().c_str());
  std::printf("engine log: %d errors, %d exceptions, %d warnings, %d messages\n", tally.Count(engine::LogType::Error),
              tally.Count(engine::LogType::Exception), tally.Count(engine::LogType::Warning),
              tally.Count(engine::LogType::Log));
  engine.FirstSceneLoaded.Unsubscribe(coreStartup);
  if (status == 0) status = adStatus;
  if (status == 0) status = sessionStatus;
  return tally.Count(engine::LogType::Exception) == 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  app::OptionParser parser("arena", "Boots the engine on the content folder, runs the game and prints a summary.");
  parser.Text("content", "DIR", "the content folder (default: the source tree's content/)", &options.content)
      .Text("data", "DIR", "where the application keeps its data (default: ./arena-data)", &options.data)
      .Integer("frames", "N",
               "run N frames at 60 per second and print a summary, instead of playing a session (the main job)", 0,
               10'000'000, &options.frames)
      .Integer("seed", "N", "the session's random seed: fights, outcomes and the mediation SDK's answers (default: 1)",
               0, 2'147'483'647, &options.seed)
      .Number("minutes", "M", "the session's length in minutes of game time (default: 10)", 0.05, 600, &options.minutes)
      .Choice("consent", "ANSWER",
              "how the player answers the consent popup: granted (default), denied (accepts the privacy policy, "
              "refuses tracking) or ask-later (leaves it open)",
              {"granted", "denied", "ask-later"}, &options.consent)
      .Number("fill", "RATE", "the chance from 0 to 1 that a mediation load fills (default in a session: 0.85)", 0, 1,
              &options.fill)
      .Text("report", "FILE", "after the session, write its report there as one self-contained HTML page",
            &options.report)
      .Flag("verbose", "in a session, also echo the engine log on standard error", &options.verbose)
      .Flag("quiet", "keep the engine log off standard error", &options.quiet)
      .Text("out", "DIR", "after the run, write the fighter's composed textures there as skin.png and clothing.png",
            &options.out)
      .Text("remote-config", "FILE",
            "serve the key/value pairs of this JSON file as the app-services remote configuration",
            &options.remoteConfig)
      .Text("taps", "FILE",
            "after the frames, drive the customization screen with the tap script in FILE, then write the "
            "fighter's textures (to --out, else DATA/textures)",
            &options.taps)
      .Flag("demo-taps", "the same with the built-in tour of the screen", &options.demoTaps)
      .Text("screen", "WxH", "the device's screen in pixels, and so the size of every picture (default: 1280x720)",
            &options.screen)
      .Flag("no-render", "draw nothing: no OpenGL context is made", &options.noRender)
      .Text("shot", "FILE", "after the run, draw the last frame and write it to FILE as PNG", &options.shot)
      .Text("shots", "DIR", "where the tap script's named shots and --every's frames go (default: DATA/shots)",
            &options.shots)
      .Integer("every", "N", "with --shots: draw every N-th frame and write it as frame-NNNNNN.png", 1, 10'000'000,
               &options.every)
      .Text("conversion", "KIND",
            "what the attribution SDK answers for the install: organic (default), non-organic, failure or never",
            &options.conversion)
      .Text("ads", "LIST",
            "after the frames, ask for adverts as the game would: comma-separated interstitial:PLACEMENT, "
            "rewarded:PLACEMENT and banner:SECONDS",
            &options.ads)
      .Integer("mediation-seed", "N", "the mediation SDK's random seed (default: 1)", 0, 1'000'000'000,
               &options.mediation.seed)
      .Integer("mediation-fill", "PERCENT", "the chance that a mediation load fills, as --fill (default: 100; in a session: 85)", 0, 100,
               &options.mediation.fillPercent)
      .Integer("mediation-latency", "MS", "the longest mediation load time in milliseconds (default: 500)", 0, 60'000,
               &options.mediation.latencyMs)
      .Integer("mediation-reward", "PERCENT", "the chance that a mediation video rewards (default: 100)", 0, 100,
               &options.mediation.rewardPercent)
      .Integer("mediation-display-fail", "PERCENT",
               "the chance that a mediation advert fails to display when shown (default: 0)", 0, 100,
               &options.mediation.displayFailPercent)
      .Flag("reward-after-hidden", "the mediation SDK reports the reward after the video closes",
            &options.mediation.rewardAfterHidden)
      .Text("probe", "URL",
            "the page the analytics tracker asks before it reports a failed advert (default: the embedded reference "
            "server's /ping, else https://example.com/)",
            &options.probe)
      .Text("country", "CODE", "the device's country as three letters, as its native utility reports it (default: none)",
            &options.country)
      .Text("queue-server", "URL",
            "the cross-promotion queue server's base address, or none for no cross-promotion adverts (default: the "
            "reference server, started in-process on 127.0.0.1 with the content folder's catalogue)",
            &options.queueServer)
      .Flag("all-log-levels",
            "let every level of the framework's log through, info lines included, as a development build does",
            &options.allLogLevels)
      .Text("advertising-id", "ID", "the advertising identifier the device reports (default: the plugins' own)",
            &options.advertisingId)
      .Flag("trace-preferences",
            "print the stored preferences at the start and every change as it is made and once it is stored",
            &options.tracePreferences)
      .Text("asset-server", "URL",
            "the assets service's file server (default: the embedded reference server); with --queue-server too, "
            "nothing is started locally",
            &options.assetServer)
      .OptionalText("check-config", "FILE",
                    "check the framework configuration (default: the content folder's Core/config.json) against "
                    "the registered node types, print each finding with its line and column, and exit: 0 when it "
                    "fits, 1 when there are findings",
                    &options.checkConfig, &options.configFile);
  try {
    if (!parser.Parse(argc, argv)) {
      std::fputs(parser.Help().c_str(), stdout);
      return 0;
    }
  } catch (const app::OptionError& error) {
    std::fprintf(stderr, "arena: %s\n", error.what());
    return 2;
  }
  // A reader that follows the run line by line (a test that kills it at a chosen moment)
  // sees each line when it is printed, not when a buffer fills.
  if (options.tracePreferences) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    if (options.checkConfig) {
      RegisterTypes();
      const std::string file = !options.configFile.empty()
                                   ? options.configFile
                                   : (std::filesystem::path(options.content) / "Core" / "config.json").string();
      return app::CheckConfig(file, std::cout, std::cerr);
    }
    return Run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "arena: %s\n", error.what());
    return 1;
  }
}
