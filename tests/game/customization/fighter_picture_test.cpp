// The shipped fighter as a player sees it: the game scene drawn by the renderer, and what
// changes in the picture when the fighter changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/customization/character_customizer.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/camera.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/render/frame_renderer.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/screen.h"
#include "support/temp_folder.h"
#include "support/log_recorder.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/slider.h"
#include "../game_scene_support.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Texture2D;

// The screen size, the pixel index in Frame and the projection in PixelOf all use these two
// constants, so they have to agree.
constexpr int kWidth = 640;
constexpr int kHeight = 360;

// A drawn frame's pixels, row 0 at the bottom.
struct Frame {
  std::vector<Color32> pixels;
  Color32 GetPixel(int x, int y) const {
    // Clamping comes before the conversion to an unsigned index, so a point projected outside the
    // picture reads the nearest edge pixel: x = 700 becomes 639 and x = -5 becomes 0.
    x = std::clamp(x, 0, kWidth - 1);
    y = std::clamp(y, 0, kHeight - 1);
    // Pixels are stored row by row, so (10, 2) is at 2 * 640 + 10 = 1290.
    return pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
  }
};

// The largest difference in any one colour channel, ignoring alpha and direction: (200, 100, 50)
// against (180, 130, 50) gives 30.
int Distance(Color32 a, Color32 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Draws the game scene into an off-screen picture. Tests take a Frame before and after a change
// and compare pixels, mostly at places projected from world points.
class FighterPictureTest : public ::testing::Test {
 protected:
  FighterPictureTest() {
    CharacterCustomizer::Install();
    engine = std::make_unique<engine::Engine>(engine::EngineSettings{
        .contentFolder = ARENA_CONTENT_DIR,
        .persistentFolder = (data.Path() / "p").string(),
        .clock = std::make_shared<engine::ManualClock>(),
        .screen = {.width = kWidth, .height = kHeight}});
    // A failed Create gives null and fills in the error text. The tests assert the renderer again,
    // as the expectation here does not end them.
    std::string error;
    renderer = engine::render::FrameRenderer::Create({.rasterThreads = 0}, error);
    EXPECT_NE(renderer, nullptr) << error;
    EXPECT_EQ(engine::SceneFiles::Register("Scenes/Game"), std::optional<std::string>("Game"));
    game_test::LoadGameSceneWithoutFlow();
    for (int i = 0; i < 3; ++i) engine->Tick(1.0 / 60);
    fighter = GameObject::Find("Fighter");
    camera = engine::Object::FindObjectOfType<engine::Camera>();
  }
  ~FighterPictureTest() override {
    // Undoes the constructor in reverse order: the renderer goes while the engine still exists,
    // and the factory is cleared last.
    renderer.reset();
    engine.reset();
    Player::SetCustomizerFactory({});
  }

  // Runs a frame first, so a change made just before the call reaches the scene, then renders. The
  // pixels are copied into the Frame, so a later Draw does not alter an earlier result.
  Frame Draw() {
    engine->Tick(1.0 / 60);
    const Texture2D& frame = renderer->RenderNow();
    EXPECT_EQ(frame.width(), kWidth);
    return Frame{frame.GetPixels32()};
  }

  // The pixel a world point falls on (row 0 at the bottom, like the frame's).
  std::pair<int, int> PixelOf(engine::Vector3 p) const {
    // Multiplies by the matrix rows for x, y and w; the depth row is left out because only the
    // place on the screen is needed.
    const engine::Matrix4x4 m = camera->WorldToClipMatrix();
    const float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    // Dividing by w gives -1 to 1 across the picture, which is then scaled to pixels: x / w = 0.5
    // becomes 0.75 * 640 = 480. The value 1 gives 640, one past the last column, which
    // Frame::GetPixel clamps. The point must lie in front of the camera, where w is positive.
    return {static_cast<int>((x / w + 1) / 2 * kWidth), static_cast<int>((y / w + 1) / 2 * kHeight)};
  }

  Player* Fighter() const { return CustomizableItemsManager::Instance()->PlayerCharacter(); }

  // Searches the catalogue by name and returns null when no item matches.
  ItemPtr Item(const std::string& name) const {
    for (const ItemPtr& item : CustomizableItemsManager::Instance()->GetAllItems())
      if (item->name() == name) return item;
    return nullptr;
  }

  engine::testing::TempFolder data;
  engine::testing::LogRecorder log;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::render::FrameRenderer> renderer;
  GameObject* fighter = nullptr;
  engine::Camera* camera = nullptr;
};

TEST_F(FighterPictureTest, AnotherSkinChangesThePictureWhereTheSkinShowsAndNowhereElse) {
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(camera, nullptr);
  const Frame before = Draw();
  Fighter()->UpdatePlayer(Item("SkinDark"), false);
  const Frame after = Draw();

  // Skin: the chin, a cheek, an upper arm, a forearm; clothes: the middle of the shirt, a
  // thigh; the room: the sky above the fighter, the floor beside it.
  const struct {
    const char* where;
    engine::Vector3 point;
    bool skin;
  } probes[] = {
      {"chin", {0.0f, 1.555f, -0.08f}, true},
      {"cheek", {0.06f, 1.6f, -0.1f}, true},
      {"forearm", {-0.27f, 1.0f, -0.04f}, true},
      {"upper arm", {0.28f, 1.3f, -0.05f}, true},
      {"shirt", {0.0f, 1.2f, -0.12f}, false},
      {"thigh", {0.09f, 0.75f, -0.08f}, false},
      {"sky", {0.0f, 2.3f, 0.0f}, false},
      {"floor", {0.9f, 0.0f, -0.5f}, false},
  };
  // The limits leave a gap on purpose: skin must change by more than 40 and everything else by at
  // most 2, so a change of 20 fails at either kind of probe.
  for (const auto& probe : probes) {
    const auto [x, y] = PixelOf(probe.point);
    const int change = Distance(before.GetPixel(x, y), after.GetPixel(x, y));
    if (probe.skin)
      EXPECT_GT(change, 40) << probe.where << " at (" << x << ", " << y << ")";
    else
      EXPECT_LE(change, 2) << probe.where << " at (" << x << ", " << y << ")";
  }
  // Distance has no sign, so the red channel at the chin is compared to show that the change went
  // towards dark.
  EXPECT_LT(after.GetPixel(PixelOf({0.0f, 1.555f, -0.08f}).first, PixelOf({0.0f, 1.555f, -0.08f}).second).r,
            before.GetPixel(PixelOf({0.0f, 1.555f, -0.08f}).first, PixelOf({0.0f, 1.555f, -0.08f}).second).r)
      << "the dark skin is darker";
}

TEST_F(FighterPictureTest, TheStrongSliderWidensTheArmsInThePicture) {
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(camera, nullptr);
  // What is behind the fighter, to tell the fighter's pixels from the room's.
  fighter->SetActive(false);
  // Drawn with the fighter inactive, this is the background that both later frames are compared
  // with; the fighter must be active again before the next Draw.
  const Frame room = Draw();
  fighter->SetActive(true);
  const Frame rest = Draw();
  auto* strong = GameObject::Find("PhysiqueControls")->transform()->Find("StrongSlider")->gameObject()
                     ->GetComponent<engine::Slider>();
  ASSERT_NE(strong, nullptr);
  strong->SetValue(100);
  const Frame strongFrame = Draw();

  // The fighter's outline across the upper arms: its leftmost and rightmost pixels.
  const int row = PixelOf({0.0f, 1.3f, 0.0f}).second;
  const int from = PixelOf({-0.7f, 1.3f, 0.0f}).first;
  const int to = PixelOf({0.7f, 1.3f, 0.0f}).first;
  // Scans one pixel row for differences from the empty room. The first hit fixes left and every
  // hit moves right, so hits from 250 to 380 give (250, 380). Without a hit both stay -1, which
  // the assertion on restLeft catches.
  const auto outline = [&](const Frame& frame) {
    int left = -1, right = -1;
    for (int x = from; x <= to; ++x)
      if (Distance(frame.GetPixel(x, row), room.GetPixel(x, row)) > 20) {
        if (left < 0) left = x;
        right = x;
      }
    return std::make_pair(left, right);
  };
  const auto [restLeft, restRight] = outline(rest);
  const auto [strongLeft, strongRight] = outline(strongFrame);
  ASSERT_GE(restLeft, 0) << "the fighter is in the picture";
  // Each side must move by at least three pixels: a left edge at 250 has to reach 247 or less.
  EXPECT_LE(strongLeft, restLeft - 3) << "the right arm (on the left of the picture) reaches further out";
  EXPECT_GE(strongRight, restRight + 3) << "so does the left one";
  // Where the arms were, something is still drawn: they grew, they did not move away.
  EXPECT_GT(Distance(strongFrame.GetPixel(restLeft + 1, row), room.GetPixel(restLeft + 1, row)), 20);
}

TEST_F(FighterPictureTest, TheShippedCrowdIsDrawnAsOneInstancedDrawPerGroup) {
  ASSERT_NE(renderer, nullptr);
  // With the render step set, Tick itself draws the frame, so this test reads the renderer's stats
  // and frame instead of calling Draw.
  engine->SetRenderStep(renderer->Step());
  engine->Tick(1.0 / 60);
  const engine::InstancedDrawList& recorded = engine::Graphics::LastFrameDraws();
  // With a single group, one draw per group could not be told from one draw for everything.
  ASSERT_GT(recorded.drawCount(), 1) << "the scene's grandstand records its groups";
  const engine::render::FrameStats stats = renderer->stats();
  // Equal counts mean that no recorded group was split into several draws or left out.
  EXPECT_EQ(stats.instancedDrawCalls, recorded.drawCount());
  EXPECT_GT(stats.instances, recorded.instanceCount() / 4) << "most of the crowd is in view";
  // Fewer instances than recorded are allowed, since some may be out of view, but never more.
  EXPECT_LE(stats.instances, recorded.instanceCount());
  // The pixels are copied here because the next Tick draws again.
  const Frame withCrowd{renderer->frame()->GetPixels32()};

  // Without the crowd's objects the stands are empty: the sky behind the fighter changes.
  for (const char* name : {"Grandstand", "Crowd"})
    if (GameObject* root = GameObject::Find(name)) root->SetActive(false);
  engine->Tick(1.0 / 60);
  // The step belongs to this renderer, so it is removed before the fixture destroys the renderer
  // ahead of the engine. The stats and frame read below are still those of the last Tick.
  engine->SetRenderStep({});
  EXPECT_EQ(renderer->stats().instancedDrawCalls, 0);
  const Frame empty{renderer->frame()->GetPixels32()};
  int changed = 0;
  // Row 0 is at the bottom, so the upper half is rows 180 to 359.
  for (int y = kHeight / 2; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) changed += Distance(withCrowd.GetPixel(x, y), empty.GetPixel(x, y)) > 20 ? 1 : 0;
  // The limit is 640 * 360 / 10 = 23040 pixels, a fifth of the 115200 examined.
  EXPECT_GT(changed, kWidth * kHeight / 10) << "the crowd fills much of the upper half of the picture";
}

}  // namespace
