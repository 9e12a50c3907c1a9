// PropertyTree: one node of a parsed document (configuration, cache metadata, wire data).
//
// A node holds leaves (text values, each an observable SmartProperty<std::string>) and
// child nodes, each under a key. Both kinds keep the order in which they were added, which
// is the order the JSON writer emits them in: every leaf first, then every child node. A
// node parsed from a JSON array has HasSequentialLayout() set and its keys are the element
// indices "0", "1", ... Lookups by key search the node's few keys directly, and through a
// hashed index once a node holds more than a handful of one kind.
//
// Lookups (GetProperty, GetPropertyTree) take '/'-separated paths walked through the child
// nodes; when a step before the last cannot be taken, the path is reported with a warning
// and nothing is returned. Keys given to the Add operations are taken literally.
//
// ObjectChanged is raised after the node's own content changes: a leaf or child added,
// replaced or removed, or the value of one of its leaves changed. It is not raised while
// events are muted (SetEventsMuted), which bulk operations such as Merge use so that
// observers hear of a whole patch once.
//
// Ownership: nodes are shared (std::shared_ptr) because settings objects and caches keep
// track of the node they were read from; a node is neither copyable nor movable, Clone()
// makes a deep copy. Leaves are shared too: a leaf handed out stays valid after removal.
//
// Thread safety: none; a tree belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/event.h"
#include "framework/core/smart_property.h"

namespace Pellago {

// Final: the private owner interface makes the class polymorphic, and a tree is never a base,
// so its destructor need not be virtual.
class PropertyTree final : private SmartPropertyOwner {
 public:
  using Property = SmartProperty<std::string>;
  using PropertyPtr = std::shared_ptr<Property>;
  using TreePtr = std::shared_ptr<PropertyTree>;

  static constexpr char ConfigTreeSeparatorChar = '/';

  struct Leaf {
    std::string key;
    PropertyPtr property;
  };
  struct Child {
    std::string key;
    TreePtr tree;
  };

  PropertyTree() = default;
  explicit PropertyTree(bool hasSequentialLayout) : sequential_(hasSequentialLayout) {}
  ~PropertyTree();
  PropertyTree(const PropertyTree&) = delete;
  PropertyTree& operator=(const PropertyTree&) = delete;

  static TreePtr Create(bool hasSequentialLayout = false) { return std::make_shared<PropertyTree>(hasSequentialLayout); }

  base::Event<> ObjectChanged;

  bool HasSequentialLayout() const { return sequential_; }
  void SetHasSequentialLayout(bool value) { sequential_ = value; }

  // --- Lookups (paths) ---

  // The leaf at `path`, or null.
  PropertyPtr GetProperty(std::string_view path) const;
  // The leaf's text at `path`, or nothing.
  std::optional<std::string> GetPropertyValue(std::string_view path) const;
  // The child node at `path`, or null.
  TreePtr GetPropertyTree(std::string_view path) const;

  // --- Keys of this node (no paths) ---

  bool ContainsPropertyKey(std::string_view key) const { return FindLeaf(key) != kNotFound; }
  bool ContainsPropertyTreeKey(std::string_view key) const { return FindChild(key) != kNotFound; }

  // --- Changes ---

  // Adds a leaf; fails with ArgumentException when a leaf with the key exists.
  PropertyPtr AddProperty(std::string key, std::string value);
  void AddProperty(std::string key, PropertyPtr property);
  // Sets the existing leaf's value (its observers hear of it), or adds a leaf.
  PropertyPtr AddOrUpdateProperty(std::string key, std::string value);
  // Puts `property` in place of the existing leaf (keeping its position), or adds it.
  void AddOrUpdateProperty(std::string key, PropertyPtr property);

  // Adds a child node; fails with ArgumentException when a child with the key exists.
  void AddPropertyTree(std::string key, TreePtr tree);
  // Creates an empty child node under `key` and returns it (same failure).
  TreePtr AddPropertyTree(std::string key, bool hasSequentialLayout = false);
  // Puts `tree` in place of the existing child (keeping its position), or adds it.
  void AddOrUpdatePropertyTree(std::string key, TreePtr tree);

  bool RemoveProperty(std::string_view key);
  bool RemovePropertyTree(std::string_view key);
  void Clear();

  // Applies `patch` to this node: its leaves are added or updated, its child nodes merged
  // into the existing children of the same key or added as copies. Nothing is removed.
  // Raises ObjectChanged once at the end when anything changed (and events were not muted
  // before the call); the children merged into raise theirs likewise.
  void Merge(const PropertyTree& patch);

  // A deep copy, without observers.
  TreePtr Clone() const;

  // --- Contents in insertion order ---

  const std::vector<Leaf>& Properties() const { return leaves_; }
  const std::vector<Child>& PropertyTrees() const { return children_; }
  std::size_t PropertyCount() const { return leaves_.size(); }
  std::size_t PropertyTreeCount() const { return children_.size(); }
  bool IsEmpty() const { return leaves_.empty() && children_.empty(); }

  // --- Events ---

  bool EventsMuted() const { return muted_; }
  void SetEventsMuted(bool muted) { muted_ = muted; }

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>>;

  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
  // Below this many entries of a kind a node keeps no index: comparing a few short keys is
  // cheaper than hashing, and parsed documents are made of such small nodes.
  static constexpr std::size_t kIndexedFrom = 12;

  std::size_t FindLeaf(std::string_view key) const;
  std::size_t FindChild(std::string_view key) const;
  void OnOwnedPropertyChanged() override { Changed(); }

  // The node that holds the last segment of `path`, and that segment; null when a step
  // cannot be taken (reported).
  const PropertyTree* Walk(std::string_view path, std::string_view& last) const;
  void Changed();

  std::vector<Leaf> leaves_;
  Index leafIndex_;  // empty until leaves_ reaches kIndexedFrom
  std::vector<Child> children_;
  Index childIndex_;  // empty until children_ reaches kIndexedFrom
  bool sequential_ = false;
  bool muted_ = false;
  std::size_t changeCount_ = 0;  // every change, muted or not
};

// Mutes a tree's ObjectChanged for a scope and restores the previous state.
class PropertyTreeEventsMute {
 public:
  explicit PropertyTreeEventsMute(PropertyTree& tree) : tree_(tree), previous_(tree.EventsMuted()) {
    tree_.SetEventsMuted(true);
  }
  ~PropertyTreeEventsMute() { tree_.SetEventsMuted(previous_); }
  PropertyTreeEventsMute(const PropertyTreeEventsMute&) = delete;
  PropertyTreeEventsMute& operator=(const PropertyTreeEventsMute&) = delete;

 private:
  PropertyTree& tree_;
  bool previous_;
};

}  // namespace Pellago
