// The shipped game scene for tests of what it shows (catalogue, fighter, screen, crowd).
//
// The scene's flow machine ("GameFlow") is switched off before it starts: the flow starts the
// framework and the SDK, which need the device's stand-ins and a framework reset between
// tests. The flow has its own test with both (presentation/game_flow_test.cpp).
#pragma once

#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"

namespace game_test {

// Loads the registered scene "Game" with its flow switched off; nothing has started yet.
inline void LoadGameSceneWithoutFlow() {
  engine::SceneManager::LoadScene("Game");
  if (engine::GameObject* flow = engine::GameObject::Find("GameFlow")) flow->SetActive(false);
}

}  // namespace game_test
