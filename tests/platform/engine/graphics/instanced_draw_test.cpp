// Instanced draws: recorded per frame with their matrices copied, refused beyond one
// batch, and the matrices that place instances where the transform tree would.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "support/engine_test.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/matrix4x4.h"

namespace engine {
namespace {

using InstancedDrawTest = testing::EngineTest;

// Instance i stands at x = step * i, so Translations(2, 5.0f) gives x = 0 and x = 5. Distinct
// positions let a test tell from GetPosition which matrix it read back.
std::vector<Matrix4x4> Translations(int count, float step = 1.0f) {
  std::vector<Matrix4x4> out;
  for (int i = 0; i < count; ++i) out.push_back(Matrix4x4::Translate({step * static_cast<float>(i), 0, 0}));
  return out;
}

// Draws its batches in Update, the way a crowd does.
class BatchDrawer : public Cloneable<BatchDrawer, Behaviour> {
 public:
  // Matrices are held by value, so a test can edit them between frames without touching what an
  // earlier frame recorded.
  struct Batch {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    std::vector<Matrix4x4> matrices;
  };
  // Public, so that tests can change the batches between two calls of Tick.
  std::vector<Batch> batches;

 protected:
  // Submits in vector order, which is what gives the recorded draws their order. Disabling the
  // behaviour stops this call and so the drawing.
  void Update() override {
    for (const Batch& b : batches) Graphics::DrawMeshInstanced(b.mesh, 0, b.material, b.matrices);
  }
};

// Follows one drawer through several frames: two batches, then one, then none. Frame numbers start
// at 0 with the first Tick.
TEST_F(InstancedDrawTest, AFrameRecordsItsDrawsInCallOrderWithCopiesOfTheMatrices) {
  auto seats = std::make_shared<Mesh>("Seat");
  auto fans = std::make_shared<Mesh>("Fan");
  auto wood = std::make_shared<Material>("Wood");
  auto shirt = std::make_shared<Material>("Shirt");
  auto* drawer = GameObject::Create("Stand")->AddComponent<BatchDrawer>();
  drawer->batches = {{seats, wood, Translations(3)}, {fans, shirt, Translations(2, 5.0f)}};

  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 0);  // no frame yet
  Tick();
  const InstancedDrawList& frame = Graphics::LastFrameDraws();
  EXPECT_EQ(frame.frame(), 0);
  ASSERT_EQ(frame.drawCount(), 2);
  // The count sums the matrices of both draws: 3 + 2.
  EXPECT_EQ(frame.instanceCount(), 5u);
  EXPECT_EQ(frame.draws()[0].mesh, seats);
  EXPECT_EQ(frame.draws()[0].material, wood);
  EXPECT_EQ(frame.draws()[1].mesh, fans);
  EXPECT_EQ(frame.draws()[1].material, shirt);
  ASSERT_EQ(frame.Matrices(frame.draws()[1]).size(), 2u);
  // Matrices are looked up through the draw they belong to, so index 1 here is the second fan at x
  // = 5 * 1, not the second matrix of the whole frame.
  EXPECT_EQ(frame.Matrices(frame.draws()[1])[1].GetPosition(), (Vector3{5, 0, 0}));
  EXPECT_EQ(frame.Matrices(frame.draws()[0])[2].GetPosition(), (Vector3{2, 0, 0}));

  // The record is a copy: changing the caller's matrices afterwards changes nothing drawn.
  drawer->batches[0].matrices[2] = Matrix4x4::identity();
  EXPECT_EQ(Graphics::LastFrameDraws().Matrices(frame.draws()[0])[2].GetPosition(), (Vector3{2, 0, 0}));

  // The next frame records anew: one batch fewer, and the old draws are gone.
  drawer->batches.pop_back();
  Tick();
  EXPECT_EQ(Graphics::LastFrameDraws().frame(), 1);
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 1);
  EXPECT_EQ(Graphics::LastFrameDraws().instanceCount(), 3u);
  // This reads the frame's joined list rather than one draw's part. The remaining batch has three
  // matrices, so index 2 is the identity written into the drawer above: the edit missed the old
  // frame but reaches the new one.
  EXPECT_EQ(Graphics::LastFrameDraws().matrices()[2], Matrix4x4::identity());

  // A frame that draws nothing shows nothing, even after frames that did.
  drawer->SetEnabled(false);
  Tick();
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 0);
  // Two more empty frames make sure that an older, non-empty record does not come back, as it
  // could if lists were reused in turn without being cleared.
  Tick();
  Tick();
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 0);
}

// Draws gather in the current list until Tick closes the frame; they then become the last frame's
// draws and the current list starts empty.
TEST_F(InstancedDrawTest, TheRunningFrameSeesItsOwnDrawsAndTheLastFramesApart) {
  auto mesh = std::make_shared<Mesh>("Rail");
  auto material = std::make_shared<Material>("Steel");
  const std::vector<Matrix4x4> one = Translations(1);
  Graphics::DrawMeshInstanced(mesh, 0, material, one);  // between frames: belongs to the next
  EXPECT_EQ(Graphics::CurrentFrameDraws().drawCount(), 1);
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 0);
  Tick();
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 1);
  EXPECT_EQ(Graphics::CurrentFrameDraws().drawCount(), 0);
  // The overload with pointer and count records like the one above. Two identical calls stay two
  // draws and are not merged.
  Graphics::DrawMeshInstanced(mesh, 0, material, one.data(), 1);
  Graphics::DrawMeshInstanced(mesh, 0, material, one.data(), 1);
  EXPECT_EQ(Graphics::CurrentFrameDraws().drawCount(), 2);
  // Still the single draw of the finished frame: recording into the current one leaves it alone.
  EXPECT_EQ(Graphics::LastFrameDraws().drawCount(), 1);
}

TEST_F(InstancedDrawTest, OneDrawTakesAtMostOneBatchAndRefusesWhatCannotBeDrawn) {
  auto mesh = std::make_shared<Mesh>("Beam");
  auto material = std::make_shared<Material>("Steel");
  // Exactly at the limit of 1023 instances, as the count below confirms, while tooMany holds one
  // more.
  const std::vector<Matrix4x4> full = Translations(Graphics::kMaxInstancesPerDraw);
  const std::vector<Matrix4x4> tooMany = Translations(Graphics::kMaxInstancesPerDraw + 1);

  Graphics::DrawMeshInstanced(mesh, 0, material, full);
  // An empty draw is no error: it returns without throwing and adds no record, even when the
  // pointer is null, so the count stays at 1.
  Graphics::DrawMeshInstanced(mesh, 0, material, std::span<const Matrix4x4>());  // nothing to draw
  Graphics::DrawMeshInstanced(mesh, 0, material, nullptr, 0);
  EXPECT_EQ(Graphics::CurrentFrameDraws().drawCount(), 1);
  EXPECT_EQ(Graphics::CurrentFrameDraws().instanceCount(), 1023u);

  // One refused call. Pointer and count are kept apart because a vector could not express a null
  // pointer with a positive count, or a negative count.
  struct Case {
    const char* what;
    std::shared_ptr<Mesh> mesh;
    int submesh;
    std::shared_ptr<Material> material;
    const Matrix4x4* matrices;
    int count;
    // Chooses the expected exception: numbers beyond their range give out_of_range, while missing
    // objects or matrices give invalid_argument.
    bool outOfRange;  // else invalid_argument
  };
  // Each row spoils one argument and keeps the others valid, so the exception can be put down to
  // that argument. The null matrices go with a count of 2, since null with 0 is accepted above.
  const Case cases[] = {
      {"no mesh", nullptr, 0, material, full.data(), 1, false},
      {"no material", mesh, 0, nullptr, full.data(), 1, false},
      {"no matrices", mesh, 0, material, nullptr, 2, false},
      {"a second sub-mesh", mesh, 1, material, full.data(), 1, true},
      {"a negative sub-mesh", mesh, -1, material, full.data(), 1, true},
      {"more than one batch", mesh, 0, material, tooMany.data(), 1024, true},
      {"a negative count", mesh, 0, material, full.data(), -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.outOfRange)
      EXPECT_THROW(Graphics::DrawMeshInstanced(c.mesh, c.submesh, c.material, c.matrices, c.count), std::out_of_range);
    else
      EXPECT_THROW(Graphics::DrawMeshInstanced(c.mesh, c.submesh, c.material, c.matrices, c.count),
                   std::invalid_argument);
  }
  EXPECT_EQ(Graphics::CurrentFrameDraws().drawCount(), 1);  // refused calls record nothing
}

// Uses plain TEST, so no fixture sets up an engine. The arguments are valid on purpose:
// invalid_argument and out_of_range both derive from logic_error, and either would satisfy the
// expectation for the wrong reason.
TEST(InstancedDrawWithoutEngineTest, RecordingNeedsALiveEngine) {
  auto mesh = std::make_shared<Mesh>("Beam");
  auto material = std::make_shared<Material>("Steel");
  const Matrix4x4 one = Matrix4x4::identity();
  EXPECT_THROW(Graphics::DrawMeshInstanced(mesh, 0, material, &one, 1), std::logic_error);
  EXPECT_THROW(Graphics::LastFrameDraws(), std::logic_error);
}

// TRS places a point where the transform tree puts the same local point.
TEST_F(InstancedDrawTest, TrsMatricesMapPointsLikeTheTransformTree) {
  // A placement as it is set on the transform, with the Euler angles in degrees.
  struct Case {
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
  };
  // From the identity through a single quarter turn to a mixed rotation with uneven scale, and
  // last a mirrored z axis, where a sign lost in the scale would show.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{3, -2, 7}, {0, 90, 0}, {1, 1, 1}},
      {{1, 2, 3}, {30, 45, 60}, {2, 0.5f, 3}},
      {{-4, 0, 1}, {-90, 10, 180}, {1, 1, -1}},
  };
  // The origin shows the translation alone, the two unit vectors show one axis each, and the last
  // point mixes all three axes.
  const Vector3 probes[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, -2, 3}};
  auto* object = GameObject::Create("Piece");
  Transform* t = object->transform();
  for (const Case& c : cases) {
    t->SetLocalPosition(c.position);
    t->SetLocalRotation(Quaternion::Euler(c.euler));
    t->SetLocalScale(c.scale);
    // The object has no parent, so its world position and rotation equal the local ones and
    // localScale is its entire scale.
    const Matrix4x4 m = Matrix4x4::TRS(t->position(), t->rotation(), t->localScale());
    // Read from right to left: a point is scaled first, then turned, then moved. Another order
    // would differ as soon as the scale is uneven or the translation is not zero.
    const Matrix4x4 product = Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(t->rotation()) * Matrix4x4::Scale(c.scale);
    for (Vector3 p : probes) {
      const Vector3 expected = t->TransformPoint(p);
      const Vector3 got = m.MultiplyPoint3x4(p);
      EXPECT_NEAR(got.x, expected.x, 1e-4f);
      EXPECT_NEAR(got.y, expected.y, 1e-4f);
      EXPECT_NEAR(got.z, expected.z, 1e-4f);
      const Vector3 viaProduct = product.MultiplyPoint3x4(p);
      EXPECT_NEAR(viaProduct.x, expected.x, 1e-4f);
      EXPECT_NEAR(viaProduct.y, expected.y, 1e-4f);
      EXPECT_NEAR(viaProduct.z, expected.z, 1e-4f);
    }
  }
  // Stored column by column: the translation is the fourth column.
  const Matrix4x4 moved = Matrix4x4::Translate({1, 2, 3});
  // With four entries to a column, the fourth column starts at 3 * 4 = 12.
  EXPECT_EQ(moved.m[12], 1.0f);
  EXPECT_EQ(moved.m[13], 2.0f);
  EXPECT_EQ(moved.m[14], 3.0f);
}

}  // namespace
}  // namespace engine
