// PropertyTree: one node of a parsed document (configuration, cache metadata, wire data).
//
// A node holds leaves (text values, each an observable SmartProperty<std::string>) and
// child nodes, each under a key. Both kinds keep the order in which they were added, which
// is the order the JSON writer emits them in: every leaf first, then every child node. A
// node parsed from a JSON array has HasSequentialLayout() set and its keys are the element
// indices "0", "1", ...
//
// Lookups (GetProperty, GetPropertyTree) take '/'-separated paths walked through the child
// nodes; when any step, the last included, cannot be taken, the path is reported with a
// warning and nothing is returned (probe with the Contains operations to ask quietly). Keys
// given to the Add operations are taken literally.
//
// ObjectChanged is raised after the node's own content changes: a leaf or child added,
// replaced or removed, or the value of one of its leaves changed. It is not raised while
// events are muted (SetEventsMuted), which bulk operations such as Merge use so that
// observers hear of a whole patch once.
//
// Storage. A parsed document is made of thousands of small nodes and leaves, so the tree
// keeps them compact and makes objects only when asked for them:
//   - the nodes of one parsed document (and of a Clone) live together in one store, with
//     their keys and leaf texts; a node handed out (GetPropertyTree, a child's Tree())
//     shares the ownership of its whole store, so any node of a document keeps the whole
//     document alive;
//   - a leaf is kept as its key, its text and its JSON kind; the SmartProperty object of a
//     leaf is made the first time someone asks for it (GetProperty, LeafView::Property) and
//     is the same object from then on, so its observers hear of later changes. Reading texts
//     (GetPropertyValue, Properties()) makes no objects;
//   - keys that are element indices ("0", "17": a decimal number without leading zeros) are
//     kept as numbers, in arrays and objects alike;
//   - a node with more than a dozen entries of a kind builds a hashed key index on its first
//     lookup; an array whose indices are in order is searched by halving instead.
// Views (LeafView, ChildView and the texts they return) stay valid while the tree is not
// changed and, for keys, while the view itself lives.
//
// Ownership: nodes are shared (std::shared_ptr) because settings objects and caches keep
// track of the node they were read from; a node is neither copyable nor movable, Clone()
// makes a deep copy. Leaves are shared too: a leaf handed out stays valid after removal.
//
// Thread safety: none; a tree belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/lazy_event.h"
#include "framework/core/json/json_object_type.h"
#include "framework/core/property_tree_records.h"
#include "framework/core/smart_property.h"

namespace Pellago {

class PropertyTree;

namespace detail {
class TreeStore;
class TreeBuilder;
struct TreeExtras;

}  // namespace detail

// Final: the private owner interface makes the class polymorphic, and a tree is never a base,
// so its destructor need not be virtual.
class PropertyTree final : private SmartPropertyOwner {
 public:
  using Property = SmartProperty<std::string>;
  using PropertyPtr = std::shared_ptr<Property>;
  using TreePtr = std::shared_ptr<PropertyTree>;

  static constexpr char ConfigTreeSeparatorChar = '/';

  // A leaf as the tree keeps it, without making its SmartProperty.
  class LeafView {
   public:
    LeafView(const PropertyTree& tree, std::uint32_t position);
    // Valid while this view lives and the tree is unchanged.
    std::string_view Key() const;
    // The element index the key is, if it is one.
    std::optional<std::uint32_t> Index() const;
    // The leaf's text.
    std::string_view Value() const;
    // The JSON kind of the text; String for a plain SmartProperty.
    JsonObjectType ObjectType() const;
    // Whether the leaf is a plain SmartProperty added by code rather than a JSON value.
    bool IsPlain() const;
    // Whether the JSON writer quotes it: a string, or a plain leaf.
    bool IsQuoted() const { return ObjectType() == JsonObjectType::String; }
    // The leaf as an object; made on first request, the same object afterwards.
    PropertyPtr Property() const;

   private:
    std::string_view ValueOfObject() const;

    const PropertyTree* tree_;
    std::uint32_t position_;
    mutable char keyText_[12];
  };

  // A child as the tree keeps it.
  class ChildView {
   public:
    ChildView(const PropertyTree& tree, std::uint32_t position);
    // Valid while this view lives and the tree is unchanged.
    std::string_view Key() const;
    std::optional<std::uint32_t> Index() const;
    // The child node, borrowed from this tree.
    const PropertyTree& Node() const;
    // The child node, shared.
    TreePtr Tree() const;

   private:
    const PropertyTree* tree_;
    std::uint32_t position_;
    mutable char keyText_[12];
  };

  // The leaves or children of a node in insertion order.
  template <class View>
  class Range {
   public:
    class Iterator {
     public:
      using value_type = View;
      using difference_type = std::ptrdiff_t;
      Iterator(const PropertyTree* tree, std::uint32_t position) : tree_(tree), position_(position) {}
      View operator*() const { return View(*tree_, position_); }
      Iterator& operator++() {
        ++position_;
        return *this;
      }
      friend bool operator==(const Iterator& a, const Iterator& b) { return a.position_ == b.position_; }

     private:
      const PropertyTree* tree_;
      std::uint32_t position_;
    };

    Range(const PropertyTree& tree, std::uint32_t count) : tree_(&tree), count_(count) {}
    Iterator begin() const { return Iterator(tree_, 0); }
    Iterator end() const { return Iterator(tree_, count_); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    View operator[](std::size_t position) const { return View(*tree_, static_cast<std::uint32_t>(position)); }

   private:
    const PropertyTree* tree_;
    std::uint32_t count_;
  };
  using Leaves = Range<LeafView>;
  using Children = Range<ChildView>;

  PropertyTree() = default;
  explicit PropertyTree(bool hasSequentialLayout) : sequential_(hasSequentialLayout) {}
  ~PropertyTree();
  PropertyTree(const PropertyTree&) = delete;
  PropertyTree& operator=(const PropertyTree&) = delete;

  static TreePtr Create(bool hasSequentialLayout = false) { return std::make_shared<PropertyTree>(hasSequentialLayout); }

  base::LazyEvent<> ObjectChanged;

  bool HasSequentialLayout() const { return sequential_; }
  void SetHasSequentialLayout(bool value) { sequential_ = value; }

  // --- Lookups (paths) ---

  // The leaf at `path`, or null.
  PropertyPtr GetProperty(std::string_view path) const;
  // The leaf's text at `path`, or nothing.
  std::optional<std::string> GetPropertyValue(std::string_view path) const;
  // The same without a copy; valid while the tree is unchanged.
  std::optional<std::string_view> GetPropertyText(std::string_view path) const;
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

  Leaves Properties() const { return Leaves(*this, leafCount_); }
  Children PropertyTrees() const { return Children(*this, childCount_); }
  std::size_t PropertyCount() const { return leafCount_; }
  std::size_t PropertyTreeCount() const { return childCount_; }
  bool IsEmpty() const { return leafCount_ == 0 && childCount_ == 0; }

  // --- Events ---

  bool EventsMuted() const { return muted_; }
  void SetEventsMuted(bool muted) { muted_ = muted; }

 private:
  friend class detail::TreeStore;
  friend class detail::TreeBuilder;

  static constexpr std::uint32_t kNotFound = static_cast<std::uint32_t>(-1);

  enum class Kind { Leaf, Child };

  std::uint32_t FindLeaf(std::string_view key) const;
  std::uint32_t FindChild(std::string_view key) const;
  std::uint32_t Find(Kind kind, std::string_view key) const;
  void OnOwnedPropertyChanged() override { Changed(); }

  // The node that holds the last segment of `path`, and that segment; null when a step
  // cannot be taken (reported).
  const PropertyTree* Walk(std::string_view path, std::string_view& last) const;
  void Changed();

  detail::TreeExtras& Extras() const;
  detail::TreeStore& Store();
  // The entries of a kind, made writable (copied out of the store when they were built
  // there).
  detail::TreeEntry* Writable(Kind kind);
  std::uintptr_t StoreKey(std::string_view key);
  void Append(Kind kind, detail::TreeEntry entry);
  void Erase(Kind kind, std::uint32_t position);
  PropertyPtr Materialize(std::uint32_t position) const;
  const Property* MaterializedAt(std::uint32_t position) const;
  // Sets a leaf's text (and, for a new leaf, kind) without making an object where there is
  // none; used by Merge.
  void SetLeafText(std::string_view key, std::string_view text, std::uint8_t kind);
  const PropertyTree& ChildNodeAt(std::uint32_t position) const;
  TreePtr ShareChild(std::uint32_t position) const;
  void ReleaseExtras();

  detail::TreeStore* store_ = nullptr;  // where keys, texts and built entries live
  detail::TreeEntry* leaves_ = nullptr;
  detail::TreeEntry* children_ = nullptr;
  std::uint32_t leafCount_ = 0;
  std::uint32_t childCount_ = 0;
  mutable detail::TreeExtras* extras_ = nullptr;  // made on the first change or object request
  std::uint32_t changeCount_ = 0;                 // every change, muted or not
  bool sequential_ = false;
  bool muted_ = false;
  bool inStore_ = false;     // the node itself belongs to store_
  bool hasObjects_ = false;  // some leaf may be held as an object (extras_->properties)
  // Whether every entry of the kind is an element index, in ascending order (then lookups
  // halve instead of hashing).
  bool leavesInOrder_ = true;
  bool childrenInOrder_ = true;
};

// ---- views, inline: walks over a tree read every key and text through them ----------------------

inline PropertyTree::LeafView::LeafView(const PropertyTree& tree, std::uint32_t position)
    : tree_(&tree), position_(position) {}

inline std::string_view PropertyTree::LeafView::Key() const {
  const std::uintptr_t key = tree_->leaves_[position_].key;
  return detail::IsIndexKey(key) ? detail::FormatIndex(detail::IndexOf(key), keyText_) : detail::KeyText(key);
}

inline std::optional<std::uint32_t> PropertyTree::LeafView::Index() const {
  const std::uintptr_t key = tree_->leaves_[position_].key;
  if (!detail::IsIndexKey(key)) return std::nullopt;
  return detail::IndexOf(key);
}

inline std::string_view PropertyTree::LeafView::Value() const {
  if (tree_->hasObjects_) return ValueOfObject();
  std::uint8_t kind = 0;
  return detail::LeafText(tree_->leaves_[position_], kind);
}

inline PropertyTree::ChildView::ChildView(const PropertyTree& tree, std::uint32_t position)
    : tree_(&tree), position_(position) {}

inline std::string_view PropertyTree::ChildView::Key() const {
  const std::uintptr_t key = tree_->children_[position_].key;
  return detail::IsIndexKey(key) ? detail::FormatIndex(detail::IndexOf(key), keyText_) : detail::KeyText(key);
}

inline std::optional<std::uint32_t> PropertyTree::ChildView::Index() const {
  const std::uintptr_t key = tree_->children_[position_].key;
  if (!detail::IsIndexKey(key)) return std::nullopt;
  return detail::IndexOf(key);
}

inline const PropertyTree& PropertyTree::ChildView::Node() const {
  return *reinterpret_cast<const PropertyTree*>(tree_->children_[position_].item);
}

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
