/*
 * Collects the crowd groups among its children at Start and, on a reaction, gives each usable
 * group a randomly drawn material from its entry. Both reactions share React and differ in the
 * range they pass; before Start the group list is empty and they change nothing.
 */
#include "game/presentation/sentiment_handler.h"

#include <cmath>

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/random.h"
#include "platform/engine/transform.h"

SentimentHandler::SentimentHandler() {
  // Graphs reach the reactions by these exact strings, so their spelling must match on both sides.
  RegisterMessageHandler("Cheering", &SentimentHandler::OnCheeringMessage);
  RegisterMessageHandler("Dissapointed", &SentimentHandler::OnDissapointedMessage);
}

void SentimentHandler::Start() {
  spectatorGO.clear();
  engine::Transform* self = transform();
  for (int i = 0; i < self->childCount(); ++i) {
    engine::GameObject* child = self->GetChild(i)->gameObject();
    if (child->name().starts_with(kGroupPrefix)) spectatorGO.emplace_back(child);
  }
}

// Floor turns 0 to 1.9 into look 0 or 1. An upper end of 2.0 could yield 2, a disappointed look.
void SentimentHandler::Cheering() { React(0.0f, 1.9f); }

void SentimentHandler::Dissapointed() { React(2.0f, 3.9f); }

void SentimentHandler::React(float low, float high) {
  for (const engine::Ref<engine::GameObject>& ref : spectatorGO) {
    engine::GameObject* group = ref.Get();
    if (group == nullptr) continue;
    const std::string& name = group->name();
    // For "Active Emotions 2" the digit at position 16 is 2. One character is read, so entries
    // above 9 can't be named.
    const char digit = name.size() > kDigitPosition ? name[kDigitPosition] : '\0';
    const int entry = digit >= '0' && digit <= '9' ? digit - '0' : -1;
    const auto look = static_cast<std::size_t>(std::floor(engine::Random::Range(low, high)));
    auto* renderer = group->GetComponent<engine::Renderer>();
    std::string problem;
    // The order matters: each test protects the indexing in the next. Looks are checked against
    // the drawn index, so an entry with two still works for cheering.
    if (entry < 0)
      problem = "has no entry digit at position 16";
    else if (static_cast<std::size_t>(entry) >= spectators.size())
      problem = "names entry " + std::string(1, digit) + " of " + std::to_string(spectators.size());
    else if (spectators[static_cast<std::size_t>(entry)].Emotions.size() <= look)
      problem = "has too few looks in its entry";
    else if (renderer == nullptr)
      problem = "has no renderer";
    if (!problem.empty()) {
      engine::Debug::LogWarning("SentimentHandler: crowd group '" + name + "' " + problem, group);
      continue;
    }
    renderer->SetSharedMaterial(spectators[static_cast<std::size_t>(entry)].Emotions[look]);
  }
}
