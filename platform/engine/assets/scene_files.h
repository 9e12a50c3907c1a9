// SceneFiles: scenes authored as content files.
//
// A scene file is a JSON document
//   {"type": "Scene", "name": "Game", "roots": [node, ...]}
// whose nodes are the object tree form of object_tree.h (objects, their components with
// their fields, children, template instances). Register(path) reads the file once and
// registers a builder with SceneManager under the scene's name ("name", else the file's
// name); SceneManager::LoadScene(name) then builds it: every object and component is made
// first and the fields filled after, so references may point at objects further down the
// file, and the objects wake (Awake, OnEnable; Start at the next frame) only when the whole
// file has been read.
//
// Failures are outcomes: a missing file registers nothing (false); a malformed node, an
// unknown component class or a field value that does not fit is logged as a warning naming
// the file, and the rest of the scene is still built.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class SceneFiles {
 public:
  SceneFiles() = delete;

  // Registers the scene file at `path`; returns the scene's name, or nothing when there is
  // no such file or it is not a scene file.
  static std::optional<std::string> Register(std::string_view path);

  // Builds the roots of the scene file at `path` into the scene being built; call it from a
  // SceneManager builder. False when there is no such file or it is not a scene file.
  static bool Build(std::string_view path);
};

}  // namespace engine
