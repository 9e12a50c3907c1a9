#include "framework/core/property_tree.h"

#include <utility>
#include <vector>

#include "framework/core/exceptions.h"
#include "base/text.h"
#include "framework/logging/log.h"

namespace Pellago {

namespace {

constexpr std::string_view kDuplicateProperty =
    "A property with the same key '{0}' already exists in the property tree. Consider using AddOrUpdateProperty method if you want different behaviour.";

template <class Index, class Entries>
void Reindex(Index& index, const Entries& entries, std::size_t from) {
  if (index.empty()) return;
  for (std::size_t i = from; i < entries.size(); ++i) index.find(entries[i].key)->second = i;
}

template <class Index, class Entries>
std::size_t Find(const Index& index, const Entries& entries, std::string_view key, std::size_t notFound) {
  if (!index.empty()) {
    auto it = index.find(key);
    return it == index.end() ? notFound : it->second;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].key == key) return i;
  }
  return notFound;
}

// Records the entry just appended, building the whole index when the kind reaches `from`.
template <class Index, class Entries>
void IndexAppended(Index& index, const Entries& entries, std::size_t from) {
  if (!index.empty()) {
    index.emplace(entries.back().key, entries.size() - 1);
  } else if (entries.size() >= from) {
    index.reserve(entries.size() * 2);
    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].key, i);
  }
}

}  // namespace

PropertyTree::~PropertyTree() {
  for (const Leaf& leaf : leaves_) leaf.property->DetachOwner(this);
  if (children_.empty()) return;
  // Children held only by this node are taken apart here, level by level, so that releasing
  // a deep tree does not recurse once per level.
  std::vector<TreePtr> pending;
  for (Child& child : children_) {
    if (child.tree) pending.push_back(std::move(child.tree));
  }
  while (!pending.empty()) {
    TreePtr node = std::move(pending.back());
    pending.pop_back();
    if (node.use_count() != 1) continue;
    for (Child& child : node->children_) {
      if (child.tree) pending.push_back(std::move(child.tree));
    }
  }
}

std::size_t PropertyTree::FindLeaf(std::string_view key) const { return Find(leafIndex_, leaves_, key, kNotFound); }

std::size_t PropertyTree::FindChild(std::string_view key) const {
  return Find(childIndex_, children_, key, kNotFound);
}

const PropertyTree* PropertyTree::Walk(std::string_view path, std::string_view& last) const {
  const PropertyTree* node = this;
  std::string_view rest = path;
  for (std::size_t cut = rest.find(ConfigTreeSeparatorChar); cut != std::string_view::npos;
       cut = rest.find(ConfigTreeSeparatorChar)) {
    const std::size_t i = node->FindChild(rest.substr(0, cut));
    if (i == kNotFound) {
      Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
      return nullptr;
    }
    node = node->children_[i].tree.get();
    rest.remove_prefix(cut + 1);
  }
  last = rest;
  return node;
}

// A path resolves only when its last segment names what was asked for; a missing last
// segment is reported like a missing middle one.
PropertyTree::PropertyPtr PropertyTree::GetProperty(std::string_view path) const {
  std::string_view key;
  const PropertyTree* node = Walk(path, key);
  if (node == nullptr) return nullptr;
  const std::size_t i = node->FindLeaf(key);
  if (i == kNotFound) {
    Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
    return nullptr;
  }
  return node->leaves_[i].property;
}

std::optional<std::string> PropertyTree::GetPropertyValue(std::string_view path) const {
  PropertyPtr property = GetProperty(path);
  if (!property) return std::nullopt;
  return property->Value();
}

PropertyTree::TreePtr PropertyTree::GetPropertyTree(std::string_view path) const {
  std::string_view key;
  const PropertyTree* node = Walk(path, key);
  if (node == nullptr) return nullptr;
  const std::size_t i = node->FindChild(key);
  if (i == kNotFound) {
    Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
    return nullptr;
  }
  return node->children_[i].tree;
}

void PropertyTree::Changed() {
  ++changeCount_;
  if (!muted_) ObjectChanged.Raise();
}

PropertyTree::PropertyPtr PropertyTree::AddProperty(std::string key, std::string value) {
  auto property = std::make_shared<Property>(std::move(value));
  AddProperty(std::move(key), property);
  return property;
}

void PropertyTree::AddProperty(std::string key, PropertyPtr property) {
  if (!property) throw ArgumentNullException("property");
  if (ContainsPropertyKey(key))
    throw ArgumentException(base::Format(kDuplicateProperty, key));
  property->AttachOwner(this);
  if (leaves_.empty()) leaves_.reserve(4);  // skips the first few regrowths of a typical node
  leaves_.push_back({std::move(key), std::move(property)});
  IndexAppended(leafIndex_, leaves_, kIndexedFrom);
  Changed();
}

PropertyTree::PropertyPtr PropertyTree::AddOrUpdateProperty(std::string key, std::string value) {
  const std::size_t i = FindLeaf(key);
  if (i == kNotFound) return AddProperty(std::move(key), std::move(value));
  PropertyPtr property = leaves_[i].property;
  property->SetValue(std::move(value));  // raises ObjectChanged through the owner link
  return property;
}

void PropertyTree::AddOrUpdateProperty(std::string key, PropertyPtr property) {
  if (!property) throw ArgumentNullException("property");
  const std::size_t i = FindLeaf(key);
  if (i == kNotFound) return AddProperty(std::move(key), std::move(property));
  if (leaves_[i].property == property) return;
  leaves_[i].property->DetachOwner(this);
  property->AttachOwner(this);
  leaves_[i].property = std::move(property);
  Changed();
}

void PropertyTree::AddPropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  if (ContainsPropertyTreeKey(key))
    throw ArgumentException(base::Format("A property tree with the same key '{0}' already exists in the property tree.", key));
  if (children_.empty()) children_.reserve(4);
  children_.push_back({std::move(key), std::move(tree)});
  IndexAppended(childIndex_, children_, kIndexedFrom);
  Changed();
}

PropertyTree::TreePtr PropertyTree::AddPropertyTree(std::string key, bool hasSequentialLayout) {
  auto tree = Create(hasSequentialLayout);
  AddPropertyTree(std::move(key), tree);
  return tree;
}

void PropertyTree::AddOrUpdatePropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  const std::size_t i = FindChild(key);
  if (i == kNotFound) return AddPropertyTree(std::move(key), std::move(tree));
  if (children_[i].tree == tree) return;
  children_[i].tree = std::move(tree);
  Changed();
}

bool PropertyTree::RemoveProperty(std::string_view key) {
  const std::size_t i = FindLeaf(key);
  if (i == kNotFound) return false;
  if (!leafIndex_.empty()) leafIndex_.erase(leafIndex_.find(key));
  leaves_[i].property->DetachOwner(this);
  leaves_.erase(leaves_.begin() + static_cast<std::ptrdiff_t>(i));
  Reindex(leafIndex_, leaves_, i);
  Changed();
  return true;
}

bool PropertyTree::RemovePropertyTree(std::string_view key) {
  const std::size_t i = FindChild(key);
  if (i == kNotFound) return false;
  if (!childIndex_.empty()) childIndex_.erase(childIndex_.find(key));
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
  Reindex(childIndex_, children_, i);
  Changed();
  return true;
}

void PropertyTree::Clear() {
  if (IsEmpty()) return;
  for (const Leaf& leaf : leaves_) leaf.property->DetachOwner(this);
  leaves_.clear();
  leafIndex_.clear();
  children_.clear();
  childIndex_.clear();
  Changed();
}

void PropertyTree::Merge(const PropertyTree& patch) {
  if (&patch == this) return;
  bool wasMuted = muted_;
  std::size_t before = changeCount_;
  muted_ = true;
  try {
    for (const Leaf& leaf : patch.leaves_) AddOrUpdateProperty(leaf.key, leaf.property->Value());
    for (const Child& child : patch.children_) {
      const std::size_t i = FindChild(child.key);
      if (i != kNotFound)
        children_[i].tree->Merge(*child.tree);
      else
        AddPropertyTree(child.key, child.tree->Clone());
    }
  } catch (...) {
    muted_ = wasMuted;
    throw;
  }
  muted_ = wasMuted;
  if (!muted_ && changeCount_ != before) ObjectChanged.Raise();
}

PropertyTree::TreePtr PropertyTree::Clone() const {
  auto copy = Create(sequential_);
  copy->leaves_.reserve(leaves_.size());
  for (const Leaf& leaf : leaves_) {
    PropertyPtr property = leaf.property->Clone();
    property->AttachOwner(copy.get());
    copy->leaves_.push_back({leaf.key, std::move(property)});
    IndexAppended(copy->leafIndex_, copy->leaves_, kIndexedFrom);
  }
  copy->children_.reserve(children_.size());
  for (const Child& child : children_) {
    copy->children_.push_back({child.key, child.tree->Clone()});
    IndexAppended(copy->childIndex_, copy->children_, kIndexedFrom);
  }
  return copy;
}

}  // namespace Pellago
