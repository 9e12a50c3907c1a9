// The arena crowd: grandstands converted into instanced draws, and the crowd's reactions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/presentation/grandstand_creator.h"
#include "game/presentation/sentiment_handler.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/random.h"
#include "support/log_recorder.h"
#include "platform/engine/transform.h"
#include "platform/fsm/graph.h"
#include "platform/fsm/state_machine.h"

namespace {

using engine::GameObject;
using engine::Graphics;
using engine::Material;
using engine::Matrix4x4;
using engine::Mesh;
using engine::Quaternion;
using engine::Vector3;

// Runs one engine per test, on a clock the test holds and with a recorder for its log. A test
// builds its scene, then calls Tick; in that first frame a grandstand converts itself and a crowd
// handler has its groups, so settings must be in place before it.
class CrowdTest : public ::testing::Test {
 protected:
  CrowdTest() {
    engine = std::make_unique<engine::Engine>(engine::EngineSettings{.contentFolder = ARENA_CONTENT_DIR, .clock = clock});
  }
  // Members go in reverse order of declaration, so the meshes and materials below would be
  // released before the engine above them. Resetting the engine by hand ends it while everything
  // the fixture holds is still there.
  ~CrowdTest() override { engine.reset(); }

  void Tick() { engine->Tick(1.0 / 60.0); }

  // A child of `parent` drawn with `mesh` and `material`.
  static GameObject* Piece(GameObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                           std::shared_ptr<Material> material, Vector3 position = {}, Quaternion rotation = {},
                           Vector3 scale = Vector3::one()) {
    // Null is a valid mesh or material here: the spectator children pass it, because their look
    // comes from a template and the child supplies its name and pose. The pose is local, so the
    // parent's comes on top.
    GameObject* piece = GameObject::Create(name, parent->transform());
    piece->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    piece->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    piece->transform()->SetLocalPosition(position);
    piece->transform()->SetLocalRotation(rotation);
    piece->transform()->SetLocalScale(scale);
    return piece;
  }

  // A spectator template: a root that is never in a scene, with its mesh and material.
  static GameObject* SpectatorTemplate(const std::string& name, std::shared_ptr<Mesh> mesh,
                                       std::shared_ptr<Material> material) {
    GameObject* t = GameObject::CreateTemplate(name);
    t->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    t->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    return t;
  }

  engine::testing::LogRecorder log;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Engine> engine;
  std::shared_ptr<Mesh> beamMesh = std::make_shared<Mesh>("Beam");
  std::shared_ptr<Mesh> plankMesh = std::make_shared<Mesh>("Plank");
  std::shared_ptr<Material> steel = std::make_shared<Material>("Steel");
  std::shared_ptr<Material> wood = std::make_shared<Material>("Wood");
};

using GrandstandTest = CrowdTest;

// Six children go in and four draws come out: the kinds beam and plank, then the two spectator
// variations. Geometry draws come before spectator draws, each in order of first appearance, and
// the checks below index the frame by that order.
TEST_F(GrandstandTest, PiecesAndSpectatorsBecomeOneInstancedDrawPerKindAndTheChildrenGoAtOnce) {
  GameObject* stand = GameObject::Create("Grandstand");
  stand->transform()->SetLocalPosition({0, 1, 12});
  stand->transform()->SetLocalRotation(Quaternion::Euler(0, 180, 0));
  auto* creator = stand->AddComponent<GrandstandCreator>();
  // Must be set before the first Tick, because the conversion runs in Start; the next test leaves
  // it off.
  creator->optimization.GPUInstancedMeshes = true;
  auto fanMesh = std::make_shared<Mesh>("Fan");
  auto kidMesh = std::make_shared<Mesh>("Kid");
  auto red = std::make_shared<Material>("Red");
  auto blue = std::make_shared<Material>("Blue");
  creator->geometry.spectator = {engine::Ref<GameObject>(SpectatorTemplate("Fan", fanMesh, red)),
                                 engine::Ref<GameObject>(SpectatorTemplate("Kid", kidMesh, blue))};

  // beam, plank, beam: two kinds, the beam kind with two instances; the second beam has its
  // own mesh, but a kind draws with its first child's.
  Piece(stand, "beam", beamMesh, steel, {1, 0, 0}, Quaternion::Euler(0, 0, 90), {1, 3, 1});
  Piece(stand, "plank", plankMesh, wood, {0, 0.5f, 0});
  // Named beam but given the plank's mesh and material, so the check on draws[0] can tell grouping
  // by name from grouping by mesh.
  Piece(stand, "beam", plankMesh, wood, {-1, 0, 0}, {}, {2, 2, 2});
  // Variation names in first-occurrence order pick the templates: "... 1" is met first, so
  // it is drawn with the first template.
  Piece(stand, "Spectator Variation 1", nullptr, nullptr, {0, 1, 1});
  Piece(stand, "Spectator Variation 0", nullptr, nullptr, {0, 1, 2});
  Piece(stand, "Spectator Variation 1", nullptr, nullptr, {0, 1, 3});
  // Worked out before the Tick, since the children are gone after it. Children 0 and 2 are the
  // beams; each matrix joins the world position and rotation, which include the stand's half turn,
  // with the child's own local scale.
  std::vector<Matrix4x4> expectedBeams;
  for (int i : {0, 2}) {
    engine::Transform* t = stand->transform()->GetChild(i);
    expectedBeams.push_back(Matrix4x4::TRS(t->position(), t->rotation(), t->localScale()));
  }

  Tick();
  EXPECT_EQ(stand->transform()->childCount(), 0);  // removed in Start, not at the frame's end
  EXPECT_EQ(creator->distinct, (std::vector<std::string>{"beam", "plank"}));
  EXPECT_EQ(creator->geometryCounts[0], 2);
  EXPECT_EQ(creator->geometryCounts[1], 1);
  EXPECT_EQ(creator->spectatorID, (std::vector<std::string>{"Spectator Variation 1", "Spectator Variation 0"}));
  EXPECT_EQ(creator->spectatorCount[0], 2);
  EXPECT_EQ(creator->spectatorCount[1], 1);

  const engine::InstancedDrawList& frame = Graphics::LastFrameDraws();
  // Two kinds plus two variations make four draws, and 2 + 1 + 2 + 1 instances make six. Failure
  // must stop the test, because draws[3] is read below.
  ASSERT_EQ(frame.drawCount(), 4);
  EXPECT_EQ(frame.instanceCount(), 6u);
  const auto draws = frame.draws();
  EXPECT_EQ(draws[0].mesh, beamMesh);
  EXPECT_EQ(draws[0].material, steel);
  EXPECT_EQ(draws[1].mesh, plankMesh);
  EXPECT_EQ(draws[2].mesh, fanMesh);
  EXPECT_EQ(draws[2].material, red);
  EXPECT_EQ(draws[3].mesh, kidMesh);
  EXPECT_EQ(draws[3].material, blue);
  ASSERT_EQ(frame.Matrices(draws[0]).size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(frame.Matrices(draws[0])[i].m[k], expectedBeams[i].m[k], 1e-5f);
  // The world position of the third spectator child: z = 12 - 3 under the half turn.
  EXPECT_NEAR(frame.Matrices(draws[2])[1].GetPosition().z, 9.0f, 1e-5f);
  // The height is the stand's 1 plus the child's 1, which a turn about the vertical axis leaves
  // alone.
  EXPECT_NEAR(frame.Matrices(draws[2])[1].GetPosition().y, 2.0f, 1e-5f);

  // Every later frame draws the same again.
  Tick();
  // The children no longer exist in this frame, so these draws can only come from matrices kept
  // since the conversion.
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 4);
  EXPECT_EQ(Graphics::LastFrameDraws().instanceCount(), 6u);
}

TEST_F(GrandstandTest, WithTheSwitchOffTheChildrenStayAndNothingIsDrawn) {
  GameObject* stand = GameObject::Create("Grandstand");
  auto* creator = stand->AddComponent<GrandstandCreator>();
  creator->optimization.GPUInstancedMaterials = true;  // read by nothing
  Piece(stand, "beam", beamMesh, steel);
  Piece(stand, "Spectator Variation 0", beamMesh, steel);
  creator->geometry.spectator = {engine::Ref<GameObject>(SpectatorTemplate("Fan", beamMesh, steel))};
  Tick();
  Tick();
  EXPECT_EQ(stand->transform()->childCount(), 2);
  EXPECT_TRUE(creator->distinct.empty());
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 0);
}

// Goes past three limits in one scene. Twelve kinds meet room for ten; kind0 has 1 + 1024 = 1025
// children against 1023 instances; and one spectator has no template. What fits is still drawn:
// 1023 instances of kind0 and one each of kind1 to kind9.
TEST_F(GrandstandTest, PastTheLimitsTheRestIsLeftOutWithAWarningAndNothingBreaks) {
  GameObject* stand = GameObject::Create("Grandstand");
  auto* creator = stand->AddComponent<GrandstandCreator>();
  creator->optimization.GPUInstancedMeshes = true;
  for (int kind = 0; kind < 11; ++kind) Piece(stand, "kind" + std::to_string(kind), beamMesh, steel);
  for (int i = 0; i < 1024; ++i) Piece(stand, "kind0", beamMesh, steel, {static_cast<float>(i), 0, 0});
  Piece(stand, "nomesh", nullptr, nullptr);  // the eleventh and twelfth kinds are not drawn at all
  Piece(stand, "Spectator Variation 0", nullptr, nullptr);  // no template for it
  Tick();
  EXPECT_EQ(creator->geometryCounts[0], 1023);
  const engine::InstancedDrawList& frame = Graphics::LastFrameDraws();
  EXPECT_EQ(frame.drawCount(), 10);
  EXPECT_EQ(frame.instanceCount(), 1023u + 9u);
  EXPECT_EQ(stand->transform()->childCount(), 0);
  // One warning per limit and not per child: two surplus kinds and two surplus instances add only
  // one each.
  EXPECT_EQ(log.OfType(engine::LogType::Warning).size(), 3u);  // kinds, instances, variations
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());
}

TEST_F(GrandstandTest, TheShippedGrandstandDrawsTwoThousandSpectatorsInAFewDraws) {
  GameObject* model = engine::Assets::LoadTemplate("Crowd/Grandstand");
  ASSERT_NE(model, nullptr);
  GameObject* stand = static_cast<GameObject*>(engine::Object::Instantiate(model));
  // Read before the Tick, which empties the stand. The instance total is compared with it later,
  // to show that no child was lost on the way to the draws.
  const int children = stand->transform()->childCount();
  EXPECT_GE(children, 3000);
  Tick();
  auto* creator = stand->GetComponent<GrandstandCreator>();
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(stand->transform()->childCount(), 0);
  EXPECT_EQ(creator->distinct, (std::vector<std::string>{"Step", "Plank", "Seat", "Beam", "BeamSet", "Rail"}));
  ASSERT_EQ(creator->spectatorID.size(), 5u);
  int spectators = 0;
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(creator->spectatorID[static_cast<std::size_t>(j)], "Spectator Variation " + std::to_string(j));
    spectators += creator->spectatorCount[static_cast<std::size_t>(j)];
  }
  EXPECT_EQ(spectators, 2000);
  const engine::InstancedDrawList& frame = Graphics::LastFrameDraws();
  EXPECT_EQ(frame.drawCount(), 11);
  EXPECT_EQ(frame.instanceCount(), static_cast<std::size_t>(children));
  for (const engine::InstancedDraw& draw : frame.draws()) EXPECT_LE(draw.instanceCount, Graphics::kMaxInstancesPerDraw);
  EXPECT_TRUE(log.OfType(engine::LogType::Warning).empty());
}

using SentimentTest = CrowdTest;

// A crowd of groups "Active Emotions <n>" and entries whose looks are numbered materials.
class CrowdScene {
 public:
  // The groups are added after the handler and start with no material, so Look gives an empty
  // string until a reaction has dressed them. Tick once between building the scene and calling a
  // reaction, so that the handler has collected its groups.
  explicit CrowdScene(const std::vector<std::string>& groupNames, int entries = 3) {
    GameObject* root = GameObject::Create("Crowd");
    handler = root->AddComponent<SentimentHandler>();
    for (int e = 0; e < entries; ++e) {
      // Looks 0 and 1 are the cheering pair, 2 and 3 the disappointed pair. Material "E2L1" is
      // thus the second cheering look of entry 2.
      Spectators entry;
      for (int look = 0; look < 4; ++look)
        entry.Emotions.push_back(std::make_shared<Material>("E" + std::to_string(e) + "L" + std::to_string(look)));
      handler->spectators.push_back(entry);
    }
    for (const std::string& name : groupNames) {
      GameObject* group = GameObject::Create(name, root->transform());
      renderers.push_back(group->AddComponent<engine::MeshRenderer>());
    }
  }
  // The look a group shows now: "E<entry>L<look>", or empty.
  std::string Look(std::size_t group) const {
    auto material = renderers[group]->sharedMaterial();
    return material != nullptr ? material->name() : std::string();
  }
  SentimentHandler* handler = nullptr;
  std::vector<engine::MeshRenderer*> renderers;
};

// The digit in a group's name picks its entry, whatever the order of the groups: renderer 0 is
// "Active Emotions 2" and takes looks from E2, renderer 1 takes them from E0.
TEST_F(SentimentTest, EachGroupTakesItsEntrysCheeringOrDisappointedLooksAtRandom) {
  engine::Random::InitState(7);
  CrowdScene crowd({"Active Emotions 2", "Active Emotions 0", "Banner", "Active Emotions 1"});
  GameObject::Create("Active Emotions 1", crowd.renderers[0]->gameObject()->transform());  // a grandchild: not a group
  Tick();
  ASSERT_EQ(crowd.handler->spectatorGO.size(), 3u);
  EXPECT_EQ(crowd.handler->spectatorGO[0]->name(), "Active Emotions 2");

  struct Case {
    const char* reaction;
    std::set<std::string> looksOfGroupWithEntry2;
    std::set<std::string> looksOfGroupWithEntry0;
  };
  const Case cases[] = {
      {"Cheering", {"E2L0", "E2L1"}, {"E0L0", "E0L1"}},
      {"Dissapointed", {"E2L2", "E2L3"}, {"E0L2", "E0L3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reaction);
    std::set<std::string> seen2, seen0, pairs;
    // Two hundred rounds make a missed pair all but impossible. With the odds in the next test,
    // the rarest cheering pair is second look with second look, at about 0.47 * 0.47 = 0.22 a
    // round.
    for (int i = 0; i < 200; ++i) {
      if (std::string(c.reaction) == "Cheering")
        crowd.handler->Cheering();
      else
        crowd.handler->Dissapointed();
      seen2.insert(crowd.Look(0));
      seen0.insert(crowd.Look(1));
      pairs.insert(crowd.Look(0) + crowd.Look(1));
    }
    // Only the entry's two looks of that kind, both of them, and the groups draw apart.
    EXPECT_EQ(seen2, c.looksOfGroupWithEntry2);
    EXPECT_EQ(seen0, c.looksOfGroupWithEntry0);
    // Two looks for each of two groups give four combinations; if one draw served both groups,
    // only two would appear.
    EXPECT_EQ(pairs.size(), 4u);
    EXPECT_EQ(crowd.Look(2), "");  // the banner is no group
  }
}

TEST_F(SentimentTest, TheFirstLookComesUpMoreOftenThanTheSecond) {
  engine::Random::InitState(11);
  CrowdScene crowd({"Active Emotions 0"});
  Tick();
  int first = 0;
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    crowd.handler->Cheering();
    if (crowd.Look(0) == "E0L0") ++first;
  }
  // 1/1.9 of the draws: about 2105 of 4000, with a standard deviation of about 32.
  EXPECT_NEAR(first, draws / 1.9, 160);
}

TEST_F(SentimentTest, GroupsItCannotDressAreSkippedWithAWarning) {
  // Two entries, so the valid digits are 0 and 1. "Active Emotions" fills positions 0 to 14; the
  // first name therefore ends before position 16, the second has a 7 there, and the third has a 0
  // there after an X.
  CrowdScene crowd({"Active Emotions", "Active Emotions 7", "Active EmotionsX0", "Active Emotions 1"}, 2);
  Tick();
  crowd.handler->Cheering();
  EXPECT_EQ(crowd.Look(0), "");
  EXPECT_EQ(crowd.Look(1), "");
  const std::string third = crowd.Look(2);  // digit 0 at position 16, whatever stands before it
  EXPECT_TRUE(third == "E0L0" || third == "E0L1") << third;
  EXPECT_NE(crowd.Look(3), "");
  const auto warnings = log.OfType(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].text, "SentimentHandler: crowd group 'Active Emotions' has no entry digit at position 16");
  EXPECT_EQ(warnings[1].text, "SentimentHandler: crowd group 'Active Emotions 7' names entry 7 of 2");
}

// Follows the path from a flow event to a changed material: WON moves the machine from Fight to
// Won, whose action calls Cheering on the crowd.
TEST_F(SentimentTest, TheFightsFlowMakesTheShippedCrowdReactThroughItsGraph) {
  GameObject* model = engine::Assets::LoadTemplate("Crowd/Crowd");
  ASSERT_NE(model, nullptr);
  auto* crowd = static_cast<GameObject*>(engine::Object::Instantiate(model));
  // The action refers to its target by this name, so the instance has to carry it before the event
  // is sent.
  crowd->SetName("Crowd");  // as the game scene names it
  std::shared_ptr<fsm::Graph> graph = fsm::Graph::FromJson(nlohmann::json::parse(R"({"type": "StateMachineGraph", "events": ["WON"],
    "states": [{"name": "Fight", "transitions": [{"event": "WON", "to": "Won"}]},
               {"name": "Won", "actions": [{"type": "Fsm.CallMethod",
                 "fields": {"gameObject": "Crowd", "methodName": "Cheering"}}]}]})"),
                                                           "Flow");
  ASSERT_NE(graph, nullptr);
  auto* machine = GameObject::Create("Flow")->AddComponent<fsm::StateMachine>();
  machine->graph = graph;
  Tick();
  auto* group = crowd->transform()->GetChild(1)->gameObject();
  ASSERT_EQ(group->name(), "Active Emotions 1");
  const std::string idle = group->GetComponent<engine::MeshRenderer>()->sharedMaterial()->name();
  machine->SendEvent("WON");
  // Read with no Tick in between, so the transition and its action must have run inside SendEvent.
  const std::string look = group->GetComponent<engine::MeshRenderer>()->sharedMaterial()->name();
  EXPECT_NE(look, idle);
  EXPECT_TRUE(look == "Group1CheerA" || look == "Group1CheerB") << look;
  EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
