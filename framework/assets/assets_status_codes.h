// The result codes of file downloads and of asset requests, with their messages.
//
// FileDownloaderStatusCode is what a FileDownloadRequest ends with; AssetsRequestStatusCode
// is what asset callers see. AnalyzeFileDownloaderStatusCode maps the first onto the second
// (a time-out is an unknown error to asset callers, an existing target a save failure).
// Codes are plain ints on the requests, so that a code from a newer server or downloader
// still travels; the enumerations name the known ones.
//
// Threads: any.
#pragma once

#include <string_view>

namespace Pellago::Assets {

enum class FileDownloaderStatusCode {
  Success = 0,
  UnknownError = 1,
  Timeout = 2,
  FileSaveFailed = 100,
  NoSpaceOnDisk = 101,
  FileAlreadyExist = 102,
  BadWebRequest = 400,
  WebRequestCanceled = 401,
  ServerError = 500,
};

enum class AssetsRequestStatusCode {
  Success = 0,
  UnknownError = 1,
  ResourceSaveFailed = 100,
  NoSpaceOnDisk = 101,
  ResourceLoadFailed = 200,
  BadWebRequest = 400,
  WebRequestCanceled = 401,
  AlreadyDownloading = 402,
  ClientClosedRequest = 499,
  ServerError = 500,
};

// The message of a downloader code; empty for a code without one.
std::string_view GetMessage(FileDownloaderStatusCode code);
// The message of an asset code; empty for UnknownError and unknown codes.
std::string_view GetMessage(AssetsRequestStatusCode code);

// A downloader code (any int) as an asset code.
AssetsRequestStatusCode AnalyzeFileDownloaderStatusCode(int fileDownloaderStatusCode);

}  // namespace Pellago::Assets
