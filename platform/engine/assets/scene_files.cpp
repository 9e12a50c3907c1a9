/*
 * Loads scene files and turns their root nodes into objects through ObjectTreeBuilder. Register
 * parses once and leaves the document in a closure for SceneManager, while Build reads the file
 * again on each call and builds at once. Both go through ReadSceneFile, so BuildRoots can rely on
 * "roots" being an array.
 */
#include "platform/engine/assets/scene_files.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/engine/assets/object_reader.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/debug.h"
#include "platform/engine/scene_manager.h"

namespace engine {
namespace {

using nlohmann::json;

std::optional<json> ReadSceneFile(std::string_view path) {
  std::optional<json> document = detail::ReadContentJson(path);
  if (!document) return std::nullopt;
  // On a document that is not an object find just returns end(), so searching before the type test
  // does no harm.
  const auto roots = document->find("roots");
  if (!document->is_object() || roots == document->end() || !roots->is_array()) {
    std::string line(path);
    line += ": a scene file needs a \"roots\" array";
    Debug::LogWarning(line);
    return std::nullopt;
  }
  return document;
}

void BuildRoots(const json& document, std::string_view path) {
  detail::ObjectTreeBuilder builder{std::string(path)};
  for (const json& node : document.at("roots")) builder.CreateNode(node, nullptr, /*asTemplate=*/false);
  // Runs after the loop so that fields can refer to any root.
  builder.FillFields();
}

}  // namespace

std::optional<std::string> SceneFiles::Register(std::string_view path) {
  std::optional<json> document = ReadSceneFile(path);
  if (!document) return std::nullopt;
  std::string name;
  if (const auto named = document->find("name"); named != document->end() && named->is_string()) {
    name = named->get<std::string>();
  } else {
    const std::size_t slash = path.rfind('/');
    name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  }
  auto shared = std::make_shared<const json>(std::move(*document));
  // The closure owns the path as a string and shares the document, so both outlast this call and
  // each load reuses the parsed JSON.
  SceneManager::RegisterScene(name, [shared, file = std::string(path)](Scene&) { BuildRoots(*shared, file); });
  return name;
}

bool SceneFiles::Build(std::string_view path) {
  std::optional<json> document = ReadSceneFile(path);
  if (!document) return false;
  BuildRoots(*document, path);
  return true;
}

}  // namespace engine
