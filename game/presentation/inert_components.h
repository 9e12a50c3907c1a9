// Small components of the game that have no behaviour of their own on this platform: the
// camera's depth-of-field tracker, an authoring test holder, and the store review and store
// page calls, whose platform services do not exist here.
#pragma once

#include <string>

#include "game/customization/item_so.h"
#include "platform/engine/behaviour.h"
#include "game/presentation/tracked_offset_camera_dof.h"
#include "game/presentation/object_save_test.h"

class IOSReviewController {
 public:
  IOSReviewController() = delete;
  static void RequestReview() {}
  static void RequestReview(const std::string& /*applicationId*/) {}
};

class StoreNativeView {
 public:
  StoreNativeView() = delete;
  static void ShowAppInStore(const std::string& /*applicationId*/) {}
  static void ShowAppInStore(const std::string& /*applicationId*/, bool /*landscape*/) {}
};
