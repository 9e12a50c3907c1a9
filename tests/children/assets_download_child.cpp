// A process for the assets kill test: it downloads one file into an assets cache the way the
// assets service does, and is killed by the test while the body is still arriving.
//
//   assets_download_child <persistent folder> <url> <cache-relative path> <version>
//
// Exit code 0 once the file is stored, 1 when the download failed, 2 on bad arguments, 3 when
// nothing happened within a minute.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "base/register_types.h"
#include "framework/assets/asset_file_download_request.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/core/thread_utility.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/register_types.h"
#include "platform/engine/engine.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: assets_download_child <persistent folder> <url> <cache path> <version>\n";
    return 2;
  }
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
  Pellago::Assets::RegisterAssetsTypes();

  engine::Engine engine(engine::EngineSettings{.persistentFolder = argv[1]});
  Pellago::Vessen::Application::CacheRuntimeValues();
  Pellago::Utility::ThreadUtility::SetMainThreadId();

  int result = -1;
  auto request = std::make_shared<Pellago::Assets::AssetFileDownloadRequest>(
      argv[2], argv[3], static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)), 60000);
  request->StartDownload({}, [&](auto) { result = 0; }, [&](auto) { result = 1; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (result < 0 && std::chrono::steady_clock::now() < deadline) {
    Pellago::Utility::ThreadUtility::InvokeAwaitingCallbacks();
    engine.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::cout << "result " << result << std::endl;
  return result < 0 ? 3 : result;
}
