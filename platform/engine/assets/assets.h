// Assets: authored content loaded by resource path, each file loaded once and shared.
//
// A resource path names a content file without its extension, as Resources does
// ("Items/Hair/HairLong" is content/Items/Hair/HairLong.json). Kinds of content:
//
//  - Data assets: a JSON file {"type": "<registered class>", "fields": {...}} whose class
//    derives from ScriptableObject (or is any registered, creatable non-engine class). The
//    fields are filled through the type registry's field descriptions, so the same
//    description serves content files and the JSON layer. The asset is named after its file.
//  - Kinds with their own loader (RegisterLoader): textures from PNG/JPEG files, render
//    targets, meshes and sprites; see register_types.h for the built-in ones.
//  - Templates: an object tree {"type": "Template", "root": {node}} (object_tree format,
//    see docs/architecture.md), built once as an engine template and instantiated by the
//    scenes and code that use it.
//
// References inside content are resource paths too, resolved through this cache: every
// asset that names "Textures/Skin/SkinLight" shares the one texture. A reference cycle
// between data assets is refused (the field that closes it stays empty and an error is
// logged): shared ownership could never free such assets.
//
// Failures are outcomes, never crashes: a path that names nothing loads nothing and logs
// nothing (callers probe for optional content); a malformed file, an unknown class, a class
// of the wrong kind or a field value that does not fit is logged as a warning with the file
// name, and the rest of the file still loads where it can.
//
// The cache belongs to the live engine and the content folder: it is flushed when either
// changes (templates are engine objects and die with their engine). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "base/type_desc.h"
#include "base/type_registry.h"

namespace engine {

class GameObject;

class Assets {
 public:
  Assets() = delete;

  using KindLoader = std::function<std::shared_ptr<void>(std::string_view path)>;

  // The asset at `path` as a T (a kind with a loader, or a registered class), the cached one
  // when it was loaded before; nullptr when there is none or it is not a T.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path);

  // The data asset at `path`, of a class assignable to `expected` (nullptr: any class).
  static base::SharedObject LoadObject(std::string_view path, const base::ClassInfo* expected = nullptr);

  // The template at `path` (the root of an engine template tree), or nullptr.
  static GameObject* LoadTemplate(std::string_view path);

  // Installs how a resource path becomes a T for members of type std::shared_ptr<T>;
  // replaces an earlier loader of T.
  template <class T>
  static void RegisterLoader(std::function<std::shared_ptr<T>(std::string_view path)> load) {
    AddLoader(typeid(T), [load = std::move(load)](std::string_view path) -> std::shared_ptr<void> {
      return std::static_pointer_cast<void>(std::shared_ptr<T>(load(path)));
    }, [](void* member, const std::shared_ptr<void>& value) {
      *static_cast<std::shared_ptr<T>*>(member) = std::static_pointer_cast<T>(value);
    });
  }
  static bool HasLoader(std::type_index type);
  // Loads `path` through the loader of `type` into `member` (a std::shared_ptr<type>).
  // False, member unchanged, when there is no loader or nothing to load.
  static bool LoadInto(std::type_index type, std::string_view path, void* member);

  // Forgets every cached asset (assets still held elsewhere stay alive).
  static void UnloadAll();

 private:
  using Assign = void (*)(void* member, const std::shared_ptr<void>& value);
  static void AddLoader(std::type_index type, KindLoader load, Assign assign);
  static std::shared_ptr<void> LoadKind(std::type_index type, std::string_view path);
};

template <class T>
std::shared_ptr<T> Assets::Load(std::string_view path) {
  if (HasLoader(typeid(T))) return std::static_pointer_cast<T>(LoadKind(typeid(T), path));
  const base::ClassInfo* target = base::TypeRegistry::Instance().FindClass<T>();
  if (target == nullptr) return nullptr;
  base::SharedObject loaded = LoadObject(path, target);
  if (!loaded.object) return nullptr;
  std::shared_ptr<void> cast = loaded.classInfo->CastTo(loaded.object, *target);
  return std::static_pointer_cast<T>(cast);
}

}  // namespace engine
