/*
 * Turns the numeric results of downloads and asset requests into English text, and translates
 * download codes into asset codes. The functions are lookups without shared state, so they can be
 * called in any order. Their switches have no default branch, which lets a compiler warn when an
 * enumerator is added without a case; the return after each switch takes the integers that match
 * no enumerator.
 */
#include "framework/assets/assets_status_codes.h"

namespace Pellago::Assets {

// The views point at string literals, so they stay valid for the whole run. A value cast from an
// unlisted integer, such as 404, gives an empty view whose data() is null.
std::string_view GetMessage(FileDownloaderStatusCode code) {
  switch (code) {
    case FileDownloaderStatusCode::Success: return "File has been successfully downloaded.";
    case FileDownloaderStatusCode::UnknownError: return "Unknown file downloading error.";
    case FileDownloaderStatusCode::Timeout: return "Request timed out.";
    case FileDownloaderStatusCode::FileSaveFailed: return "Unknown error while saving file on disk.";
    case FileDownloaderStatusCode::NoSpaceOnDisk: return "Not enough space on disk to save file.";
    case FileDownloaderStatusCode::FileAlreadyExist:
      return "Destination target file exists. Set OverwriteIfExists to true, if you want to enable file overwrites";
    case FileDownloaderStatusCode::BadWebRequest: return "Invalid web request.";
    case FileDownloaderStatusCode::WebRequestCanceled: return "Web request has been cancelled.";
    case FileDownloaderStatusCode::ServerError: return "Unknown server error.";
  }
  return {};
}

std::string_view GetMessage(AssetsRequestStatusCode code) {
  switch (code) {
    case AssetsRequestStatusCode::Success: return "Loading the resource has loaded successfully.";
    // Unlike the downloader's UnknownError, this one has no text; a caller that must show
    // something has to supply its own.
    case AssetsRequestStatusCode::UnknownError: return {};
    case AssetsRequestStatusCode::ResourceSaveFailed: return "Unknown error while saving the resource on disk.";
    case AssetsRequestStatusCode::NoSpaceOnDisk: return "Not enough space on disk to save the resource.";
    case AssetsRequestStatusCode::ResourceLoadFailed: return "Unknown error while loading the resource to memory.";
    case AssetsRequestStatusCode::BadWebRequest:
      return "Invalid web request. Check settings of the resource variant in the config.";
    case AssetsRequestStatusCode::WebRequestCanceled: return "Web request has been cancelled.";
    case AssetsRequestStatusCode::AlreadyDownloading: return "Already downloading the assets resource by another request.";
    case AssetsRequestStatusCode::ClientClosedRequest: return "Client closed the request.";
    case AssetsRequestStatusCode::ServerError: return "Unknown server error.";
  }
  return {};
}

AssetsRequestStatusCode AnalyzeFileDownloaderStatusCode(int fileDownloaderStatusCode) {
  // The cast is well defined for every int, because a scoped enumeration is stored as int by
  // default.
  switch (static_cast<FileDownloaderStatusCode>(fileDownloaderStatusCode)) {
    case FileDownloaderStatusCode::Success: return AssetsRequestStatusCode::Success;
    case FileDownloaderStatusCode::UnknownError: return AssetsRequestStatusCode::UnknownError;
    // Code 2 becomes 1, so the time-out text is lost as well: GetMessage gives nothing for the
    // result.
    case FileDownloaderStatusCode::Timeout: return AssetsRequestStatusCode::UnknownError;
    case FileDownloaderStatusCode::FileSaveFailed: return AssetsRequestStatusCode::ResourceSaveFailed;
    case FileDownloaderStatusCode::NoSpaceOnDisk: return AssetsRequestStatusCode::NoSpaceOnDisk;
    case FileDownloaderStatusCode::FileAlreadyExist: return AssetsRequestStatusCode::ResourceSaveFailed;
    case FileDownloaderStatusCode::BadWebRequest: return AssetsRequestStatusCode::BadWebRequest;
    case FileDownloaderStatusCode::WebRequestCanceled: return AssetsRequestStatusCode::WebRequestCanceled;
    case FileDownloaderStatusCode::ServerError: return AssetsRequestStatusCode::ServerError;
  }
  // An unlisted code such as 404 ends here as 1.
  return AssetsRequestStatusCode::UnknownError;
}

}  // namespace Pellago::Assets
