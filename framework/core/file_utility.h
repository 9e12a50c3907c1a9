// FileUtility: the framework's file operations, with every path relative to one of the
// application's folders (TargetDirectory).
//
//   FileUtility::WriteTextFile("AssetBundles/a.meta", json, TargetDirectory::PersistentDataPath);
//   if (FileUtility::FileExists("Core/defaults.json", TargetDirectory::StreamingAssets)) ...
//
// Folders come from Pellago::Vessen::Application (cached at start-up). Streaming assets are
// packaged files: their address is the package form "jar:file://<data path>!/assets/<path>",
// they can be checked and read but never changed (writes, moves and deletions there are
// refused with an error line and change nothing). The host engine keeps a package's files
// unpacked in its streaming-assets folder: the entries of a package file "<name>.apk" are
// looked up in the sub-folder "<name>.apk" of that folder, and those of the installed
// package (the data path) also directly in it. A file that the installed package lacks is
// looked up again in the package "base" beside it (split installs keep their assets there).
// Entries that would leave the folder ("..") are never found.
//
// Failures: an unknown TargetDirectory is an ArgumentOutOfRangeException for
// "targetDirectory"; a write whose parent folder cannot be derived and a move onto an
// existing file throw IOException; other file-system failures throw IOException with the
// system's reason. Reading a missing file throws IOException.
//
// Threads: any thread (the paths are cached values); the async writes run on a worker
// thread and complete their task there.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "framework/core/exceptions.h"

namespace Pellago::Utility {

enum class TargetDirectory { Global = 0, DataPath = 1, PersistentDataPath = 2, Cache = 3, StreamingAssets = 4 };

// A file-system operation failed.
class IOException : public Exception {
 public:
  using Exception::Exception;
};

class FileUtility {
 public:
  FileUtility() = delete;

  // The package form of the streaming-assets folder; {0} is the data path.
  static constexpr std::string_view StreamingAssetsPackageFormat = "jar:file://{0}!/assets";

  // Global: `relativePath` unchanged; DataPath, PersistentDataPath, Cache: joined to that
  // folder; StreamingAssets: joined to the package address.
  static std::string GetGlobalPathToFile(std::string_view relativePath, TargetDirectory targetDirectory);

  static bool FileExists(std::string_view path, TargetDirectory targetDirectory);
  static std::string ReadTextFile(std::string_view path, TargetDirectory targetDirectory);
  static std::vector<std::uint8_t> ReadBinaryFile(std::string_view path, TargetDirectory targetDirectory);

  // Each write replaces the file (creating its parent folder first); refused for
  // StreamingAssets. The text forms write UTF-8.
  static void WriteTextFile(std::string_view path, std::string_view text, TargetDirectory targetDirectory);
  static void WriteBinaryFile(std::string_view path, const std::vector<std::uint8_t>& data,
                              TargetDirectory targetDirectory);
  // The same on a worker thread; the task fails with the write's exception.
  static base::Task<> WriteTextFileAsync(std::string path, std::string text, TargetDirectory targetDirectory);
  // The same; `callback` (may be empty) runs on the main thread once the file is written.
  static base::Task<> WriteBinaryFileAsync(std::string path, std::vector<std::uint8_t> data,
                                           TargetDirectory targetDirectory, std::function<void()> callback);

  // Missing files are fine. Refused for StreamingAssets.
  static void DeleteFile(std::string_view path, TargetDirectory targetDirectory);
  // Throws IOException "Cannot move file to the occupied path." when `newPath` exists.
  static void MoveFile(std::string_view oldPath, std::string_view newPath, TargetDirectory targetDirectory);
  static void CreateDirectory(std::string_view path, TargetDirectory targetDirectory);
  static bool DirectoryExists(std::string_view path, TargetDirectory targetDirectory);
  // Deletes the folder and everything in it. Refused for StreamingAssets.
  static void DeleteDirectory(std::string_view path, TargetDirectory targetDirectory);

  // Joins with "/", adding one only where the left part does not already end with one.
  static std::string CombinePath(std::initializer_list<std::string_view> parts);
  template <class... P>
  static std::string CombinePath(const P&... parts) {
    return CombinePath({std::string_view(parts)...});
  }
  // A path containing "://" unchanged; otherwise "file://" in front.
  static std::string FixPathFileProtocol(std::string_view path);

  // The package file's name in a package address: every run of letters, digits, '_' and
  // '.' right after a '/' and right before ".apk" (the pattern below, matched by hand).
  static constexpr std::string_view PackageNamePattern = R"((?<=\/)([A-Za-z0-9_\.]*)(?=\.apk))";
  // The package file name in a package address or path replaced by "base"
  // (".../split_config.apk" -> ".../base.apk"); nullopt when there is none to replace.
  static std::optional<std::string> WithBasePackageName(std::string_view packagePath);
};

}  // namespace Pellago::Utility
