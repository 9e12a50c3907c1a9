/*
 * Rewrites one former service address; the comparison is exact, so the same address without its
 * trailing slash stays.
 */
#include "framework/crosspromo/tavik/tavik_config_node.h"

namespace Pellago::CrossPromo::Tavik {

bool TavikConfigNode::UpgradeVersion() {
  if (serviceUrl != FormerDevelopmentServiceUrl) return false;
  serviceUrl = DevelopmentServiceUrl;
  return true;
}

}  // namespace Pellago::CrossPromo::Tavik
