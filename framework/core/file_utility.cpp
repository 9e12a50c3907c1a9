/*
 * Turns a path and a target folder into a full path, then reads, writes, moves or deletes what
 * lies there. Reads pass through LocateForReading, which maps a streaming-assets address to an
 * unpacked file on disk; writes, synchronous or not, end in WriteAll. Operations that change
 * something ask RefuseStreamingAssets first and return normally when refused, so the caller sees
 * neither an exception nor a failed task. File-system calls take an error_code: a failed operation
 * becomes an IOException, while a failed existence check just answers false. The only state kept
 * here is the counter that names temporary files.
 */
#include "framework/core/file_utility.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "base/text.h"
#include "framework/core/thread_utility.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/log.h"

namespace Pellago::Utility {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCantModify = "You can't modify Streaming Assets in runtime!";
constexpr std::string_view kCantWrite = "You can't write to Streaming assets in runtime!";
constexpr std::string_view kJarPrefix = "jar:file://";
constexpr std::string_view kPackageAssets = "!/assets";

std::string TargetDirectoryText(TargetDirectory targetDirectory) {
  return std::to_string(static_cast<int>(targetDirectory));
}

// `path` is expected to be relative: the `/` of std::filesystem adds the separator, but drops
// `folder` altogether when the right side is absolute.
std::string Join(std::string_view folder, std::string_view path) { return (fs::path(folder) / fs::path(path)).string(); }

// A packaged file: the package file and the entry below its "assets" folder.
struct PackagedFile {
  std::string package;
  // Relative to "assets", without a leading slash.
  std::string entry;
};

std::optional<PackagedFile> ParsePackageAddress(std::string_view address) {
  if (!address.starts_with(kJarPrefix)) return std::nullopt;
  address.remove_prefix(kJarPrefix.size());
  std::size_t bang = address.find(kPackageAssets);
  if (bang == std::string_view::npos) return std::nullopt;
  // Leading slashes are stripped from the entry because appending an absolute path to the host's
  // folder would replace that folder instead of extending it.
  PackagedFile file{std::string(address.substr(0, bang)), std::string(address.substr(bang + kPackageAssets.size()))};
  while (!file.entry.empty() && file.entry.front() == '/') file.entry.erase(0, 1);
  return file;
}

// Whether `entry` stays inside the folder it is read from.
bool StaysInside(const std::string& entry) {
  fs::path path(entry);
  if (entry.empty() || path.is_absolute()) return false;
  // The comparison is by whole path component, so a name like "a..b" passes, while "a/../b" is
  // refused even though it would resolve inside the folder.
  for (const fs::path& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// Where the host engine keeps the entry of a package, when it exists there.
std::optional<fs::path> LocateInPackage(const PackagedFile& file) {
  if (!StaysInside(file.entry)) return std::nullopt;
  const std::string folder = Vessen::Application::StreamingAssetsPath();
  if (folder.empty()) return std::nullopt;
  std::error_code ec;
  const std::string packageName = fs::path(file.package).filename().string();
  if (!packageName.empty()) {
    // The package's own sub-folder wins over a file of the same name lying directly in the
    // streaming-assets folder.
    fs::path inSubFolder = fs::path(folder) / packageName / file.entry;
    if (fs::is_regular_file(inSubFolder, ec)) return inSubFolder;
  }
  // Files directly in the folder belong to the installed package alone, so another package name
  // must not find them. The comparison is textual: the address has to spell the data path exactly
  // as the application reports it.
  if (file.package == Vessen::Application::DataPath()) {
    fs::path direct = fs::path(folder) / file.entry;
    if (fs::is_regular_file(direct, ec)) return direct;
  }
  return std::nullopt;
}

// The packaged file behind a streaming-assets address, trying the "base" package when the
// named one lacks it.
std::optional<fs::path> LocatePackaged(const std::string& address) {
  std::optional<PackagedFile> file = ParsePackageAddress(address);
  if (!file) return std::nullopt;
  if (auto found = LocateInPackage(*file)) return found;
  // WithBasePackageName gives nullopt when the package is already "base.apk", so the same lookup
  // is not repeated. Otherwise "/data/app/split_config.apk" is retried as "/data/app/base.apk"
  // with the same entry.
  if (std::optional<std::string> base = FileUtility::WithBasePackageName(file->package)) {
    return LocateInPackage(PackagedFile{*base, file->entry});
  }
  return std::nullopt;
}

// The file a path names, for reading: a packaged file for streaming assets.
std::optional<fs::path> LocateForReading(std::string_view path, TargetDirectory targetDirectory) {
  std::string full = FileUtility::GetGlobalPathToFile(path, targetDirectory);
  if (targetDirectory == TargetDirectory::StreamingAssets) return LocatePackaged(full);
  std::error_code ec;
  // A folder is not a regular file, so it counts as missing for both FileExists and the readers.
  if (fs::is_regular_file(full, ec)) return fs::path(full);
  return std::nullopt;
}

std::string ReadAll(std::string_view path, TargetDirectory targetDirectory) {
  std::optional<fs::path> file = LocateForReading(path, targetDirectory);
  if (!file) {
    // The message shows the full address that was asked for, which for streaming assets is the
    // package form and not a location on disk.
    throw IOException("Could not find file '" + FileUtility::GetGlobalPathToFile(path, targetDirectory) + "'.");
  }
  // Binary mode keeps line endings and every other byte as stored, which ReadBinaryFile depends
  // on.
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw IOException("Could not open file '" + file->string() + "'.");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw IOException("Could not read file '" + file->string() + "'.");
  return content;
}

// Writes through a temporary file beside the target and renames it over the target, so a
// reader never sees half a file.
void WriteAll(std::string_view path, std::string_view bytes, TargetDirectory targetDirectory) {
  const std::string full = FileUtility::GetGlobalPathToFile(path, targetDirectory);
  const fs::path target(full);
  const fs::path parent = target.parent_path();
  // A bare name such as "a.txt" under Global has no parent, and "folder/" has no file name; both
  // are rejected before anything is created.
  if (parent.empty() || !target.has_filename()) throw IOException("Can't get parent directory of target path " + full);
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) throw IOException("Could not create the folder '" + parent.string() + "': " + ec.message());

  // Gives each write in this process its own temporary name, so two threads writing the same
  // target do not share one. Only uniqueness matters, hence the relaxed order.
  static std::atomic<std::uint64_t> counter{0};
  // The temporary file sits in the target's folder, so the rename normally stays within one file
  // system, where it can replace the target in a single step.
  fs::path temporary = target;
  temporary += ".tmp" + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk shows in the stream state
    // tested next. It also has to come before the rename. A failed open ends up at the same test.
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      throw IOException("Could not write file '" + full + "'.");
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    // A separate code for the clean-up keeps `ec` intact, as the message below still needs the
    // reason the rename failed.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw IOException("Could not write file '" + full + "': " + ec.message());
  }
}

// Returns true when the caller must stop; the error line has been logged by then.
bool RefuseStreamingAssets(TargetDirectory targetDirectory, std::string_view refusal) {
  if (targetDirectory != TargetDirectory::StreamingAssets) return false;
  Log::Error(refusal);
  return true;
}

// Runs `work` on a worker thread and completes the task there.
template <class Work>
base::Task<> RunOnWorker(Work work) {
  base::TaskCompletionSource<> source;
  base::Task<> task = source.GetTask();
  // The thread gets its own copy of `source`, since the local one is gone once this function
  // returns. Detaching is required too: destroying a std::thread that is still joinable terminates
  // the program.
  std::thread([source, work = std::move(work)]() mutable {
    try {
      work();
      source.TrySetResult();
    } catch (...) {
      source.TrySetException(std::current_exception());
    }
  }).detach();
  return task;
}

}  // namespace

std::string FileUtility::GetGlobalPathToFile(std::string_view relativePath, TargetDirectory targetDirectory) {
  switch (targetDirectory) {
    case TargetDirectory::Global:
      return std::string(relativePath);
    case TargetDirectory::DataPath:
      return Join(Vessen::Application::DataPath(), relativePath);
    case TargetDirectory::PersistentDataPath:
      return Join(Vessen::Application::PersistentDataPath(), relativePath);
    case TargetDirectory::Cache:
      return Join(Vessen::Application::TemporaryCachePath(), relativePath);
    case TargetDirectory::StreamingAssets:
      return Join(base::Format(StreamingAssetsPackageFormat, Vessen::Application::DataPath()), relativePath);
  }
  // Reached only by a value cast from outside the enumerators, since each enumerator returns
  // above.
  throw ArgumentOutOfRangeException("targetDirectory", TargetDirectoryText(targetDirectory),
                                    "Specified argument was out of the range of valid values.");
}

bool FileUtility::FileExists(std::string_view path, TargetDirectory targetDirectory) {
  return LocateForReading(path, targetDirectory).has_value();
}

std::string FileUtility::ReadTextFile(std::string_view path, TargetDirectory targetDirectory) {
  std::string text = ReadAll(path, targetDirectory);
  // A byte-order mark is not part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

std::vector<std::uint8_t> FileUtility::ReadBinaryFile(std::string_view path, TargetDirectory targetDirectory) {
  std::string bytes = ReadAll(path, targetDirectory);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void FileUtility::WriteTextFile(std::string_view path, std::string_view text, TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantWrite)) return;
  WriteAll(path, text, targetDirectory);
}

void FileUtility::WriteBinaryFile(std::string_view path, const std::vector<std::uint8_t>& data,
                                  TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantWrite)) return;
  WriteAll(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), targetDirectory);
}

base::Task<> FileUtility::WriteTextFileAsync(std::string path, std::string text, TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantWrite)) return base::Task<>::CompletedTask();
  return RunOnWorker([path = std::move(path), text = std::move(text), targetDirectory] {
    WriteAll(path, text, targetDirectory);
  });
}

base::Task<> FileUtility::WriteBinaryFileAsync(std::string path, std::vector<std::uint8_t> data,
                                               TargetDirectory targetDirectory, std::function<void()> callback) {
  // A refused write gives back a completed task, and `callback` is not run.
  if (RefuseStreamingAssets(targetDirectory, kCantWrite)) return base::Task<>::CompletedTask();
  return RunOnWorker([path = std::move(path), data = std::move(data), targetDirectory, callback = std::move(callback)] {
    WriteAll(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), targetDirectory);
    // Runs only after WriteAll has returned; if the write throws, the callback is skipped and the
    // task carries the exception.
    if (callback) ThreadUtility::ExecuteOnMainThread(callback);
  });
}

void FileUtility::DeleteFile(std::string_view path, TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantModify)) return;
  std::error_code ec;
  const std::string full = GetGlobalPathToFile(path, targetDirectory);
  // fs::remove would also delete an empty folder, so folders are turned away first. A missing file
  // passes both calls, as fs::remove does not treat it as an error.
  if (fs::is_directory(full, ec)) throw IOException("Could not delete file '" + full + "': it is a folder.");
  fs::remove(full, ec);
  if (ec) throw IOException("Could not delete file '" + full + "': " + ec.message());
}

void FileUtility::MoveFile(std::string_view oldPath, std::string_view newPath, TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantModify)) return;
  const std::string from = GetGlobalPathToFile(oldPath, targetDirectory);
  const std::string to = GetGlobalPathToFile(newPath, targetDirectory);
  std::error_code ec;
  // A rename can silently replace an existing file, so an occupied target is rejected first. This
  // test precedes the one for the source, so it decides the message when both would fail. The
  // target's parent folder is not created here and must exist.
  if (fs::exists(to, ec)) throw IOException("Cannot move file to the occupied path.");
  if (!fs::is_regular_file(from, ec)) throw IOException("Could not find file '" + from + "'.");
  fs::rename(from, to, ec);
  if (ec) throw IOException("Could not move file '" + from + "' to '" + to + "': " + ec.message());
}

void FileUtility::CreateDirectory(std::string_view path, TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantModify)) return;
  const std::string full = GetGlobalPathToFile(path, targetDirectory);
  std::error_code ec;
  fs::create_directories(full, ec);
  // The second test covers a path already taken by something other than a folder. A folder that
  // exists already is a success.
  if (ec || !fs::is_directory(full, ec)) throw IOException("Could not create the folder '" + full + "'.");
}

bool FileUtility::DirectoryExists(std::string_view path, TargetDirectory targetDirectory) {
  if (targetDirectory == TargetDirectory::StreamingAssets) {
    // A packaged folder exists when the host keeps it unpacked.
    std::optional<PackagedFile> file = ParsePackageAddress(GetGlobalPathToFile(path, targetDirectory));
    if (!file || !StaysInside(file->entry)) return false;
    std::error_code ec;
    const std::string folder = Vessen::Application::StreamingAssetsPath();
    return !folder.empty() && fs::is_directory(fs::path(folder) / file->entry, ec);
  }
  std::error_code ec;
  return fs::is_directory(GetGlobalPathToFile(path, targetDirectory), ec);
}

void FileUtility::DeleteDirectory(std::string_view path, TargetDirectory targetDirectory) {
  if (RefuseStreamingAssets(targetDirectory, kCantModify)) return;
  const std::string full = GetGlobalPathToFile(path, targetDirectory);
  std::error_code ec;
  // A missing folder is fine, and a path that names a file is left untouched, whereas remove_all
  // would delete that file.
  if (!fs::is_directory(full, ec)) return;
  fs::remove_all(full, ec);
  if (ec) throw IOException("Could not delete the folder '" + full + "': " + ec.message());
}

std::string FileUtility::CombinePath(std::initializer_list<std::string_view> parts) {
  std::string combined;
  bool first = true;
  for (std::string_view part : parts) {
    // {"a/", "b"} gives "a/b" and {"a", "", "b"} gives "a/b" too. A slash that starts a part is
    // kept, so {"a", "/b"} gives "a//b". An empty first part yields a leading slash.
    if (!first && !combined.ends_with('/')) combined.push_back('/');
    combined.append(part);
    first = false;
  }
  return combined;
}

std::string FileUtility::FixPathFileProtocol(std::string_view path) {
  if (path.find("://") != std::string_view::npos) return std::string(path);
  return "file://" + std::string(path);
}

// Copies the path and, after each '/', looks ahead for a package name. For
// "/data/app/split_config.apk" the runs "data" and "app" have no match and are copied; the last
// run matches, so "base" is written and copying resumes at ".apk". A name with a character outside
// the set, such as "my-app.apk", is not replaced.
std::optional<std::string> FileUtility::WithBasePackageName(std::string_view packagePath) {
  // Every run of letters, digits, '_' and '.' that follows a '/' and ends right before
  // ".apk" is the package file's name.
  auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  };
  std::string result;
  bool replaced = false;
  std::size_t i = 0;
  while (i < packagePath.size()) {
    result.push_back(packagePath[i]);
    if (packagePath[i] != '/') {
      ++i;
      continue;
    }
    std::size_t start = i + 1;
    std::size_t end = start;
    while (end < packagePath.size() && allowed(packagePath[end])) ++end;
    // The longest name in the run that ".apk" follows.
    std::size_t match = std::string_view::npos;
    // ".apk" consists of allowed characters, so it lies within the run itself. Keeping the last
    // hit makes "a.apk.apk" become "base.apk".
    for (std::size_t e = start; e + 4 <= end; ++e) {
      if (packagePath.substr(e, 4) == ".apk") match = e;
    }
    if (match != std::string_view::npos) {
      result += "base";
      replaced = true;
      i = match;
    } else {
      i = start;
    }
  }
  // A path that already names "base.apk" comes out unchanged and counts as nothing to replace.
  if (!replaced || result == packagePath) return std::nullopt;
  return result;
}

}  // namespace Pellago::Utility
