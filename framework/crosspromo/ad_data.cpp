/*
 * Turns a waterfall entry into an ad and tracks where its assets are stored locally. The remote
 * addresses come from the entry at construction, while the local paths are set later under one
 * lock. An asset counts as ready once its local path is non-empty, or at once if it has no remote
 * address.
 */
#include "framework/crosspromo/ad_data.h"

#include <utility>

#include "framework/core/exceptions.h"

namespace Pellago::CrossPromo {

namespace {
// The key must exist, or constructing the AdData throws; an empty address is accepted and makes
// ContentAssetReady true. The reference points into `entry`, so the constructor copies it.
const std::string& VideoAddress(const WaterfallEntry& entry) {
  auto found = entry.contentAssetsUrl.find(std::string(WaterfallEntry::kVideoContentKey));
  if (found == entry.contentAssetsUrl.end())
    throw KeyNotFoundException("The given key '" + std::string(WaterfallEntry::kVideoContentKey) +
                               "' was not present in the dictionary.");
  return found->second;
}
}  // namespace

AdData::AdData(const WaterfallEntry& entry)
    : internalIdentifier(entry.internalId),
      name(entry.displayName),
      remoteHostAssetUrl(entry.hostAssetUrl),
      remoteContentAssetUrl(VideoAddress(entry)),
      impressionUrl(entry.impressionUrl),
      clickUrl(entry.clickUrl),
      creationId(entry.creationId),
      mediaType(entry.mediaType),
      appStoreProductPageId(entry.appStoreProductPageId),
      alternativeClickUrl(entry.alternativeClickUrl) {}

std::string AdData::LocalContentAssetUrl() const {
  // Returns a copy made under the lock, so a later set cannot change what the caller holds.
  std::lock_guard lock(localPathsLock_);
  return localContentAssetUrl_;
}

void AdData::SetLocalContentAssetUrl(std::string path) {
  std::lock_guard lock(localPathsLock_);
  localContentAssetUrl_ = std::move(path);
}

std::string AdData::LocalHostAssetUrl() const {
  std::lock_guard lock(localPathsLock_);
  return localHostAssetUrl_;
}

void AdData::SetLocalHostAssetUrl(std::string path) {
  std::lock_guard lock(localPathsLock_);
  localHostAssetUrl_ = std::move(path);
}

bool AdData::HostAssetReady() const {
  if (remoteHostAssetUrl.empty()) return true;
  std::lock_guard lock(localPathsLock_);
  // Setting an empty path makes the asset unready again.
  return !localHostAssetUrl_.empty();
}

bool AdData::ContentAssetReady() const {
  if (remoteContentAssetUrl.empty()) return true;
  std::lock_guard lock(localPathsLock_);
  return !localContentAssetUrl_.empty();
}

AdFilterArgs AdData::FilterArgs() const {
  AdFilterArgs args;
  args.bundleId = internalIdentifier;
  args.numericId = internalIdentifier;
  args.name = name;
  return args;
}

}  // namespace Pellago::CrossPromo
