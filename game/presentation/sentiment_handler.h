// SentimentHandler: lets the crowd cheer or be disappointed.
//
// At Start it collects its direct children whose names start with "Active Emotions", in
// child order: each is a group of spectators drawn by one renderer, and the digit after the
// prefix and one separator (position 16 of the name) says which entry of `spectators` holds
// its looks. Cheering() gives every group, each with a random draw of its own, one of the
// entry's two cheering materials (Emotions 0 or 1); Dissapointed() one of the two
// disappointed ones (2 or 3). A group keeps its look until the next reaction.
//
// The fight's flow calls the reactions from its graphs, through the message handlers
// "Cheering" and "Dissapointed" (engine::SendMessage, the state-machine package's
// CallMethod action). A group whose name has no digit there, names a missing entry, whose
// entry has fewer than four looks or that has no renderer is skipped with a warning.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/ref.h"

struct Spectators {
  engine::Ref<engine::GameObject> Spectator;
  // 0 and 1: cheering looks; 2 and 3: disappointed looks.
  std::vector<std::shared_ptr<engine::Material>> Emotions;
};

class SentimentHandler : public engine::Cloneable<SentimentHandler, engine::Behaviour> {
 public:
  static constexpr const char* kGroupPrefix = "Active Emotions";
  // Where the group's entry digit sits in its name: after the prefix and one separator.
  static constexpr std::size_t kDigitPosition = 16;

  std::vector<Spectators> spectators;
  std::vector<engine::Ref<engine::GameObject>> spectatorGO;

  SentimentHandler();
  SentimentHandler(const SentimentHandler&) = default;

  void Cheering();
  void Dissapointed();

 protected:
  void Start() override;

 private:
  // Gives every group a look of its entry at floor(r), r drawn in [low, high].
  void React(float low, float high);
  void OnCheeringMessage(const std::string&) { Cheering(); }
  void OnDissapointedMessage(const std::string&) { Dissapointed(); }
};
