#include "framework/core/property_tree.h"

#include <utility>

#include "framework/core/exceptions.h"
#include "base/text.h"
#include "framework/logging/log.h"

namespace Pellago {

namespace {

constexpr std::string_view kDuplicateProperty =
    "A property with the same key '{0}' already exists in the property tree. Consider using AddOrUpdateProperty method if you want different behaviour.";

template <class Index, class Entries>
void Reindex(Index& index, const Entries& entries, std::size_t from) {
  for (std::size_t i = from; i < entries.size(); ++i) index.find(entries[i].key)->second = i;
}

}  // namespace

PropertyTree::~PropertyTree() {
  for (std::size_t i = 0; i < leaves_.size(); ++i) leaves_[i].property->ValueChanged.Unsubscribe(leafSubscriptions_[i]);
}

const PropertyTree* PropertyTree::Walk(std::string_view path, std::string_view& last) const {
  const PropertyTree* node = this;
  std::string_view rest = path;
  for (std::size_t cut = rest.find(ConfigTreeSeparatorChar); cut != std::string_view::npos;
       cut = rest.find(ConfigTreeSeparatorChar)) {
    auto it = node->childIndex_.find(rest.substr(0, cut));
    if (it == node->childIndex_.end()) {
      Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
      return nullptr;
    }
    node = node->children_[it->second].tree.get();
    rest.remove_prefix(cut + 1);
  }
  last = rest;
  return node;
}

PropertyTree::PropertyPtr PropertyTree::GetProperty(std::string_view path) const {
  std::string_view key;
  const PropertyTree* node = Walk(path, key);
  if (node == nullptr) return nullptr;
  auto it = node->leafIndex_.find(key);
  return it == node->leafIndex_.end() ? nullptr : node->leaves_[it->second].property;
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
  auto it = node->childIndex_.find(key);
  return it == node->childIndex_.end() ? nullptr : node->children_[it->second].tree;
}

base::Subscription PropertyTree::Observe(const PropertyPtr& property) {
  return property->ValueChanged.Subscribe([this](const std::string&) { Changed(); });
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
  leafIndex_.emplace(key, leaves_.size());
  leafSubscriptions_.push_back(Observe(property));
  leaves_.push_back({std::move(key), std::move(property)});
  Changed();
}

PropertyTree::PropertyPtr PropertyTree::AddOrUpdateProperty(std::string key, std::string value) {
  auto it = leafIndex_.find(key);
  if (it == leafIndex_.end()) return AddProperty(std::move(key), std::move(value));
  PropertyPtr property = leaves_[it->second].property;
  property->SetValue(std::move(value));  // raises ObjectChanged through the subscription
  return property;
}

void PropertyTree::AddOrUpdateProperty(std::string key, PropertyPtr property) {
  if (!property) throw ArgumentNullException("property");
  auto it = leafIndex_.find(key);
  if (it == leafIndex_.end()) return AddProperty(std::move(key), std::move(property));
  std::size_t i = it->second;
  if (leaves_[i].property == property) return;
  leaves_[i].property->ValueChanged.Unsubscribe(leafSubscriptions_[i]);
  leafSubscriptions_[i] = Observe(property);
  leaves_[i].property = std::move(property);
  Changed();
}

void PropertyTree::AddPropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  if (ContainsPropertyTreeKey(key))
    throw ArgumentException(base::Format("A property tree with the same key '{0}' already exists in the property tree.", key));
  childIndex_.emplace(key, children_.size());
  children_.push_back({std::move(key), std::move(tree)});
  Changed();
}

PropertyTree::TreePtr PropertyTree::AddPropertyTree(std::string key, bool hasSequentialLayout) {
  auto tree = Create(hasSequentialLayout);
  AddPropertyTree(std::move(key), tree);
  return tree;
}

void PropertyTree::AddOrUpdatePropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  auto it = childIndex_.find(key);
  if (it == childIndex_.end()) return AddPropertyTree(std::move(key), std::move(tree));
  if (children_[it->second].tree == tree) return;
  children_[it->second].tree = std::move(tree);
  Changed();
}

bool PropertyTree::RemoveProperty(std::string_view key) {
  auto it = leafIndex_.find(key);
  if (it == leafIndex_.end()) return false;
  std::size_t i = it->second;
  leafIndex_.erase(it);
  leaves_[i].property->ValueChanged.Unsubscribe(leafSubscriptions_[i]);
  leaves_.erase(leaves_.begin() + static_cast<std::ptrdiff_t>(i));
  leafSubscriptions_.erase(leafSubscriptions_.begin() + static_cast<std::ptrdiff_t>(i));
  Reindex(leafIndex_, leaves_, i);
  Changed();
  return true;
}

bool PropertyTree::RemovePropertyTree(std::string_view key) {
  auto it = childIndex_.find(key);
  if (it == childIndex_.end()) return false;
  std::size_t i = it->second;
  childIndex_.erase(it);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
  Reindex(childIndex_, children_, i);
  Changed();
  return true;
}

void PropertyTree::Clear() {
  if (IsEmpty()) return;
  for (std::size_t i = 0; i < leaves_.size(); ++i) leaves_[i].property->ValueChanged.Unsubscribe(leafSubscriptions_[i]);
  leaves_.clear();
  leafSubscriptions_.clear();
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
      auto it = childIndex_.find(child.key);
      if (it != childIndex_.end())
        children_[it->second].tree->Merge(*child.tree);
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
  copy->leafSubscriptions_.reserve(leaves_.size());
  for (const Leaf& leaf : leaves_) {
    PropertyPtr property = leaf.property->Clone();
    copy->leafIndex_.emplace(leaf.key, copy->leaves_.size());
    copy->leafSubscriptions_.push_back(copy->Observe(property));
    copy->leaves_.push_back({leaf.key, std::move(property)});
  }
  copy->children_.reserve(children_.size());
  for (const Child& child : children_) {
    copy->childIndex_.emplace(child.key, copy->children_.size());
    copy->children_.push_back({child.key, child.tree->Clone()});
  }
  return copy;
}

}  // namespace Pellago
