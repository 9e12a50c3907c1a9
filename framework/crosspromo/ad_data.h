// AdData: one queued ad, made from a WaterfallEntry and shared by its placement queue and by
// the download requests that fill in its local paths.
//
// Everything but the two local paths is fixed once the ad is made. The local paths are
// written by download completions, under the download manager's lock and on whatever
// thread the download finished, while queues read them under their own lock on other
// threads; so they sit behind a lock of their own, the innermost of all: it is held only
// to copy a path in or out, never while calling anything else.
//
// Threads: any.
#pragma once

#include <mutex>
#include <string>

#include "framework/crosspromo/ad_filter_args.h"
#include "framework/crosspromo/waterfall_entry.h"

namespace Pellago::CrossPromo {

class AdData {
 public:
  AdData() = default;
  // Throws KeyNotFoundException when the entry has no creative address under "video".
  explicit AdData(const WaterfallEntry& entry);
  AdData(const AdData&) = delete;
  AdData& operator=(const AdData&) = delete;

  std::string internalIdentifier;
  std::string name;
  std::string remoteHostAssetUrl;
  std::string remoteContentAssetUrl;
  std::string impressionUrl;
  std::string clickUrl;
  std::string creationId;
  std::string mediaType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;

  // Empty until the creative is on disk.
  std::string LocalContentAssetUrl() const;
  void SetLocalContentAssetUrl(std::string path);
  // Empty until the host document is on disk.
  std::string LocalHostAssetUrl() const;
  void SetLocalHostAssetUrl(std::string path);

  // The unit needs no host document, or it is on disk.
  bool HostAssetReady() const;
  // The unit needs no creative, or it is on disk.
  bool ContentAssetReady() const;

  // What the queues tell the ad filter: the promoted app's identifier as both bundle and
  // numeric id, and its name.
  AdFilterArgs FilterArgs() const;

 private:
  mutable std::mutex localPathsLock_;
  std::string localContentAssetUrl_;
  std::string localHostAssetUrl_;
};

}  // namespace Pellago::CrossPromo
