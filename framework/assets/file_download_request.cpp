/*
 * Runs one HTTP transfer into a file and turns whatever ends it into a single outcome.
 * StartDownload checks the destination, creates its folder and hands the transfer to the HTTP
 * client, whose callbacks come back through Dispatch. Each ending goes through Succeed or Fail,
 * which set reported_; CancelDownload and OnTransferEnded test that flag, so a late ending is
 * dropped. keepAlive_ holds the request from the start until its outcome.
 */
#include "framework/assets/file_download_request.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "framework/assets/assets_status_codes.h"
#include "framework/core/thread_utility.h"
#include "framework/logging/log.h"

namespace Pellago::Assets {

namespace fs = std::filesystem;

namespace {

std::string DestinationMessage(const std::string& path) {
  return base::Format(
      "Destination target file ({0}) exists. Set OverwriteIfExists to true, if you want to enable file overwrites.", path);
}

// The downloader's code for an answer that carries an HTTP status.
int CodeForStatus(int status) {
  // The limits are tested upwards, so each line needs only its upper bound: 404 gives
  // BadWebRequest and 503 ServerError. An unfollowed redirect such as 304 and anything from 600 up
  // also count as BadWebRequest.
  if (status < 200) return static_cast<int>(FileDownloaderStatusCode::BadWebRequest);
  if (status <= 299) return static_cast<int>(FileDownloaderStatusCode::Success);
  if (status <= 499) return static_cast<int>(FileDownloaderStatusCode::BadWebRequest);
  if (status <= 599) return static_cast<int>(FileDownloaderStatusCode::ServerError);
  return static_cast<int>(FileDownloaderStatusCode::BadWebRequest);
}

}  // namespace

// A timeout of zero or less gives the client a stall limit of 60000 ms, while the public Timeout
// keeps the value passed in.
FileDownloadRequest::FileDownloadRequest(std::string url, const std::string& path,
                                         Utility::TargetDirectory targetDirectory, int timeout)
    : fileUrl(std::move(url)),
      destinationPath(Utility::FileUtility::GetGlobalPathToFile(path, targetDirectory)),
      Timeout(timeout),
      client_(http::ClientOptions{.stallTimeout = std::chrono::milliseconds(timeout > 0 ? timeout : 60000)}) {}

FileDownloadRequest::~FileDownloadRequest() = default;

// With the flag off, the action runs before this returns, on the calling thread. The worker thread
// reads the flag without a lock, so set it before StartDownload.
void FileDownloadRequest::Dispatch(std::function<void()> action) {
  if (DispatchEventsInMainThread) {
    Utility::ThreadUtility::ExecuteOnMainThread(std::move(action));
  } else {
    action();
  }
}

void FileDownloadRequest::StartDownload() {
  // started_ is never reset, so a retry needs a new request.
  if (started_) return;
  started_ = true;
  // Requires that a shared_ptr already owns the request; otherwise shared_from_this throws, and
  // this line is outside the try block.
  keepAlive_ = shared_from_this();
  Started.Raise(keepAlive_);
  // filesystem_error derives from std::exception, so its handler has to come first. Both end with
  // FileSaveFailed and differ only in the text.
  try {
    BeginTransfer();
  } catch (const std::filesystem::filesystem_error& error) {
    Fail(base::Format("Unhandled IO exception during file download.\n{0} ", error.what()),
         static_cast<int>(FileDownloaderStatusCode::FileSaveFailed));
  } catch (const std::exception& error) {
    Fail(base::Format("Unhandled exception during file download.\n{0} ", error.what()),
         static_cast<int>(FileDownloaderStatusCode::FileSaveFailed));
  }
}

void FileDownloadRequest::BeginTransfer() {
  std::error_code ec;
  if (!fs::path(destinationPath).is_absolute()) {
    // Without its folder a relative path would land wherever the process happens to run.
    Fail(base::Format("Unhandled IO exception during file download.\n{0} ",
                      "The destination " + destinationPath + " is not inside a folder of the application."),
         static_cast<int>(FileDownloaderStatusCode::FileSaveFailed));
    return;
  }
  // When the check itself fails, exists returns false and the download goes on; a real problem
  // with the folder then shows up in create_directories.
  if (!OverwriteIfExists && fs::exists(destinationPath, ec)) {
    Fail(DestinationMessage(destinationPath), static_cast<int>(FileDownloaderStatusCode::FileAlreadyExist));
    return;
  }
  const fs::path parent = fs::path(destinationPath).parent_path();
  // A folder that already exists is not an error and leaves ec clear.
  fs::create_directories(parent, ec);
  if (ec) {
    // An exhausted disk quota is reported like a full disk.
    if (ec.value() == ENOSPC || ec.value() == EDQUOT) {
      Log::Error("Can't start download, because disk is full");
      Fail("There is no space on the disk to download the file",
           static_cast<int>(FileDownloaderStatusCode::NoSpaceOnDisk));
    } else {
      Fail(base::Format("Unhandled IO exception during file download.\n{0} ", ec.message()),
           static_cast<int>(FileDownloaderStatusCode::FileSaveFailed));
    }
    return;
  }

  // The callbacks hold weak references, so they do not prolong the request's life; once it is
  // gone, lock() gives null and they do nothing.
  std::weak_ptr<FileDownloadRequest> weak = weak_from_this();
  transfer_ = client_.DownloadToFile(
      {.url = fileUrl, .path = destinationPath},
      {.progress =
           [weak](const http::Progress& progress) {
             std::shared_ptr<FileDownloadRequest> self = weak.lock();
             // Counted before the test of total, so BytesReceived also advances when the server
             // announces no length.
             if (self) self->bytesReceived_.store(progress.received, std::memory_order_relaxed);
             if (!self || progress.total == 0) return;
             self->latestProgress_.store(std::min(progress.Fraction(), 1.0f));
             // At most one report waits for the main thread at a time, and it carries the latest
             // value: a frame-rate pump then sees one report a frame, not one per piece received.
             if (self->progressQueued_.exchange(true)) return;
             self->Dispatch([self] {
               // Cleared before the value is read: a piece arriving after the read can then queue
               // its own report, and its progress is not lost. If 0.10 is queued and 0.15 and 0.20
               // arrive before this runs, one event carries 0.20.
               self->progressQueued_ = false;
               const float fraction = self->latestProgress_.load();
               // A newer value may already have been read by the previous report, which leaves
               // this one nothing to raise.
               if (fraction == self->downloadProgress_) return;
               self->downloadProgress_ = fraction;
               self->DownloadProgressChangedTo.Raise(fraction);
               self->DownloadProgressChanged.Raise();
             });
           },
       .completed =
           [weak](const http::Response& response) {
             std::shared_ptr<FileDownloadRequest> self = weak.lock();
             if (!self) return;
             // The closure takes a copy of the response, because it may run after the client's
             // callback has returned.
             self->Dispatch([self, response] { self->OnTransferEnded(response); });
           }});
}

void FileDownloadRequest::CancelDownload() {
  // Has no effect before the start or after an outcome, so a finished download cannot turn into a
  // cancelled one.
  if (!started_ || reported_) return;
  cancelled_ = true;
  transfer_.Cancel();
  // Reported now rather than when the worker gets to it: the caller is done with the
  // download, and a framework that is stopping may never pump the worker's report.
  Fail("Request has been cancelled.", static_cast<int>(FileDownloaderStatusCode::WebRequestCanceled));
}

void FileDownloadRequest::OnTransferEnded(const http::Response& response) {
  if (reported_) return;  // cancelled meanwhile
  // Stored before the outcome is decided, so handlers of Failed can read the answer's headers too.
  response_ = response;
  if (cancelled_ || response.error == http::TransportError::Cancelled) {
    Fail("Request has been cancelled.", static_cast<int>(FileDownloaderStatusCode::WebRequestCanceled));
    return;
  }
  switch (response.error) {
    case http::TransportError::None: break;
    case http::TransportError::Timeout:
      Fail(std::string(GetMessage(FileDownloaderStatusCode::Timeout)), static_cast<int>(FileDownloaderStatusCode::Timeout));
      return;
    case http::TransportError::NoSpace:
      Log::Error("Can't start download, because disk is full");
      Fail("There is no space on the disk to download the file",
           static_cast<int>(FileDownloaderStatusCode::NoSpaceOnDisk));
      return;
    case http::TransportError::WriteFailed:
      Fail(base::Format("Unhandled IO exception during file download.\n{0} ", response.errorMessage),
           static_cast<int>(FileDownloaderStatusCode::FileSaveFailed));
      return;
    default:
      // A transfer that broke off after a success status is still a failure: it must not map
      // onto the success code its status alone would give.
      Fail(response.errorMessage, response.statusCode >= 200 && response.statusCode <= 299
                                      ? static_cast<int>(FileDownloaderStatusCode::UnknownError)
                                      : CodeForStatus(response.statusCode));
      return;
  }
  // The transfer itself went well here, but the server may still have refused: a 404 ends with
  // code 400, and only the error text keeps the 404.
  if (!response.IsSuccessStatusCode()) {
    Fail(base::Format("The remote server returned an error: ({0}).", response.statusCode),
         CodeForStatus(response.statusCode));
    return;
  }
  Succeed();
}

// Raises its events directly, since OnTransferEnded, its caller, has already come through
// Dispatch.
void FileDownloadRequest::Succeed() {
  reported_ = true;
  completed_ = true;
  statusCode_ = static_cast<int>(FileDownloaderStatusCode::Success);
  // The local reference keeps the request alive through both events, even if a handler drops the
  // last outside one. Moving it out of the member also ends the request's ownership of itself.
  std::shared_ptr<FileDownloadRequest> self = std::move(keepAlive_);
  Succeded.Raise(*this);
  Executed.Raise(*this);
}

// The state is set at once and the events go through Dispatch, so StatusCode and Error may be
// readable before Failed is raised.
void FileDownloadRequest::Fail(const std::string& error, int statusCode) {
  reported_ = true;
  error_ = error;
  statusCode_ = statusCode;
  std::shared_ptr<FileDownloadRequest> self = std::move(keepAlive_);
  // Capturing self keeps the request alive while the action waits for the main thread; the
  // captured this relies on it.
  Dispatch([self, this] {
    Failed.Raise(*this);
    Executed.Raise(*this);
  });
}

}  // namespace Pellago::Assets
