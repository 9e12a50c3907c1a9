// FileDownloadRequest: one HTTP download into a file, reported on the main thread.
//
//   auto download = std::make_shared<FileDownloadRequest>(url, "Temp/a", TargetDirectory::PersistentDataPath, 60000);
//   download->Succeded.Subscribe([](FileDownloadRequest& d) { ... });
//   download->StartDownload();
//
// The transfer runs on the HTTP client's worker thread and goes straight to disk; the file
// appears under its name only once it is complete (the client writes a hidden sibling and
// renames it), so a failed, cancelled or killed download never leaves half a file there.
// `Timeout` (milliseconds) is a stall limit: a transfer that receives nothing for longer ends
// with code 2, however long a steadily arriving file takes in all.
//
// Outcome: exactly one of Succeded and Failed, then Executed. Failures set Error and
// StatusCode (a FileDownloaderStatusCode). With DispatchEventsInMainThread (the default comes
// from DispatchEventsToMainThreadByDefault) every event is raised on the main thread through
// ThreadUtility; otherwise where it happens (the worker thread for transfer outcomes).
//
// A request keeps itself alive until its outcome has been raised, so the caller may drop it.
// Threads: create, start and cancel on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/event.h"
#include "framework/core/file_utility.h"
#include "platform/http/http_client.h"

namespace Pellago::Assets {

class FileDownloadRequest : public std::enable_shared_from_this<FileDownloadRequest> {
 public:
  static inline std::atomic<bool> DispatchEventsToMainThreadByDefault{true};
  // Every download the process starts, raised on the main thread as it starts: for tools
  // that watch all downloads (the host program's progress line), not for the requests' owners.
  static inline base::Event<const std::shared_ptr<FileDownloadRequest>&> Started;

  FileDownloadRequest(std::string fileUrl, const std::string& destinationPath,
                      Utility::TargetDirectory targetDirectory, int timeout);
  ~FileDownloadRequest();
  FileDownloadRequest(const FileDownloadRequest&) = delete;
  FileDownloadRequest& operator=(const FileDownloadRequest&) = delete;

  const std::string fileUrl;
  // Absolute.
  const std::string destinationPath;
  const int Timeout;

  base::Event<float> DownloadProgressChangedTo;
  base::Event<> DownloadProgressChanged;
  base::Event<FileDownloadRequest&> Succeded;
  base::Event<FileDownloadRequest&> Failed;
  base::Event<FileDownloadRequest&> Executed;

  bool OverwriteIfExists = false;
  bool DispatchEventsInMainThread = DispatchEventsToMainThreadByDefault.load();

  float DownloadProgress() const { return downloadProgress_; }
  // The bytes the transfer has received so far (any thread; also without an announced length).
  std::uint64_t BytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }
  bool Completed() const { return completed_; }
  const std::string& Error() const { return error_; }
  int StatusCode() const { return statusCode_; }
  // The answer's headers, once the transfer has ended.
  const http::Response& Response() const { return response_; }

  void StartDownload();
  // Cancels a running transfer and reports it at once: Failed with code 401, then Executed
  // (what the transfer reports afterwards is ignored).
  void CancelDownload();

 private:
  void BeginTransfer();
  void OnTransferEnded(const http::Response& response);
  void Fail(const std::string& error, int statusCode);
  void Succeed();
  void Dispatch(std::function<void()> action);

  http::HttpClient client_;
  http::Download transfer_;
  std::shared_ptr<FileDownloadRequest> keepAlive_;
  std::atomic<float> latestProgress_{0.0f};
  std::atomic<std::uint64_t> bytesReceived_{0};
  std::atomic<bool> progressQueued_{false};
  bool started_ = false;
  // The outcome has been decided (raised, or queued for the main thread).
  bool reported_ = false;
  std::atomic<bool> cancelled_{false};
  float downloadProgress_ = 0.0f;
  bool completed_ = false;
  std::string error_;
  int statusCode_ = 0;
  http::Response response_;
};

}  // namespace Pellago::Assets
