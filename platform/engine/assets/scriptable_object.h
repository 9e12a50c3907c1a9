// ScriptableObject: the base of authored data assets (items, character descriptions, ...).
//
// A data asset is a plain object of a registered class, read from a content file by the
// asset loader (assets.h) and shared read-only by everything that refers to it. It is not
// an engine object: it has no instance id, no lifecycle and no scene, and it lives as long
// as someone holds it (the asset cache holds every loaded asset until it is flushed). Its
// name is the file name of its content file; objects made at run time name themselves.
//
// Main thread only, like the engine objects an asset may refer to.
#pragma once

#include <string>
#include <utility>

namespace engine {

class ScriptableObject {
 public:
  ScriptableObject() = default;
  ScriptableObject(const ScriptableObject&) = default;
  ScriptableObject& operator=(const ScriptableObject&) = default;
  virtual ~ScriptableObject() = default;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // The text form of an asset in log lines and formats: its name.
  std::string ToString() const { return name_; }

 private:
  std::string name_;
};

}  // namespace engine
