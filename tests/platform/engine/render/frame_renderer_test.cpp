// The renderer against small scenes drawn into a 64 x 64 frame: expected pixels, within a
// tolerance for filtering and rounding.
#include "platform/engine/render/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "support/engine_test.h"
#include "platform/engine/graphics/camera.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/graphics/light.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/screen.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/slider.h"

namespace engine::testing {
namespace {

using render::FrameRenderer;
using render::FrameStats;

// At 64 pixels for the two world units across the z = 0 plane, one unit is 32 pixels.
constexpr int kSize = 64;

// A square from (-s, -s) to (s, s) in the z = 0 plane, texture coordinates over all of it.
std::shared_ptr<Mesh> SquareMesh(float s = 1.0f) {
  // The corners run bottom left, bottom right, top right, top left, and SetUVs and the blend shape
  // deltas below follow that order. By this winding (b - a) x (c - a) points along +z, away from
  // the test camera, yet the square is expected to show from the camera's side.
  auto mesh = std::make_shared<Mesh>("Square");
  mesh->SetVertices({{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}});
  mesh->SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  return mesh;
}

// The default shader ignores lights, so expected pixels equal the colour given here. Tests about
// lighting pass "Standard".
std::shared_ptr<Material> Plain(Color color, const std::string& shader = "Unlit/Color") {
  auto material = std::make_shared<Material>("Plain", shader);
  material->SetColor(color);
  return material;
}

// Colour distance: the largest channel difference.
int Distance(Color32 a, Color32 b) {
  // The 8-bit channels are promoted to int before the subtraction, so a negative difference does
  // not wrap. Alpha is not compared.
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

::testing::AssertionResult PixelNear(const Texture2D& frame, int x, int y, Color32 expected, int tolerance = 3) {
  // Row 0 is the bottom of the frame, as in the texture data. The tolerance is inclusive, and the
  // int casts below make the channels print as numbers instead of characters.
  const Color32 actual = frame.GetPixel(x, y);
  if (Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", "
                                       << int(actual.g) << ", " << int(actual.b) << "), expected (" << int(expected.r)
                                       << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

// Has to stay equal to the backgroundColor that AddCamera sets, which is written there as
// fractions of 255.
constexpr Color32 kBackground{40, 60, 80, 255};

// One renderer serves the whole suite, while the engine and its scene belong to each test.
// Anything the renderer keeps between frames therefore carries over from one test to the next, and
// the counts in stats() are read right after the render they describe.
class FrameRendererTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // release() hands ownership to the raw static pointer, so TearDownTestSuite has to delete it.
    renderer_ = FrameRenderer::Create({.rasterThreads = 0}, error).release();
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  // Screen is global state. Setting the size for each test undoes a change made by the one before,
  // such as the 32 x 16 of the first test, and the destructor puts default settings back for other
  // suites.
  FrameRendererTest() { Screen::SetResolution(kSize, kSize); }
  ~FrameRendererTest() override { Screen::Configure({}); }

  FrameRenderer& renderer() { return *renderer_; }

  // A camera on the -z side looking at the origin, seeing exactly x, y in [-1, 1].
  Camera* AddCamera() {
    auto* go = GameObject::Create("Camera");
    go->transform()->SetPosition({0, 0, -1});
    auto* camera = go->AddComponent<Camera>();
    // A 90 degree view spans tan(45) = 1 unit to each side per unit of distance. From z = -1 that
    // gives [-1, 1] at z = 0 and [-2, 2] at z = 1. Moving the camera or changing this angle
    // invalidates the pixel positions throughout the tests.
    camera->fieldOfView = 90;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 10;
    camera->lookAtTarget = true;
    camera->backgroundColor = Color(40 / 255.0f, 60 / 255.0f, 80 / 255.0f, 1);
    return camera;
  }

  MeshRenderer* AddMesh(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) {
    auto* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto* renderer = go->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(std::move(material));
    return renderer;
  }

  // World x or y in [-1, 1] to the pixel column or row it falls in.
  static int Pixel(float world) { return static_cast<int>((world + 1.0f) / 2.0f * kSize); }

  static FrameRenderer* renderer_;
};

FrameRenderer* FrameRendererTest::renderer_ = nullptr;

TEST_F(FrameRendererTest, ATexturedSquareShowsItsTexelsWhereTheyLieAndTheFrameHasTheScreensSize) {
  AddCamera();
  // Point-sampled 2 x 2: red and green along the bottom row, blue and white along the top.
  auto texture = std::make_shared<Texture2D>(2, 2);
  // Pixels are listed from the bottom row up, left to right.
  texture->SetPixels32(std::vector<Color32>{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
  texture->SetFilterMode(FilterMode::Point);
  auto material = std::make_shared<Material>("Tiles", "Unlit/Texture");
  material->SetMainTexture(texture);
  AddMesh("Square", SquareMesh(0.5f), material);
  Tick();
  const Texture2D& frame = renderer().RenderNow();
  // These stop the test on failure, since the pixel positions below only make sense in a 64 x 64
  // frame.
  ASSERT_EQ(frame.width(), kSize);
  ASSERT_EQ(frame.height(), kSize);
  // The square covers pixels 16 to 48 and each texel a block of 16. Pixel(-0.25f) is 0.375 * 64 =
  // 24 and Pixel(0.25f) is 40, the middles of those blocks, well away from any edge.
  EXPECT_TRUE(PixelNear(frame, Pixel(-0.25f), Pixel(-0.25f), {255, 0, 0, 255})) << "bottom left";
  EXPECT_TRUE(PixelNear(frame, Pixel(0.25f), Pixel(-0.25f), {0, 255, 0, 255})) << "bottom right";
  EXPECT_TRUE(PixelNear(frame, Pixel(-0.25f), Pixel(0.25f), {0, 0, 255, 255})) << "top left";
  EXPECT_TRUE(PixelNear(frame, Pixel(0.25f), Pixel(0.25f), {255, 255, 255, 255})) << "top right";
  EXPECT_TRUE(PixelNear(frame, 2, 2, kBackground)) << "the camera's background outside the square";
  EXPECT_TRUE(PixelNear(frame, Pixel(0.75f), Pixel(0.0f), kBackground));
  EXPECT_EQ(frame.GetPixel(0, 0).a, 255) << "frames are opaque";
  EXPECT_EQ(renderer().stats().meshDrawCalls, 1);
  EXPECT_EQ(renderer().stats().triangles, 2u);

  // The renderer has to follow a new screen size at the next render, with no Tick in between.
  Screen::SetResolution(32, 16);
  EXPECT_EQ(renderer().RenderNow().width(), 32);
  EXPECT_EQ(renderer().frame()->height(), 16);
}

TEST_F(FrameRendererTest, ARenderTargetIsUploadedAgainOnlyWhenItsContentChanges) {
  AddCamera();
  auto target = std::make_shared<RenderTexture>(2, 2);
  // The content is written on the CPU through BeginWrite, so the renderer has to notice the write
  // and send the pixels to the GPU itself.
  for (Color32& p : target->BeginWrite()) p = {200, 30, 30, 255};
  auto material = std::make_shared<Material>("Skin", "Unlit/Texture");
  material->SetMainTexture(target);
  AddMesh("Square", SquareMesh(), material);
  Tick();
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), 32, 32, {200, 30, 30, 255}));
  EXPECT_EQ(renderer().stats().textureUploads, 1);
  // The upload count covers a single render, so the three renders give 1, 0 and 1 instead of a
  // running total.
  renderer().RenderNow();
  EXPECT_EQ(renderer().stats().textureUploads, 0) << "an unchanged texture stays on the GPU";
  for (Color32& p : target->BeginWrite()) p = {30, 200, 30, 255};
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), 32, 32, {30, 200, 30, 255})) << "the recomposed content shows";
  EXPECT_EQ(renderer().stats().textureUploads, 1);
}

// Records two instanced groups every frame: red squares at two places, a green one at a third.
class Crowd : public Cloneable<Crowd, Behaviour> {
 public:
  std::shared_ptr<Mesh> mesh = SquareMesh(0.2f);
  std::shared_ptr<Material> red = Plain({1, 0, 0, 1});
  std::shared_ptr<Material> green = Plain({0, 1, 0, 1});

 protected:
  void Update() override {
    // Each Update records the groups anew. The square's half side is 0.2, so the red ones cover
    // [-0.7, -0.3] and [0.3, 0.7] on both axes.
    const Matrix4x4 left[] = {Matrix4x4::Translate({-0.5f, -0.5f, 0}), Matrix4x4::Translate({0.5f, 0.5f, 0})};
    // The scale of 2 along x stretches the green square to x from 0.1 to 0.9, which shows that the
    // whole matrix is applied and not just its translation.
    const Matrix4x4 right[] = {Matrix4x4::TRS({0.5f, -0.5f, 0}, Quaternion::identity(), {2, 1, 1})};
    Graphics::DrawMeshInstanced(mesh, 0, red, left);
    Graphics::DrawMeshInstanced(mesh, 0, green, right);
  }
};

TEST_F(FrameRendererTest, EachRecordedGroupIsOneInstancedDrawAtItsMatrices) {
  AddCamera();
  GameObject::Create("Crowd")->AddComponent<Crowd>();
  std::vector<int> drawnFrames;
  // The first function decides whether a frame is drawn and the second is told of each one that
  // was. Three ticks run frames 0, 1 and 2, of which only 1 is odd. The second captures
  // drawnFrames by reference, so the step must not run once that local is gone.
  engine->SetRenderStep(renderer().Step([](int frame) { return frame % 2 == 1; },
                                        [&](int frame) { drawnFrames.push_back(frame); }));
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(drawnFrames, (std::vector<int>{1})) << "the step draws the frames it is asked to";
  const FrameStats& stats = renderer().stats();
  EXPECT_EQ(stats.frame, 1);
  // The stats describe frame 1, while the last recorded draws belong to frame 2. They can be
  // compared because Crowd records the same two groups every frame.
  EXPECT_EQ(stats.instancedDrawCalls, Graphics::LastFrameDraws().drawCount());
  EXPECT_EQ(stats.instancedDrawCalls, 2);
  EXPECT_EQ(stats.instances, 3u);
  // Three instances of a two-triangle square.
  EXPECT_EQ(stats.triangles, 6u);
  const Texture2D& frame = *renderer().frame();
  EXPECT_TRUE(PixelNear(frame, Pixel(-0.5f), Pixel(-0.5f), {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, Pixel(0.5f), Pixel(0.5f), {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, Pixel(0.5f), Pixel(-0.5f), {0, 255, 0, 255}));
  // The green instance is stretched twice as wide: 0.3 from its centre is still green, the
  // red ones end at 0.2.
  EXPECT_TRUE(PixelNear(frame, Pixel(0.8f), Pixel(-0.5f), {0, 255, 0, 255}));
  // x = -0.2 lies in the gap between the red square, which ends at -0.3, and the green one, which
  // starts at 0.1.
  EXPECT_TRUE(PixelNear(frame, Pixel(-0.2f), Pixel(-0.5f), kBackground));
  EXPECT_TRUE(PixelNear(frame, Pixel(-0.5f), Pixel(0.5f), kBackground)) << "no instance where none was placed";

  // Between frames, the frame that ran last is drawn with its own groups.
  engine->SetRenderStep({});
  // With the step removed this frame runs without being drawn. The RenderNow after it has to find
  // that frame's two groups, neither lost nor added to those of earlier frames.
  Tick();
  renderer().RenderNow();
  EXPECT_EQ(renderer().stats().instancedDrawCalls, 2);
}

// A closed cube from -s to s, its faces wound so that (b - a) x (c - a) points out, or in when
// `inward`.
std::shared_ptr<Mesh> Cube(float s, bool inward = false) {
  auto mesh = std::make_shared<Mesh>("Cube");
  // Corners 0 to 3 lie at z = -s and 4 to 7 at z = s. The index rows below take the faces in the
  // order -z, +z, -y, +y, -x, +x, two triangles each. No texture coordinates are set, which a
  // later test relies on.
  mesh->SetVertices({{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}, {-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}});
  std::vector<int> t = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                        3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  // Swapping two corners of a triangle reverses its winding and leaves its shape as it was.
  if (inward)
    for (std::size_t i = 0; i < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
  mesh->SetTriangles(t);
  return mesh;
}

// Draws a lit cube group every frame: in front of the camera, lit from the camera's side
// (its near face bright), and a second instance far outside the view.
class Boxes : public Cloneable<Boxes, Behaviour> {
 public:
  // Null until the test sets it, which has to happen before the first Tick, as Update passes it
  // on.
  std::shared_ptr<Mesh> mesh;
  Vector3 scale{1, 1, 1};
  std::shared_ptr<Material> white = Plain({1, 1, 1, 1}, "Standard");

 protected:
  void Update() override {
    // A negative factor in scale mirrors the cube, which reverses its winding on screen just as an
    // inward-wound mesh does.
    const Matrix4x4 at[] = {Matrix4x4::TRS({0, 0, 1}, Quaternion::identity(), scale),
                            Matrix4x4::Translate({50, 0, 1})};
    Graphics::DrawMeshInstanced(mesh, 0, white, at);
  }
};

TEST_F(FrameRendererTest, ClosedMeshesShowTheirOutsideAndInstancesOutOfViewAreNotDrawn) {
  AddCamera();
  GameObject::Create("Sun")->AddComponent<Light>()->intensity = 0.5f;  // along +z, onto the near faces
  auto* boxes = GameObject::Create("Boxes")->AddComponent<Boxes>();
  // The near face as an outward-wound cube shows it: lit from the front, brighter than the
  // ambient light alone.
  boxes->mesh = Cube(1);
  // The cube's near face lies at z = 0.5, 1.5 units from the camera, and covers pixels 32 - 10.7
  // to 32 + 10.7.
  boxes->scale = {0.5f, 0.5f, 0.5f};
  Tick();
  // Copies the pixel, so the reference colour stays as it is while the cases below render new
  // frames.
  const Color32 lit = renderer().RenderNow().GetPixel(32, 32);
  // Ambient light alone gives 0.38 * 255, about 97, and the sun brings the near face to about 224.
  // The threshold of about 137 lies between them.
  EXPECT_GT(lit.r, 0.38 * 255 + 40);
  // Each case has to give the same picture as the reference, whether the winding is reversed in
  // the mesh, by the placement or not at all.
  struct Case {
    const char* what;
    bool inward;
    Vector3 scale;
  };
  const Case cases[] = {
      {"wound outwards", false, {0.5f, 0.5f, 0.5f}},
      {"wound inwards", true, {0.5f, 0.5f, 0.5f}},
      {"mirrored by its placement", false, {-0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes->mesh = Cube(1, c.inward);
    boxes->scale = c.scale;
    // Boxes passes mesh and scale on in Update, so a change to them reaches the renderer only
    // after another frame has run.
    Tick();
    const Texture2D& frame = renderer().RenderNow();
    EXPECT_TRUE(PixelNear(frame, 32, 32, lit)) << "the near face, lit from the front, whatever the winding";
    // Near the near face's edge: the far face, seen through a culled near one, would end
    // sooner (it is further away), and the inside of a side wall would be unlit there.
    EXPECT_GT(frame.GetPixel(41, 32).r, 0.38 * 255 + 40) << "the near face reaches here";
    EXPECT_TRUE(PixelNear(frame, Pixel(0.9f), Pixel(0.0f), kBackground));
    // At z = 1 the view spans [-2, 2], so the instance at x = 50 is far outside. It is dropped
    // when the frame is rendered, not when it is recorded: the recorded count below is still 2.
    EXPECT_EQ(renderer().stats().instancedDrawCalls, 1);
    EXPECT_EQ(renderer().stats().instances, 1u) << "the instance out of view is left out";
    EXPECT_EQ(Graphics::LastFrameDraws().instanceCount(), 2u);
  }
}

// Records one group of `mesh` at `at` every frame.
class Placed : public Cloneable<Placed, Behaviour> {
 public:
  // The test fills in all three fields before the next Tick, and a later change to them shows only
  // after another one.
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  std::vector<Matrix4x4> at;

 protected:
  void Update() override { Graphics::DrawMeshInstanced(mesh, 0, material, at); }
};

TEST_F(FrameRendererTest, MeshesWhoseTextureCoordinatesAreOnePointShowThatTexelTintedAndLit) {
  AddCamera();
  GameObject::Create("Sun")->AddComponent<Light>()->intensity = 0.5f;  // along +z, onto the square's seen face
  // Bilinear 2 x 2: red, green along the bottom row, blue, white along the top. At (0, 0) the
  // filter wraps round all four texels; at (0.25, 0.25) it reads red alone.
  auto texture = std::make_shared<Texture2D>(2, 2);
  texture->SetPixels32(std::vector<Color32>{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
  // Makes a new material per call around the one shared texture. The tint halves green, so an
  // untinted result would not match.
  auto material = [&](const char* shader) {
    auto m = std::make_shared<Material>("Tiles", shader);
    m->SetMainTexture(texture);
    m->SetColor({1, 0.5f, 1, 1});
    return m;
  };
  // The texel (r, g, b) tinted by the material and lit by `light`.
  const auto shade = [](float r, float g, float b, float light) {
    const auto channel = [&](float v) { return static_cast<std::uint8_t>(v * light * 255 + 0.5f); };
    return Color32{channel(r), channel(g * 0.5f), channel(b), 255};
  };
  const float faceOn = 0.38f + 0.5f;  // ambient plus the sun
  auto square = [](std::vector<Vector2> uv) {
    std::shared_ptr<Mesh> mesh = SquareMesh(0.5f);
    mesh->SetUVs(std::move(uv));
    return mesh;
  };
  struct Case {
    const char* what;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    Color32 expected;
  };
  // The centre of the red texel in a 2 x 2 texture, where bilinear filtering gives the neighbours
  // no weight.
  const Vector2 q{0.25f, 0.25f};
  const Case cases[] = {
      {"a closed mesh without texture coordinates: every vertex reads (0, 0)", Cube(0.5f), material("Unlit/Texture"),
       shade(0.5f, 0.5f, 0.5f, 1)},
      {"an open one, lit, all at one point", square({q, q, q, q}), material("Standard"), shade(1, 0, 0, faceOn)},
  };
  // Both ways of drawing a mesh have to give the same colour: a recorded group and a MeshRenderer.
  for (bool instanced : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (instanced ? ", instanced" : ", one mesh"));
      auto* go = GameObject::Create("Shape");
      if (instanced) {
        auto* placed = go->AddComponent<Placed>();
        placed->mesh = c.mesh;
        placed->material = c.material;
        // At z = 0.5 the cube's near face lies at z = 0 and covers pixels 16 to 48. The flat
        // square is 1.5 units away and covers about 21.3 to 42.7. Both sampled pixels, (32, 32)
        // and (24, 40), fall inside either shape.
        placed->at = {Matrix4x4::Translate({0, 0, 0.5f})};
      } else {
        go->transform()->SetPosition({0, 0, 0.5f});
        go->AddComponent<MeshFilter>()->SetSharedMesh(c.mesh);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(c.material);
      }
      Tick();
      const Texture2D& frame = renderer().RenderNow();
      EXPECT_TRUE(PixelNear(frame, 32, 32, c.expected, 4));
      EXPECT_TRUE(PixelNear(frame, 24, 40, c.expected, 4)) << "the same colour all over the face";
      EXPECT_EQ(renderer().stats().drawCalls, 1);
      // The shape has to be gone before the next case, or it would be drawn with it and the draw
      // call count would be 2.
      Object::Destroy(go);
      Tick();
    }
  }
  // Texture coordinates that differ still sample per fragment: the square shows its texels.
  AddMesh("Square", square({{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}), material("Standard"));
  Tick();
  const Texture2D& frame = renderer().RenderNow();
  // The coordinates run between texel centres over pixels 16 to 48. Pixel 23 is about 0.23 of the
  // way across on both axes, which leaves red a weight of about 0.77 * 0.77 = 0.59. Pixel 41 is
  // about 0.8 of the way, where white dominates. One colour for the whole mesh would fail here.
  EXPECT_GT(Distance(frame.GetPixel(23, 23), frame.GetPixel(41, 41)), 60) << "opposite corners differ";
  EXPECT_GT(frame.GetPixel(23, 23).r, frame.GetPixel(23, 23).g + 60) << "the red texel's corner";
}

TEST_F(FrameRendererTest, AnInstanceIsLeftOutOnlyWhenItsBoxLiesOutsideTheView) {
  AddCamera();
  auto* placed = GameObject::Create("Beams")->AddComponent<Placed>();
  // A cube of side 1, so the scale given below is the beam's size: 40 long, 0.2 high and 0.1 deep.
  placed->mesh = Cube(0.5f);
  placed->material = Plain({1, 1, 1, 1});
  // Long thin beams along x. The view at z = 1 spans y in [-2, 2].
  struct Case {
    const char* what;
    Vector3 position;
    std::size_t drawn;
  };
  const Case cases[] = {
      {"just above the view: a sphere round it would reach far into it", {0, 2.5f, 1}, 0},
      {"across the view, its ends far outside", {0, 0, 1}, 1},
      {"its far end reaching into the view", {-21.5f, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first beam's underside is at y = 2.4, above the view's edge near 2. The third spans x
    // from -41.5 to -1.5, so only its last half unit passes the edge at -2.
    placed->at = {Matrix4x4::TRS(c.position, Quaternion::identity(), {40, 0.2f, 0.1f})};
    Tick();
    const Texture2D& frame = renderer().RenderNow();
    EXPECT_EQ(renderer().stats().instances, c.drawn);
    EXPECT_EQ(renderer().stats().instancedDrawCalls, static_cast<int>(c.drawn));
    if (c.drawn == 1) {
      // The third beam ends near pixel 7, so it is looked for close to the left edge. The second
      // one crosses the middle.
      const int x = c.position.x < -1 ? 2 : 32;
      EXPECT_TRUE(PixelNear(frame, x, 32, {255, 255, 255, 255}));
    }
  }
}

TEST_F(FrameRendererTest, AnInstancedGroupDrawsEachOfItsInstancesAndNothingElse) {
  AddCamera();
  // 19 small closed cubes on a 5 x 4 grid of places, the last place left empty; one of them
  // mirrored by its placement, which turns its inside out.
  auto* placed = GameObject::Create("Grid")->AddComponent<Placed>();
  placed->mesh = Cube(0.06f);
  placed->material = Plain({1, 1, 0, 1});
  // Counts along x first, then up: place 7 is column 2 of row 1, at (0, -0.2). Neighbours are 0.4
  // apart, about 13 pixels, and a cube is only about 4 pixels wide, so the points halfway between
  // them are clear.
  const auto place = [](int i) {
    return Vector3{-0.8f + 0.4f * static_cast<float>(i % 5), -0.6f + 0.4f * static_cast<float>(i / 5), 0};
  };
  // The mirrored cube sits inside the run of instances, and the group still has to be a single
  // draw call that shows all 19.
  constexpr int kPlaces = 20, kDrawn = 19, kMirrored = 7;
  for (int i = 0; i < kDrawn; ++i)
    placed->at.push_back(Matrix4x4::TRS(place(i), Quaternion::identity(), {i == kMirrored ? -1.0f : 1.0f, 1, 1}));
  Tick();
  const Texture2D& frame = renderer().RenderNow();
  EXPECT_EQ(renderer().stats().instancedDrawCalls, 1);
  EXPECT_EQ(renderer().stats().instances, static_cast<std::size_t>(kDrawn));
  // Twelve triangles per cube make 228, so the mirrored cube is neither left out nor drawn twice.
  EXPECT_EQ(renderer().stats().triangles, static_cast<std::size_t>(kDrawn * 12));
  for (int i = 0; i < kPlaces; ++i) {
    SCOPED_TRACE("place " + std::to_string(i));
    const Vector3 at = place(i);
    EXPECT_TRUE(PixelNear(frame, Pixel(at.x), Pixel(at.y), i < kDrawn ? Color32{255, 255, 0, 255} : kBackground));
    EXPECT_TRUE(PixelNear(frame, Pixel(at.x + 0.2f), Pixel(at.y), kBackground)) << "between the places";
    EXPECT_TRUE(PixelNear(frame, Pixel(at.x), Pixel(at.y + 0.2f), kBackground)) << "between the rows";
  }
}

TEST_F(FrameRendererTest, BlendShapeWeightsMoveTheDrawnShape) {
  AddCamera();
  // The square's right edge moves from x = 0.5 to x = 1 at weight 100.
  std::shared_ptr<Mesh> mesh = SquareMesh(0.5f);
  // One offset per vertex in the order of SquareMesh. Only the second and third, the right-hand
  // corners, move, from 0.5 to 0.5 + 0.5 = 1.
  mesh->AddBlendShapeFrame("Wide", 100, std::vector<Vector3>{{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}});
  auto* go = GameObject::Create("Body");
  auto* skinned = go->AddComponent<SkinnedMeshRenderer>();
  skinned->SetSharedMesh(mesh);
  skinned->SetSharedMaterial(Plain({1, 1, 0, 1}));
  Tick();
  // Pixel(0.75f) is 56, halfway between the edge at rest (48) and the widened one (64), so this
  // one pixel tells the two shapes apart.
  const int x = Pixel(0.75f), y = Pixel(0.0f);
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), x, y, kBackground));
  // No Tick follows, so RenderNow has to use the current weight and not a shape kept from the
  // previous render.
  skinned->SetBlendShapeWeight(0, 100);
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), x, y, {255, 255, 0, 255}));
  skinned->SetBlendShapeWeight(0, 0);
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), x, y, kBackground)) << "back at rest";
}

TEST_F(FrameRendererTest, LitMaterialsAreBrighterFacingTheLightAndUnlitOnesAreNot) {
  AddCamera();
  AddMesh("Lit", SquareMesh(), Plain({1, 1, 1, 1}, "Standard"));
  auto* sun = GameObject::Create("Sun");
  auto* light = sun->AddComponent<Light>();
  // Ambient 0.38 plus 0.5 stays below 1. A full intensity would saturate the white square and hide
  // the exact sum checked below.
  light->intensity = 0.5f;
  Tick();
  // Shining along +z, from the camera's side onto the square.
  sun->transform()->SetRotation(Quaternion::identity());
  const Color32 front = renderer().RenderNow().GetPixel(32, 32);
  // Shining along -z, from behind the square.
  sun->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
  // The half turn about y points the light from +z to -z. Only the light moves, so the difference
  // from `front` is the sun's share alone.
  const Color32 back = renderer().RenderNow().GetPixel(32, 32);
  EXPECT_GT(front.r, back.r + 80) << "front " << int(front.r) << ", back " << int(back.r);
  EXPECT_NEAR(back.r, 0.38 * 255, 3) << "from behind only the ambient light";
  EXPECT_NEAR(front.r, (0.38 + 0.5) * 255, 3);
  light->SetEnabled(false);
  EXPECT_NEAR(renderer().RenderNow().GetPixel(32, 32).r, 0.38 * 255, 3) << "a disabled light adds nothing";
}

TEST_F(FrameRendererTest, TheUiIsDrawnOverTheSceneInScreenPixelsFadedByItsGroups) {
  AddCamera();
  AddMesh("Floor", SquareMesh(), Plain({1, 0, 0, 1}));
  auto* panel = GameObject::Create("Panel");
  // UI positions are in screen pixels from the bottom left, not world units. Centred here, the 16
  // x 8 panel covers x from 8 to 24 and y from 44 to 52.
  panel->transform()->SetPosition({16, 48, 0});
  auto* rect = panel->AddComponent<RectTransform>();
  rect->SetSize(16, 8);
  panel->AddComponent<Image>()->color = Color(0, 0, 1, 1);
  auto* faded = GameObject::Create("Faded");
  faded->transform()->SetPosition({48, 16, 0});
  faded->AddComponent<RectTransform>()->SetSize(16, 16);
  // The group's alpha multiplies that of the opaque image on the same object. Half blue over the
  // red floor gives 127.5 in both channels, hence the 128 expected below.
  faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
  faded->AddComponent<Image>()->color = Color(0, 0, 1, 1);
  Tick();
  const Texture2D& frame = renderer().RenderNow();
  EXPECT_TRUE(PixelNear(frame, 16, 48, {0, 0, 255, 255})) << "the image's centre, in screen pixels";
  // Inside a 16 x 8 rectangle but outside an 8 x 16 one, so swapped width and height would show
  // here.
  EXPECT_TRUE(PixelNear(frame, 22, 50, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 16, 56, {255, 0, 0, 255})) << "outside its 16 x 8 rectangle";
  EXPECT_TRUE(PixelNear(frame, 48, 16, {128, 0, 128, 255}, 4)) << "half over the scene";
  EXPECT_EQ(renderer().stats().uiElements, 2);
  EXPECT_EQ(renderer().stats().uiDrawCalls, 1) << "plain rectangles are one batch";

  // Takes effect at the next render without a Tick.
  panel->SetActive(false);
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), 16, 48, {255, 0, 0, 255})) << "an inactive image is not drawn";
}

TEST_F(FrameRendererTest, ATextLabelIsDrawnInsideItsRectangleAndSpritesShowTheirPart) {
  // No camera: the UI over black.
  auto* label = GameObject::Create("Label");
  label->transform()->SetPosition({32, 40, 0});
  label->AddComponent<RectTransform>()->SetSize(60, 24);
  auto* text = label->AddComponent<Text>();
  text->text = "W";
  text->fontSize = 20;
  auto* icon = GameObject::Create("Icon");
  icon->transform()->SetPosition({32, 10, 0});
  icon->AddComponent<RectTransform>()->SetSize(8, 8);
  auto sheet = std::make_shared<Texture2D>(2, 1);
  sheet->SetPixels32(std::vector<Color32>{{255, 255, 0, 255}, {0, 255, 255, 255}});
  sheet->SetFilterMode(FilterMode::Point);
  // The rectangle is in the sheet's pixels: x = 1, one wide, selects the second texel, which is
  // cyan. Drawing the whole sheet would bring in yellow.
  icon->AddComponent<Image>()->sprite = Sprite::Create(sheet, Rect{1, 0, 1, 1});
  Tick();
  const Texture2D& frame = renderer().RenderNow();
  // Without a font the glyph counts below would fail for a reason they do not show, so the test
  // stops here with the font's own message.
  ASSERT_TRUE(renderer().fontError().empty()) << renderer().fontError();
  int inside = 0, outside = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Counts bright pixels by their red channel. The cyan icon and the black background have no
      // red, so only the glyph is counted.
      if (frame.GetPixel(x, y).r < 128) continue;
      // The label's rectangle in pixels: 32 - 30 to 32 + 30 across and 40 - 12 to 40 + 12 up. It
      // has to be changed together with the label's position and size.
      const bool inRect = x >= 2 && x < 62 && y >= 28 && y < 52;
      (inRect ? inside : outside)++;
    }
  EXPECT_GT(inside, 20) << "the glyph covers part of its rectangle";
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(PixelNear(frame, 32, 10, {0, 255, 255, 255})) << "the sprite's texel, not the sheet's first";
  EXPECT_TRUE(PixelNear(frame, 32, 2, {0, 0, 0, 255}));

  text->text = "";
  renderer().RenderNow();
  // The one element left is the icon.
  EXPECT_EQ(renderer().stats().uiElements, 1) << "an empty text draws nothing";
}

TEST_F(FrameRendererTest, ASliderWithARectangleShowsItsValue) {
  auto* go = GameObject::Create("Strong");
  go->transform()->SetPosition({32, 32, 0});
  go->AddComponent<RectTransform>()->SetSize(60, 10);
  auto* slider = go->AddComponent<Slider>();
  slider->SetMaxValue(100);
  // A quarter of the 60 pixel track is 15, which puts the end of the fill at 2 + 15 = 17.
  slider->SetValue(25);
  Tick();
  // The track runs from x = 2 to 62; filled up to 17, the handle there, unfilled past it.
  const Texture2D& frame = renderer().RenderNow();
  EXPECT_GT(frame.GetPixel(8, 32).r, 200) << "filled";
  EXPECT_LT(frame.GetPixel(45, 32).r, 80) << "not filled";
  slider->SetValue(90);
  // At 90 the fill ends at 2 + 54 = 56, so pixel 45, unfilled before, now lies inside it.
  EXPECT_GT(renderer().RenderNow().GetPixel(45, 32).r, 200) << "filled further";
}

TEST_F(FrameRendererTest, CamerasDrawByDepthAndClearAsTheirFlagsSay) {
  Camera* back = AddCamera();
  back->depth = 0;
  AddMesh("Square", SquareMesh(0.5f), Plain({1, 1, 1, 1}));
  Camera* front = AddCamera();
  front->depth = 5;
  front->backgroundColor = Color(0, 1, 0, 1);
  // The second camera has its own green background, but with this flag it must not paint it over
  // what the first one drew.
  front->clearFlags = CameraClearFlags::Depth;
  Tick();
  const Texture2D& frame = renderer().RenderNow();
  EXPECT_EQ(renderer().stats().cameras, 2);
  EXPECT_EQ(renderer().stats().meshDrawCalls, 2) << "each camera draws the scene";
  // Pixel (2, 2) lies outside the square, which covers 16 to 48, so it shows which camera's
  // background survived.
  EXPECT_TRUE(PixelNear(frame, 2, 2, kBackground)) << "the later camera cleared only depth";
  front->clearFlags = CameraClearFlags::SolidColor;
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), 2, 2, {0, 255, 0, 255})) << "the later camera clears last";
  front->SetEnabled(false);
  back->SetEnabled(false);
  // With nothing to clear the frame, it still has to come out black and not keep the previous
  // picture.
  EXPECT_TRUE(PixelNear(renderer().RenderNow(), 32, 32, {0, 0, 0, 255})) << "no camera: black";
}

}  // namespace
}  // namespace engine::testing
