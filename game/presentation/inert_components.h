// Small components of the game that have no behaviour of their own on this platform: the
// camera's depth-of-field tracker, an authoring test holder, and the store review and store
// page calls, whose platform services do not exist here.
#pragma once

#include <string>

#include "game/customization/item_so.h"
#include "platform/engine/behaviour.h"

class TrackedOffsetCameraDOF : public engine::Cloneable<TrackedOffsetCameraDOF, engine::Behaviour> {
 protected:
  void Start() override {}
  void Update() override {}
};

class ObjectSaveTest : public engine::Cloneable<ObjectSaveTest, engine::Behaviour> {
 public:
  ItemPtr skinTexture;
  ItemPtr eyeTexture;
  ItemPtr hairTexture;

 protected:
  void Start() override {}
  void Update() override {}
};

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
