/*
 * Checks how JSON and PNG files under a content folder become live objects. Assets::Load fills the
 * registered fields of a data asset and follows its references, Assets::LoadTemplate builds a game
 * object tree for Object::Instantiate to copy, and SceneFiles::Register reads a scene and returns
 * the name that SceneManager::LoadScene takes. The fixture registers the test classes and creates
 * the engine before a test writes files and loads them. Loaded results are cached and shared, so
 * tests compare pointers as well as values, and they count the entries in log to tell silent,
 * warned and refused cases apart.
 */
#include "platform/engine/assets/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/type_registry.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/engine/register_types.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::TempFolder;
using testing::WriteFile;

// One field for each kind of value the loader is asked to fill here: plain values, shared assets,
// a list of them and a template. The names become JSON keys through the registration in
// AssetsTest. Initialisers such as power = 0 are what remains when the JSON value is left out or
// does not fit.
class Gadget : public ScriptableObject {
 public:
  int power = 0;
  std::string label;
  Color tint;
  std::shared_ptr<Gadget> partner;
  std::vector<std::shared_ptr<Gadget>> parts;
  std::shared_ptr<Texture2D> picture;
  std::shared_ptr<Sprite> icon;
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<RenderTexture> target;
  Ref<GameObject> prefab;
};

// A component that refers to other objects of its file and to a data asset, and notes what
// it saw when it woke.
class Holder : public Cloneable<Holder, Behaviour> {
 public:
  Ref<Holder> other;
  Ref<GameObject> target;
  std::shared_ptr<Gadget> gadget;
  int count = 0;
  // -1 tells an Awake without a gadget, or no Awake at all, from one that saw a gadget of power 0.
  int powerSeenAtAwake = -1;
  bool otherSeenAtAwake = false;

 protected:
  void Awake() override {
    // The values are copied here because the test looks at them later, when a field filled too
    // late would look the same as one filled in time.
    if (gadget != nullptr) powerSeenAtAwake = gadget->power;
    otherSeenAtAwake = static_cast<bool>(other);
  }
};

// A component without a copy for Instantiate.
class Counter : public Behaviour {
 public:
  int count = 0;
};

// Derives from a copyable class without being copyable itself: a copy would be a Holder.
class DerivedHolder : public Holder {};

std::vector<std::uint8_t> PngOf(int width, int height, Color32 colour) {
  Texture2D texture(width, height);
  std::vector<Color32> pixels(static_cast<std::size_t>(width * height), colour);
  texture.SetPixels32(pixels);
  return ImageConversion::EncodeToPNG(texture);
}

// Members are built in declaration order, so log and scope exist before the constructor body
// registers types and starts the engine. The destructor ends the engine first, while the registry,
// clock and temporary folder are still there.
class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    RegisterEngineTypes();
    base::TypeRegistry& registry = scope.Get();
    registry.Class<Gadget>("Tests.Gadget", "Tests")
        .Base<ScriptableObject>()
        .Field("power", &Gadget::power)
        .Field("label", &Gadget::label)
        .Field("tint", &Gadget::tint)
        .Field("partner", &Gadget::partner)
        .Field("parts", &Gadget::parts)
        .Field("picture", &Gadget::picture)
        .Field("icon", &Gadget::icon)
        .Field("mesh", &Gadget::mesh)
        .Field("target", &Gadget::target)
        .Field("prefab", &Gadget::prefab);
    RegisterComponent<Holder>(registry, "Tests.Holder", "Tests")
        .Field("other", &Holder::other)
        .Field("target", &Holder::target)
        .Field("gadget", &Holder::gadget)
        .Field("count", &Holder::count);
    RegisterComponent<Counter>(registry, "Tests.Counter", "Tests").Field("count", &Counter::count);
    RegisterComponent<DerivedHolder>(registry, "Tests.DerivedHolder", "Tests").Base<Holder>();
    // The content folder is one level inside the temporary folder, so a path such as ../outside
    // still points into the test's own space.
    content = folder / "content";
    std::filesystem::create_directories(content);
    engine = std::make_unique<Engine>(EngineSettings{.contentFolder = content.string(), .clock = clock});
  }
  ~AssetsTest() override { engine.reset(); }

  void Write(const std::string& path, std::string_view text) { WriteFile(content / path, text); }
  void WritePng(const std::string& path, Color32 colour, int width = 4, int height = 2) {
    const std::vector<std::uint8_t> png = PngOf(width, height, colour);
    // The view is built with an explicit length, since PNG data contains zero bytes that would end
    // a C string.
    WriteFile(content / path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const LogEntry& e : log.OfType(LogType::Warning)) out.push_back(e.text);
    return out;
  }

  LogRecorder log;
  TempFolder folder;
  std::filesystem::path content;
  base::ScopedTypeRegistry scope;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<Engine> engine;
};

TEST_F(AssetsTest, DataAssetFieldsAndReferencesAreLoadedOnceAndShared) {
  WritePng("Art/Badge.png", Color32(10, 20, 30, 255));
  Write("Meshes/Arm.json", R"({"type": "Mesh", "vertexCount": 12, "blendShapes": ["Strong", "Fat"]})");
  Write("Targets/Skin.json", R"({"type": "RenderTexture", "width": 8, "height": 4})");
  Write("Gadgets/Spring.json", R"({"type": "Tests.Gadget", "fields": {"power": 3}})");
  // Paths in the fields leave out the extension, and the type of the field decides what is loaded:
  // Art/Badge gives a Texture2D for picture and a Sprite for icon. Naming Spring three times must
  // still yield one Gadget.
  Write("Gadgets/Clock.json", R"({"type": "Tests.Gadget", "fields": {
      "power": 7, "label": "tick", "tint": [1, 0.5, 0.25, 1],
      "partner": "Gadgets/Spring", "parts": ["Gadgets/Spring", "Gadgets/Spring"],
      "picture": "Art/Badge", "icon": "Art/Badge", "mesh": "Meshes/Arm", "target": "Targets/Skin"}})");

  std::shared_ptr<Gadget> clockAsset = Assets::Load<Gadget>("Gadgets/Clock");
  ASSERT_NE(clockAsset, nullptr);
  EXPECT_EQ(clockAsset->name(), "Clock");
  EXPECT_EQ(clockAsset->power, 7);
  EXPECT_EQ(clockAsset->label, "tick");
  EXPECT_EQ(clockAsset->tint, Color(1.0f, 0.5f, 0.25f, 1.0f));

  // Every reference to one path is the one asset, and so is a later load of it.
  ASSERT_NE(clockAsset->partner, nullptr);
  EXPECT_EQ(clockAsset->partner->power, 3);
  ASSERT_EQ(clockAsset->parts.size(), 2u);
  EXPECT_EQ(clockAsset->parts[0], clockAsset->partner);
  EXPECT_EQ(clockAsset->parts[1], clockAsset->partner);
  EXPECT_EQ(Assets::Load<Gadget>("Gadgets/Spring"), clockAsset->partner);
  EXPECT_EQ(Assets::Load<Gadget>("Gadgets/Clock"), clockAsset);

  // The sprite of a path shows the texture of the same path.
  ASSERT_NE(clockAsset->picture, nullptr);
  EXPECT_EQ(clockAsset->picture->width(), 4);
  EXPECT_EQ(clockAsset->picture->GetPixel(0, 0), Color32(10, 20, 30, 255));
  ASSERT_NE(clockAsset->icon, nullptr);
  EXPECT_EQ(clockAsset->icon->texture(), clockAsset->picture);
  EXPECT_EQ(clockAsset->icon->rect(), (Rect{0, 0, 4, 2}));
  EXPECT_EQ(clockAsset->icon->name(), "Badge");

  ASSERT_NE(clockAsset->mesh, nullptr);
  EXPECT_EQ(clockAsset->mesh->name(), "Arm");
  EXPECT_EQ(clockAsset->mesh->vertexCount(), 12);
  EXPECT_EQ(clockAsset->mesh->blendShapeCount(), 2);
  EXPECT_EQ(clockAsset->mesh->GetBlendShapeIndex("Fat"), 1);

  ASSERT_NE(clockAsset->target, nullptr);
  EXPECT_EQ(clockAsset->target->width(), 8);
  EXPECT_EQ(clockAsset->target->height(), 4);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(AssetsTest, BadContentIsWarnedAboutAndMissingContentIsSilent) {
  // A path with no file gives null and no log entry at all, so callers may probe for optional
  // content.
  EXPECT_EQ(Assets::Load<Gadget>("Gadgets/Nothing"), nullptr);
  EXPECT_EQ(Assets::Load<Texture2D>("Art/Nothing"), nullptr);
  EXPECT_EQ(Assets::LoadTemplate("Templates/Nothing"), nullptr);
  EXPECT_TRUE(log.Entries().empty());

  Write("Gadgets/Broken.json", R"({"type": "Tests.Gadget", "fields": )");
  EXPECT_EQ(Assets::Load<Gadget>("Gadgets/Broken"), nullptr);
  Write("Gadgets/Alien.json", R"({"type": "Tests.NoSuchClass", "fields": {}})");
  EXPECT_EQ(Assets::Load<Gadget>("Gadgets/Alien"), nullptr);
  Write("Art/Fake.png", "not an image");
  EXPECT_EQ(Assets::Load<Texture2D>("Art/Fake"), nullptr);
  EXPECT_EQ(Warnings().size(), 3u);

  // A field that does not fit is skipped with a warning naming the file and the field; the
  // rest of the file still loads.
  log.Clear();
  // Here a missing path does earn a warning, because the partner field asks for it; loading
  // Gadgets/Nothing directly was silent.
  Write("Gadgets/Odd.json", R"({"type": "Tests.Gadget", "fields": {
      "power": "lots", "label": "kept", "partner": "Gadgets/Nothing", "unknownField": 1}})");
  std::shared_ptr<Gadget> odd = Assets::Load<Gadget>("Gadgets/Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->power, 0);
  EXPECT_EQ(odd->label, "kept");
  EXPECT_EQ(odd->partner, nullptr);
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 3u);
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  for (const std::string& w : warnings) EXPECT_EQ(w.rfind("Gadgets/Odd: ", 0), 0u) << w;
  for (const char* field : {"power", "partner", "unknownField"}) {
    // Exactly one of the three warnings may mention the field, which rules out a warning that
    // names the wrong field or repeats another.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [field](const std::string& w) { return w.find(field) != std::string::npos; }),
              1)
        << field;
  }

  // A path outside the content folder is refused, not read.
  log.Clear();
  EXPECT_EQ(Assets::Load<Gadget>("../outside"), nullptr);
  EXPECT_EQ(log.OfType(LogType::Error).size(), 1u);
}

// Scenes and templates nested far deeper than anything authored are content mistakes, not
// a reason to exhaust the stack.
TEST_F(AssetsTest, ContentNestedTooDeepIsRefusedWithAWarning) {
  // Wraps a Leaf in the given number of objects, one inside the other. Every level opens an object
  // and an array, so it adds two JSON levels: nested(1) is an object, its children array and then
  // the leaf object.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
  };
  // 37000 levels make 74000 nested JSON levels, far past the limit of 256. The gadget below gets
  // there with 37000 bare arrays, so the limit is shown to hold for data assets too.
  Write("Scenes/Deep.json", R"({"type": "Scene", "name": "Deep", "roots": [)" + nested(37000) + "]}");
  EXPECT_EQ(SceneFiles::Register("Scenes/Deep"), std::nullopt);
  Write("Templates/Deep.json", R"({"type": "Template", "root": )" + nested(37000) + "}");
  EXPECT_EQ(Assets::LoadTemplate("Templates/Deep"), nullptr);
  Write("Gadgets/Deep.json", R"({"type": "Tests.Gadget", "fields": {"parts": )" + std::string(37000, '[') +
                                 std::string(37000, ']') + "}}");
  EXPECT_EQ(Assets::Load<Gadget>("Gadgets/Deep"), nullptr);
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 3u);
  for (const std::string& w : warnings) {
    EXPECT_NE(w.find("Deep.json: "), std::string::npos) << "names the file: " << w;
    EXPECT_NE(w.find("deeper than 256 levels"), std::string::npos) << w;
  }

  // Up to the limit a tree still builds: 126 levels of children (two JSON levels each) and
  // the leaf under the scene's own two make 255.
  log.Clear();
  // 2 + 126 * 2 + 1 = 255; one more level of children would give 257 and be refused.
  Write("Scenes/Tall.json", R"({"type": "Scene", "name": "Tall", "roots": [)" + nested(126) + "]}");
  ASSERT_EQ(SceneFiles::Register("Scenes/Tall"), std::optional<std::string>("Tall"));
  SceneManager::LoadScene("Tall");
  engine->Tick(0.02);
  EXPECT_NE(GameObject::Find("Leaf"), nullptr);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(AssetsTest, AReferenceCycleIsRefusedAtTheReferenceThatClosesIt) {
  Write("Gadgets/Yin.json", R"({"type": "Tests.Gadget", "fields": {"power": 1, "partner": "Gadgets/Yang"}})");
  Write("Gadgets/Yang.json", R"({"type": "Tests.Gadget", "fields": {"power": 2, "partner": "Gadgets/Yin"}})");
  // Loading Yin starts Yang, and Yang asks for Yin while it is still being loaded. That inner
  // reference is left null with one error, so both gadgets load and the chain ends at
  // yin->partner->partner.
  std::shared_ptr<Gadget> yin = Assets::Load<Gadget>("Gadgets/Yin");
  ASSERT_NE(yin, nullptr);
  ASSERT_NE(yin->partner, nullptr);
  EXPECT_EQ(yin->partner->power, 2);
  EXPECT_EQ(yin->partner->partner, nullptr);
  EXPECT_EQ(log.OfType(LogType::Error).size(), 1u);
  // Nothing keeps the two alive but their holders: no ownership cycle was made.
  std::weak_ptr<Gadget> watch = yin;
  yin.reset();
  // yin.reset() gives up the test's pointer and UnloadAll the cache's. Had Yang kept a shared
  // pointer to Yin, the two would hold each other and watch would not expire.
  Assets::UnloadAll();
  EXPECT_TRUE(watch.expired());
}

TEST_F(AssetsTest, TemplatesAreBuiltOnceAndInstantiatedWithTheirReferences) {
  // The root has no name in the file and takes Lamp from the file name. Object paths start at the
  // root, hence Lamp/Bulb for its child.
  Write("Templates/Lamp.json", R"({"type": "Template", "root": {
      "components": [{"type": "Tests.Holder", "fields": {"target": {"object": "Lamp/Bulb"}, "count": 2}}],
      "children": [{"name": "Bulb", "position": [0, 1, 0]}]}})");
  Write("Gadgets/Torch.json", R"({"type": "Tests.Gadget", "fields": {"prefab": "Templates/Lamp"}})");

  GameObject* lamp = Assets::LoadTemplate("Templates/Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->name(), "Lamp");
  EXPECT_TRUE(lamp->isTemplate());
  EXPECT_EQ(Assets::LoadTemplate("Templates/Lamp"), lamp);
  std::shared_ptr<Gadget> torch = Assets::Load<Gadget>("Gadgets/Torch");
  ASSERT_NE(torch, nullptr);
  EXPECT_EQ(torch->prefab.Get(), lamp);

  GameObject* copy = Object::Instantiate(torch->prefab);
  ASSERT_NE(copy, nullptr);
  auto* holder = copy->GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->count, 2);
  // The reference into the template follows the clone.
  ASSERT_NE(holder->target.Get(), nullptr);
  // The parent check tells the clone's Bulb from the template's: a reference copied as it stands
  // would lead to a child of lamp.
  EXPECT_EQ(holder->target->transform()->parent(), copy->transform());
  EXPECT_EQ(holder->target->transform()->localPosition(), Vector3(0, 1, 0));
  EXPECT_TRUE(Warnings().empty());

  // A new engine makes the old template unreachable; the cache builds a fresh one.
  engine.reset();
  engine = std::make_unique<Engine>(EngineSettings{.contentFolder = content.string(), .clock = clock});
  GameObject* again = Assets::LoadTemplate("Templates/Lamp");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isTemplate());
  std::shared_ptr<Gadget> torchAgain = Assets::Load<Gadget>("Gadgets/Torch");
  ASSERT_NE(torchAgain, nullptr);
  // torch is still held here, so its address cannot have been reused and a different pointer does
  // mean a new gadget, one whose prefab leads to the new template.
  EXPECT_NE(torchAgain, torch);
  EXPECT_EQ(torchAgain->prefab.Get(), again);
}

TEST_F(AssetsTest, ATemplateRefusesComponentsThatCannotBeCopied) {
  // Instantiating a template copies every component; one that cannot be copied would make
  // every instance fail, so the template is built without it.
  Write("Templates/Crate.json", R"({"type": "Template", "root": {
      "components": [{"type": "Tests.Counter", "fields": {"count": 4}}, {"type": "Tests.Holder", "fields": {"count": 3}},
                     {"type": "Tests.DerivedHolder"}],
      "children": [{"name": "Lid", "components": [{"type": "Tests.Counter"}]}]}})");
  GameObject* crate = Assets::LoadTemplate("Templates/Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetComponent<Counter>(), nullptr);
  // A DerivedHolder would be found as a Holder too, so a count of 1 shows that it was left out.
  EXPECT_EQ(crate->GetComponents<Holder>().size(), 1u);
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 3u);
  for (const std::string& w : warnings) EXPECT_EQ(w.rfind("Templates/Crate: ", 0), 0u) << w;

  GameObject* copy = Object::Instantiate(crate);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetComponent<Holder>(), nullptr);
  EXPECT_EQ(copy->GetComponent<Holder>()->count, 3);

  // A scene that uses the template loads too; scene objects themselves need no copy.
  log.Clear();
  // Crate is already cached, so its three warnings do not come again and the log stays empty of
  // warnings. Keeper is built straight from the scene and may carry a Counter.
  Write("Scenes/Yard.json", R"({"type": "Scene", "name": "Yard", "roots": [
      {"template": "Templates/Crate", "name": "Crate"},
      {"name": "Keeper", "components": [{"type": "Tests.Counter", "fields": {"count": 5}}]}]})");
  ASSERT_EQ(SceneFiles::Register("Scenes/Yard"), std::optional<std::string>("Yard"));
  SceneManager::LoadScene("Yard");
  engine->Tick(0.02);
  GameObject* keeper = GameObject::Find("Keeper");
  ASSERT_NE(keeper, nullptr);
  ASSERT_NE(keeper->GetComponent<Counter>(), nullptr);
  EXPECT_EQ(keeper->GetComponent<Counter>()->count, 5);
  EXPECT_NE(GameObject::Find("Crate"), nullptr);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(AssetsTest, SceneFilesBuildObjectsWithFieldsFilledBeforeTheyWake) {
  Write("Gadgets/Core.json", R"({"type": "Tests.Gadget", "fields": {"power": 9}})");
  Write("Templates/Lamp.json", R"({"type": "Template", "root": {"children": [{"name": "Bulb"}]}})");
  // First refers to the Holder of Inner, which comes later, and Inner refers back to First, so a
  // reference cannot be resolved as soon as its own object is read, whichever of the two comes
  // first. A component key picks the component; without it the object itself is meant.
  Write("Scenes/Yard.json", R"({"type": "Scene", "name": "Yard", "roots": [
      {"name": "First", "components": [{"type": "Tests.Holder", "fields": {
          "other": {"object": "Second/Inner", "component": "Tests.Holder"}, "gadget": "Gadgets/Core"}}]},
      {"name": "Second", "tag": "Player", "children": [
          {"name": "Inner", "components": [{"type": "Tests.Holder", "fields": {"target": {"object": "First"}}}]},
          {"template": "Templates/Lamp", "name": "Light"},
          {"name": "Odd", "components": [{"type": "Tests.Unknown"}]}]}]})");

  const std::optional<std::string> name = SceneFiles::Register("Scenes/Yard");
  ASSERT_EQ(name, std::optional<std::string>("Yard"));
  Scene& scene = SceneManager::LoadScene("Yard");
  ASSERT_EQ(scene.rootCount(), 2);

  GameObject* first = GameObject::Find("First");
  ASSERT_NE(first, nullptr);
  auto* holder = first->GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  // A reference further down the file, and a data asset, were in place at Awake.
  EXPECT_TRUE(holder->otherSeenAtAwake);
  // 9 is the power in Gadgets/Core; a gadget assigned after Awake would have left -1.
  EXPECT_EQ(holder->powerSeenAtAwake, 9);
  ASSERT_NE(holder->other.Get(), nullptr);
  EXPECT_EQ(holder->other->name(), "Inner");
  EXPECT_EQ(holder->other->target.Get(), first);

  GameObject* second = GameObject::Find("Second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->tag(), "Player");
  Transform* light = second->transform()->Find("Light");
  ASSERT_NE(light, nullptr);
  // The scene gets a copy of the lamp under the name Light, with the template's child Bulb, and
  // not the template itself.
  EXPECT_FALSE(light->gameObject()->isTemplate());
  EXPECT_NE(light->Find("Bulb"), nullptr);
  // The unknown component is warned about; its object is still made.
  EXPECT_NE(second->transform()->Find("Odd"), nullptr);
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Tests.Unknown"), std::string::npos);

  EXPECT_FALSE(SceneFiles::Register("Scenes/Nowhere").has_value());
}

}  // namespace
}  // namespace engine
