/*
 * Turns resource paths into shared objects and remembers the results in one process-wide cache. A
 * request first checks that the content folder is still the same, then looks for a cached result,
 * and only then reads the file. Built-in and installed kinds go through a table of type-erased
 * loaders, data assets are built from the class their JSON names, and templates are built as
 * object trees. Nested references can re-enter these functions while an outer load is still
 * running, so data assets and templates mark their path as being built and refuse a request that
 * comes back to it.
 */
#include "platform/engine/assets/assets.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/assets/object_reader.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/engine/ref.h"
#include "platform/engine/resources.h"

namespace engine {
namespace {

using nlohmann::json;

// One row of the loader table with its static type erased. Both functions must be made for the
// same T, because the second casts back the pointer that the first produced.
struct Kind {
  Assets::KindLoader load;
  // The member must point at a std::shared_ptr of this kind's type; nothing checks that at run
  // time.
  void (*assign)(void* member, const std::shared_ptr<void>& value) = nullptr;
};

// The three asset tables are dropped together, while the loader table outlives them, so installed
// loaders keep working after a change of content folder.
struct Cache {
  Cache();

  // How each kind loads; kept when the cache is flushed.
  std::unordered_map<std::type_index, Kind> kinds;

  // What was loaded, for the content folder `root`.
  std::filesystem::path root;
  // The type is part of the key because one path can give several assets: an image loaded as a
  // texture and as a sprite has two entries.
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, std::less<>> kindAssets;
  // Keyed by path alone, since the file itself names its class and so has one object whatever
  // class the caller expects.
  std::unordered_map<std::string, base::SharedObject> objects;
  // An entry can outlive its game object, so LoadTemplate tests the handle before it uses it.
  std::unordered_map<std::string, Ref<GameObject>> templates;
  // Data assets and templates being built: a request for one of these is a reference cycle.
  std::set<std::string, std::less<>> building;

  // Leaves the set of paths being built alone: its entries belong to guards that are still in
  // scope and remove them themselves.
  void Flush() {
    kindAssets.clear();
    objects.clear();
    templates.clear();
  }
  // A change of content folder makes everything loaded so far stale.
  void CheckRoot() {
    // The root starts out empty, so the first load normally takes this branch too and flushes
    // tables that hold nothing yet.
    std::filesystem::path current = Resources::Root();
    if (current != root) {
      Flush();
      root = std::move(current);
    }
  }
};

// Built on first use, with the built-in loaders already in place. A loader installed at start-up
// therefore replaces the built-in one of its type and is not overwritten later.
Cache& TheCache() {
  static Cache cache;
  return cache;
}

// The asset's name: the last component of its resource path.
// More vertices than a content mesh may declare (the file is untrusted input).
constexpr std::size_t kMaxMeshVertices = std::size_t{1} << 24;

void Warn(std::string_view path, std::string_view message) {
  std::string line(path);
  line += ": ";
  line += message;
  Debug::LogWarning(line);
}

// No file, or one that cannot be opened, gives null without a log, as probing for optional content
// expects; only an image that does not decode is warned about.
std::shared_ptr<Texture2D> LoadTexture(std::string_view path) {
  const std::optional<std::filesystem::path> file = Resources::Find(path, {".png", ".jpg", ".jpeg"});
  if (!file) return nullptr;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return nullptr;
  // The parentheses around the first iterator are needed: without them the line would declare a
  // function instead of reading the file.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 1 by 1 size is only a start; LoadImage decodes into this texture.
  auto texture = std::make_shared<Texture2D>(1, 1);
  std::string error;
  if (!ImageConversion::LoadImage(*texture, bytes, error)) {
    Warn(path, error);
    return nullptr;
  }
  return texture;
}

// Asks the cache for the texture instead of decoding it again, so a sprite and a direct texture
// request for the same path share one Texture2D. This re-enters LoadKind while the sprite's own
// load is running.
std::shared_ptr<Sprite> LoadSprite(std::string_view path) {
  std::shared_ptr<Texture2D> texture = Assets::Load<Texture2D>(path);
  if (texture == nullptr) return nullptr;
  return Sprite::Create(std::move(texture), detail::AssetName(path));
}

// A content file of a built-in kind: {"type": "<kind>", ...}; nothing (warned) when the
// type does not match.
std::optional<json> ReadKindFile(std::string_view path, std::string_view kind) {
  std::optional<json> document = detail::ReadContentJson(path);
  if (!document) return std::nullopt;
  // Looking up a key in JSON that is not an object gives end(), so this is valid before the
  // is_object test below.
  const auto type = document->find("type");
  if (!document->is_object() || type == document->end() || !type->is_string() || type->get<std::string>() != kind) {
    Warn(path, std::string("not a ") + std::string(kind) + " file");
    return std::nullopt;
  }
  return document;
}

// A position or delta: [x, y, z].
bool ReadVector(const json& value, Vector3& out) {
  if (!value.is_array() || value.size() != 3) return false;
  for (const json& c : value)
    if (!c.is_number()) return false;
  // Written only after all three components pass, so a refused value leaves the output as it was.
  out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
  return true;
}

// Triangle indexes: whole numbers that fit an int. A narrowing read would turn 2^32 + 2 or
// 1.5 into a vertex that the file never named.
bool ReadIndexes(const json& value, std::vector<int>& out) {
  // Checks only that each value is a whole number in int range: 2 and 2.0 both give 2, while 1.5
  // and "2" are refused. A negative such as -1 passes here. On failure the output may hold the
  // indexes read so far, so the caller must drop it.
  if (!value.is_array()) return false;
  out.clear();
  out.reserve(value.size());
  for (const json& index : value) {
    // Must come before the is_number_integer test, which is also true for unsigned values; a huge
    // unsigned number read as int64 could wrap to a negative one.
    if (index.is_number_unsigned()) {
      if (index.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) return false;
      out.push_back(static_cast<int>(index.get<std::uint64_t>()));
    } else if (index.is_number_integer()) {
      const std::int64_t number = index.get<std::int64_t>();
      if (number < INT_MIN || number > INT_MAX) return false;
      out.push_back(static_cast<int>(number));
    } else if (index.is_number_float()) {
      const double number = index.get<double>();
      // The range is tested before the cast because converting a double outside int range is
      // undefined. The negated form also refuses NaN, for which both comparisons are false.
      if (!(number >= INT_MIN && number <= INT_MAX) || std::trunc(number) != number) return false;
      out.push_back(static_cast<int>(number));
    } else {
      return false;
    }
  }
  return true;
}

bool ReadVectors(const json& value, std::vector<Vector3>& out) {
  // The limit is applied before the output is resized. A bad element further on leaves the output
  // partly filled, so callers use it only when the result is true.
  if (!value.is_array() || value.size() > kMaxMeshVertices) return false;
  out.resize(value.size());
  for (std::size_t i = 0; i < value.size(); ++i)
    if (!ReadVector(value[i], out[i])) return false;
  return true;
}

// Texture coordinates: [[u, v], ...], finite numbers.
bool ReadUVs(const json& value, std::vector<Vector2>& out) {
  if (!value.is_array() || value.size() > kMaxMeshVertices) return false;
  out.resize(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const json& uv = value[i];
    if (!uv.is_array() || uv.size() != 2 || !uv[0].is_number() || !uv[1].is_number()) return false;
    out[i] = {uv[0].get<float>(), uv[1].get<float>()};
    // A number such as 1e39 is finite in JSON but too large for a float, so the check is made on
    // the converted values.
    if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y)) return false;
  }
  return true;
}

// {"type": "Mesh", "vertices": [[x, y, z], ...], "uv": [[u, v], ...], "triangles": [i, ...],
//  "blendShapes": [{"name": "Strong", "frames": [{"weight": 100, "deltas": [[x, y, z], ...]}]}]}
// The short form {"vertexCount": n, "blendShapes": ["Strong", ...]} gives n vertices at the
// origin and shapes of one frame at weight 100 that move nothing: enough for code that only
// counts and names shapes. A part that does not fit is warned about and left out; the rest
// of the mesh still loads.
std::shared_ptr<Mesh> LoadMesh(std::string_view path) {
  std::optional<json> document = ReadKindFile(path, "Mesh");
  if (!document) return nullptr;
  auto mesh = std::make_shared<Mesh>(detail::AssetName(path));
  // Vertices come first because the later parts are measured against the vertex count. When
  // "vertices" is present, "vertexCount" is not looked at, even if the positions are refused.
  if (const auto vertices = document->find("vertices"); vertices != document->end()) {
    std::vector<Vector3> positions;
    if (ReadVectors(*vertices, positions))
      mesh->SetVertices(std::move(positions));
    else
      Warn(path, "\"vertices\" must be an array of [x, y, z] positions");
  } else if (const auto count = document->find("vertexCount"); count != document->end()) {
    // An unsigned value above the int64 range wraps when read: 18446744073709551615 becomes -1 and
    // fails the first comparison.
    if (count->is_number_integer() && count->get<std::int64_t>() >= 0 &&
        count->get<std::int64_t>() <= static_cast<std::int64_t>(kMaxMeshVertices)) {
      mesh->SetVertices(std::vector<Vector3>(count->get<std::size_t>()));
    } else {
      Warn(path, "\"vertexCount\" must be a count of vertices");
    }
  }
  if (const auto uv = document->find("uv"); uv != document->end()) {
    std::vector<Vector2> coordinates;
    if (ReadUVs(*uv, coordinates) && coordinates.size() == static_cast<std::size_t>(mesh->vertexCount()))
      mesh->SetUVs(std::move(coordinates));
    else
      Warn(path, "\"uv\" must be an array of [u, v] texture coordinates, one per vertex");
  }
  if (const auto triangles = document->find("triangles"); triangles != document->end()) {
    // A wrong JSON value and an index list that SetTriangles rejects by throwing end in the same
    // warning, and loading goes on with the blend shapes.
    try {
      std::vector<int> indexes;
      if (!ReadIndexes(*triangles, indexes)) throw std::invalid_argument("triangles");
      mesh->SetTriangles(std::move(indexes));
    } catch (const std::exception&) {
      Warn(path, "\"triangles\" must list three vertex indexes per triangle");
    }
  }
  if (const auto shapes = document->find("blendShapes"); shapes != document->end()) {
    if (!shapes->is_array()) {
      Warn(path, "\"blendShapes\" must be an array of shapes");
    } else {
      // One delta per vertex, shared by all shapes given in the short form; it has to be sized
      // after the vertices are set.
      const std::vector<Vector3> still(static_cast<std::size_t>(mesh->vertexCount()));
      for (const json& shape : *shapes) {
        // The try is inside the loop, so a bad shape costs one warning and the shapes after it are
        // still read.
        try {
          if (shape.is_string()) {
            mesh->AddBlendShapeFrame(shape.get<std::string>(), 100.0f, still);
            continue;
          }
          const auto name = shape.find("name");
          const auto frames = shape.find("frames");
          if (!shape.is_object() || name == shape.end() || !name->is_string() || frames == shape.end() ||
              !frames->is_array() || frames->empty())
            throw std::invalid_argument("shape");
          for (const json& frame : *frames) {
            std::vector<Vector3> deltas;
            const auto weight = frame.find("weight");
            const auto values = frame.find("deltas");
            if (!frame.is_object() || weight == frame.end() || !weight->is_number() || values == frame.end() ||
                !ReadVectors(*values, deltas))
              throw std::invalid_argument("frame");
            mesh->AddBlendShapeFrame(name->get<std::string>(), weight->get<float>(), deltas);
          }
        } catch (const std::exception&) {
          Warn(path, "a blend shape is a name, or {\"name\", \"frames\": [{\"weight\", \"deltas\"}]} with one "
                     "delta per vertex and increasing weights");
        }
      }
    }
  }
  return mesh;
}

std::shared_ptr<RenderTexture> LoadRenderTexture(std::string_view path) {
  std::optional<json> document = ReadKindFile(path, "RenderTexture");
  if (!document) return nullptr;
  const auto width = document->find("width");
  const auto height = document->find("height");
  // The size is checked as 64-bit numbers before it is narrowed to int for the constructor.
  if (width == document->end() || height == document->end() || !width->is_number_integer() ||
      !height->is_number_integer() || !Texture::IsValidSize(width->get<std::int64_t>(), height->get<std::int64_t>())) {
    Warn(path, "a render texture needs a valid \"width\" and \"height\"");
    return nullptr;
  }
  auto target = std::make_shared<RenderTexture>(width->get<int>(), height->get<int>());
  target->Create();
  return target;
}

// Wraps a typed loader for the table. The casts to and from void share ownership, so the asset
// keeps its reference count and its original deleter.
template <class T>
Kind MakeKind(std::shared_ptr<T> (*load)(std::string_view)) {
  return Kind{[load](std::string_view path) -> std::shared_ptr<void> { return std::static_pointer_cast<void>(load(path)); },
              [](void* member, const std::shared_ptr<void>& value) {
                *static_cast<std::shared_ptr<T>*>(member) = std::static_pointer_cast<T>(value);
              }};
}

Cache::Cache() {
  kinds.emplace(typeid(Texture2D), MakeKind<Texture2D>(&LoadTexture));
  kinds.emplace(typeid(Sprite), MakeKind<Sprite>(&LoadSprite));
  kinds.emplace(typeid(Mesh), MakeKind<Mesh>(&LoadMesh));
  kinds.emplace(typeid(RenderTexture), MakeKind<RenderTexture>(&LoadRenderTexture));
}

// Marks `path` as being built for the life of the guard.
class BuildingGuard {
 public:
  // The path must not be in the set already: the insert would do nothing, yet the destructor would
  // remove the outer build's mark. Both users test for the key first. The destructor also runs on
  // an early return or an exception, so a failed build does not block its path.
  BuildingGuard(Cache& cache, std::string key) : cache_(cache), key_(std::move(key)) { cache_.building.insert(key_); }
  ~BuildingGuard() { cache_.building.erase(key_); }
  BuildingGuard(const BuildingGuard&) = delete;
  BuildingGuard& operator=(const BuildingGuard&) = delete;

 private:
  Cache& cache_;
  std::string key_;
};

}  // namespace

// Replaces an earlier loader of the type and drops only that type's cached assets; objects already
// handed out stay alive with their holders.
void Assets::AddLoader(std::type_index type, KindLoader load, Assign assign) {
  Cache& cache = TheCache();
  cache.kinds.insert_or_assign(type, Kind{std::move(load), assign});
  // Assets of this kind loaded the old way would no longer match what a new load gives.
  std::erase_if(cache.kindAssets, [type](const auto& entry) { return entry.first.first == type; });
}

bool Assets::HasLoader(std::type_index type) { return TheCache().kinds.contains(type); }

// Gives null both for a type without a loader and for a load that fails. A failure is not cached,
// so the next request for the path runs the loader again.
std::shared_ptr<void> Assets::LoadKind(std::type_index type, std::string_view path) {
  Cache& cache = TheCache();
  cache.CheckRoot();
  const auto kind = cache.kinds.find(type);
  if (kind == cache.kinds.end()) return nullptr;
  std::pair<std::type_index, std::string> key{type, std::string(path)};
  if (const auto found = cache.kindAssets.find(key); found != cache.kindAssets.end()) return found->second;
  // Copied: a loader may install loaders (and so rehash the table) while it runs.
  const KindLoader load = kind->second.load;
  std::shared_ptr<void> asset = load(path);
  if (asset != nullptr) cache.kindAssets.emplace(std::move(key), asset);
  return asset;
}

bool Assets::LoadInto(std::type_index type, std::string_view path, void* member) {
  std::shared_ptr<void> asset = LoadKind(type, path);
  if (asset == nullptr) return false;
  // The row is looked up again because the load may have installed loaders. It is still there:
  // rows are replaced but not removed.
  TheCache().kinds.at(type).assign(member, asset);
  return true;
}

// The class check comes last and covers cached and new objects alike. An asset of the wrong class
// is therefore still cached, and a later request that expects its real class gets that same
// object.
base::SharedObject Assets::LoadObject(std::string_view path, const base::ClassInfo* expected) {
  Cache& cache = TheCache();
  cache.CheckRoot();
  const std::string key(path);
  base::SharedObject loaded;
  if (const auto found = cache.objects.find(key); found != cache.objects.end()) {
    loaded = found->second;
  } else {
    // The prefix keeps a data asset and a template of the same path apart in the shared set of
    // builds.
    const std::string buildingKey = "object:" + key;
    // When A refers to B and B refers back to A, loading A starts B, whose request for A ends
    // here. B is completed with that reference empty, and then A is completed with B.
    if (cache.building.contains(buildingKey)) {
      Debug::LogError(key + ": refers back to itself through its references; the reference that closes the cycle stays empty");
      return {};
    }
    std::optional<json> document = detail::ReadContentJson(path);
    if (!document) return {};
    const auto typeName = document->find("type");
    if (!document->is_object() || typeName == document->end() || !typeName->is_string()) {
      Warn(path, "a data asset needs a \"type\"");
      return {};
    }
    const base::TypeRegistry& registry = base::TypeRegistry::Instance();
    // Former names are accepted, so content written before a class was renamed still loads.
    const base::ClassInfo* classInfo = registry.FindClassIncludingFormerNames(typeName->get<std::string>());
    if (classInfo == nullptr) {
      Warn(path, "unknown class \"" + typeName->get<std::string>() + "\"");
      return {};
    }
    // Refused before Create is called, so no engine object is made on this path.
    if (classInfo->IsEngineObject()) {
      Warn(path, classInfo->FullName() + " is an engine object, not a data asset");
      return {};
    }
    std::shared_ptr<void> object = classInfo->Create();
    if (object == nullptr) {
      Warn(path, classInfo->FullName() + " cannot be created");
      return {};
    }
    if (const base::ClassInfo* scriptable = registry.FindClass<ScriptableObject>()) {
      // The object is held as a void pointer to its own class, and its ScriptableObject base may
      // lie at another address, so the registry must do the cast. Classes that do not derive from
      // it simply get no name.
      if (void* asScriptable = classInfo->CastTo(object.get(), *scriptable)) {
        static_cast<ScriptableObject*>(asScriptable)->SetName(detail::AssetName(path));
      }
    }
    {
      // Covers the step in which references to other assets are followed; the mark is gone again
      // before the object enters the cache.
      BuildingGuard guard(cache, buildingKey);
      detail::ReadContext context;
      context.source = key;
      if (const auto fields = document->find("fields"); fields != document->end()) {
        detail::ReadFields(*fields, object.get(), *classInfo, context);
      }
    }
    loaded = base::SharedObject{std::move(object), classInfo};
    // Cached only once its fields are read, so a half-filled object is not handed to another
    // request. A file without "fields" is cached with the values its class starts with.
    cache.objects.emplace(key, loaded);
  }
  if (expected != nullptr && !loaded.classInfo->IsAssignableTo(*expected)) {
    Warn(path, "is a " + loaded.classInfo->FullName() + ", not a " + expected->FullName());
    return {};
  }
  return loaded;
}

GameObject* Assets::LoadTemplate(std::string_view path) {
  // Tested before the cache, so without an engine no template is returned, not even a cached one.
  if (Engine::Current() == nullptr) {
    Debug::LogError(std::string(path) + ": templates are engine objects and need a live engine");
    return nullptr;
  }
  Cache& cache = TheCache();
  cache.CheckRoot();
  const std::string key(path);
  if (const auto found = cache.templates.find(key); found != cache.templates.end()) {
    // A handle whose game object is gone gives null; the entry is then erased and the template is
    // built again from its file.
    if (GameObject* alive = found->second.Get()) return alive;
    cache.templates.erase(found);
  }
  const std::string buildingKey = "template:" + key;
  // Reached when building a template asks for the same template again, directly or through another
  // one; without this the nesting would never end.
  if (cache.building.contains(buildingKey)) {
    Debug::LogError(key + ": a template cannot contain an instance of itself");
    return nullptr;
  }
  std::optional<json> document = detail::ReadContentJson(path);
  if (!document) return nullptr;
  const auto root = document->find("root");
  if (!document->is_object() || root == document->end() || !root->is_object()) {
    Warn(path, "a template needs a \"root\" object node");
    return nullptr;
  }
  GameObject* built = nullptr;
  {
    BuildingGuard guard(cache, buildingKey);
    detail::ObjectTreeBuilder builder(key);
    // The whole tree is created before FillFields runs, so a field can refer to a node that comes
    // later in the file.
    built = builder.CreateNode(*root, nullptr, /*asTemplate=*/true);
    if (built == nullptr) return nullptr;
    // The file name is only a fallback; a name written in the root node is kept.
    if (!root->contains("name")) built->SetName(detail::AssetName(path));
    builder.FillFields();
  }
  cache.templates.insert_or_assign(key, Ref<GameObject>(built));
  return built;
}

// Loaders stay installed, so the next request for a path reads its file again.
void Assets::UnloadAll() { TheCache().Flush(); }

}  // namespace engine
