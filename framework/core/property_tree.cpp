/*
 * Keeps a node's leaves and children as two ordered entry arrays and makes shared objects from
 * them on demand. Path lookups descend with Walk and finish with Find, which picks halving,
 * scanning or hashing by the shape of the keys. Adding and removing go through Append and Erase,
 * which keep the entries, the parallel object and owner slots and the key indexes in step; Changed
 * then counts the change and tells observers. A leaf that has an object is read from that object,
 * any other from its entry.
 */
#include "framework/core/property_tree.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json_property.h"
#include "framework/core/property_tree_store.h"
#include "framework/logging/log.h"

namespace Pellago {

using detail::TreeEntry;

namespace {

constexpr std::string_view kDuplicateProperty =
    "A property with the same key '{0}' already exists in the property tree. Consider using AddOrUpdateProperty method if you want different behaviour.";
constexpr std::string_view kDuplicateTree = "A property tree with the same key '{0}' already exists in the property tree.";

// Below this many entries of a kind a node keeps no index: comparing a few short keys is
// cheaper than hashing, and parsed documents are made of such small nodes.
constexpr std::uint32_t kIndexedFrom = 12;

// The kind a leaf object stands for: its JSON kind, or plain.
std::uint8_t KindOf(const PropertyTree::Property& property) {
  const auto* json = dynamic_cast<const JsonProperty*>(&property);
  return json != nullptr ? static_cast<std::uint8_t>(json->ObjectType()) : detail::kPlainLeaf;
}

}  // namespace

// ---- views ------------------------------------------------------------------------------------

std::string_view PropertyTree::LeafView::ValueOfObject() const {
  // hasObjects_ speaks for the whole node, so each leaf must still be asked whether it has an
  // object. If it has, the entry's text may be out of date, since SetValue changes only the
  // object.
  if (const PropertyTree::Property* property = tree_->MaterializedAt(position_)) return property->Value();
  std::uint8_t kind = 0;
  return detail::LeafText(tree_->leaves_[position_], kind);
}

bool PropertyTree::LeafView::IsPlain() const {
  if (const PropertyTree::Property* property = tree_->MaterializedAt(position_)) return KindOf(*property) == detail::kPlainLeaf;
  return detail::LeafKind(tree_->leaves_[position_]) == detail::kPlainLeaf;
}

JsonObjectType PropertyTree::LeafView::ObjectType() const {
  std::uint8_t kind;
  if (const PropertyTree::Property* property = tree_->MaterializedAt(position_))
    kind = KindOf(*property);
  else
    kind = detail::LeafKind(tree_->leaves_[position_]);
  return kind == detail::kPlainLeaf ? JsonObjectType::String : static_cast<JsonObjectType>(kind);
}

PropertyTree::PropertyPtr PropertyTree::LeafView::Property() const { return tree_->Materialize(position_); }

PropertyTree::TreePtr PropertyTree::ChildView::Tree() const { return tree_->ShareChild(position_); }

// ---- storage ----------------------------------------------------------------------------------

PropertyTree::~PropertyTree() { ReleaseExtras(); }

// Detaches the leaves first, because a leaf handed out may outlive this node and must not report
// to it afterwards.
void PropertyTree::ReleaseExtras() {
  detail::TreeExtras* extras = std::exchange(extras_, nullptr);
  if (extras == nullptr) return;
  for (const PropertyPtr& property : extras->properties)
    if (property) property->DetachOwner(this);
  // Trees held only by this node are taken apart here, level by level, so that releasing a
  // long chain of separately made trees does not recurse once per link.
  std::vector<TreePtr> pending;
  for (TreePtr& owner : extras->owners)
    if (owner) pending.push_back(std::move(owner));
  while (!pending.empty()) {
    TreePtr node = std::move(pending.back());
    pending.pop_back();
    // A node with another holder survives the loss of this reference, and a node in a store
    // belongs to that store, so neither is taken apart here.
    if (node.use_count() != 1 || node->inStore_ || node->extras_ == nullptr) continue;
    // In a chain A, B, C, destroying A puts B in pending; C is moved there before B dies, so B's
    // own destructor finds no owner left to release.
    for (TreePtr& owner : node->extras_->owners)
      if (owner) pending.push_back(std::move(owner));
  }
  delete extras;
}

detail::TreeExtras& PropertyTree::Extras() const {
  if (extras_ == nullptr) extras_ = new detail::TreeExtras();
  return *extras_;
}

// A node built in a store already points to it. Any other node makes a small one at the first
// need, kept alive by ownStore while store_ is the plain pointer used for access.
detail::TreeStore& PropertyTree::Store() {
  if (store_ == nullptr) {
    detail::TreeExtras& extras = Extras();
    extras.ownStore = detail::TreeStore::Small();
    store_ = extras.ownStore.get();
  }
  return *store_;
}

// Must run before any entry is changed. Only the entries are copied into the node's own list; the
// keys and texts they refer to stay in the store. Afterwards extras_ is known to exist, which
// callers rely on when they dereference it.
TreeEntry* PropertyTree::Writable(Kind kind) {
  detail::TreeExtras& extras = Extras();
  const bool leaves = kind == Kind::Leaf;
  bool& own = leaves ? extras.ownLeaves : extras.ownChildren;
  std::vector<TreeEntry>& list = leaves ? extras.leaves : extras.children;
  TreeEntry*& entries = leaves ? leaves_ : children_;
  const std::uint32_t count = leaves ? leafCount_ : childCount_;
  if (!own) {
    list.assign(entries, entries + count);
    own = true;
  }
  entries = list.data();
  return entries;
}

// The key "17" becomes a number and takes no store space, while "017" or "name" is added to the
// store as text. Find parses keys in the same way, so both sides agree on the form.
std::uintptr_t PropertyTree::StoreKey(std::string_view key) {
  if (const std::optional<std::uint32_t> index = detail::ParseIndexKey(key)) return detail::IndexKey(*index);
  return Store().AddKey(key);
}

// Expects a key already checked to be absent from this kind; duplicates are not looked for here.
// The new entry takes the last position, and the caller raises the change.
void PropertyTree::Append(Kind kind, TreeEntry entry) {
  Writable(kind);
  detail::TreeExtras& extras = *extras_;
  const bool leaves = kind == Kind::Leaf;
  std::vector<TreeEntry>& list = leaves ? extras.leaves : extras.children;
  bool& inOrder = leaves ? leavesInOrder_ : childrenInOrder_;
  // Appending 0, 1, 3 keeps the flag; a following 2 or a text key drops it, and lookups then stop
  // halving. Clear sets it again.
  if (inOrder && !(detail::IsIndexKey(entry.key) && (list.empty() || list.back().key < entry.key))) inOrder = false;
  list.push_back(entry);
  const auto position = static_cast<std::uint32_t>(list.size() - 1);
  if (leaves) {
    // push_back may have moved the list, so the pointer must be taken anew.
    leaves_ = list.data();
    leafCount_ = position + 1;
    // The slot list is either empty or as long as the leaves, so once in use it grows with them;
    // the new slot is null until an object is made.
    if (!extras.properties.empty()) extras.properties.resize(leafCount_);
    if (extras.leafIndex.Built()) extras.leafIndex.Insert(entry.key, position);
  } else {
    children_ = list.data();
    childCount_ = position + 1;
    if (!extras.owners.empty()) extras.owners.resize(childCount_);
    if (extras.childIndex.Built()) extras.childIndex.Insert(entry.key, position);
  }
}

// Removing from an ascending run leaves it ascending, so the in-order flags need no update. The
// slot lists lose the same position, or later slots would belong to the wrong entries.
void PropertyTree::Erase(Kind kind, std::uint32_t position) {
  Writable(kind);
  detail::TreeExtras& extras = *extras_;
  auto at = [position](auto& list) { return list.begin() + static_cast<std::ptrdiff_t>(position); };
  if (kind == Kind::Leaf) {
    extras.leaves.erase(at(extras.leaves));
    leaves_ = extras.leaves.data();
    --leafCount_;
    if (extras.properties.size() > position) extras.properties.erase(at(extras.properties));
    // The index holds positions, and every entry after the removed one has just moved down by one.
    extras.leafIndex.Clear();  // rebuilt at the next lookup that needs it
  } else {
    extras.children.erase(at(extras.children));
    children_ = extras.children.data();
    --childCount_;
    if (extras.owners.size() > position) extras.owners.erase(at(extras.owners));
    extras.childIndex.Clear();
  }
}

// Null means that the leaf has no object yet and its entry holds the current text.
const PropertyTree::Property* PropertyTree::MaterializedAt(std::uint32_t position) const {
  if (extras_ == nullptr || extras_->properties.size() <= position) return nullptr;
  return extras_->properties[position].get();
}

// Makes the leaf's object once and keeps it in the slot, so later requests share it. The position
// must be below leafCount_.
PropertyTree::PropertyPtr PropertyTree::Materialize(std::uint32_t position) const {
  detail::TreeExtras& extras = Extras();
  if (extras.properties.size() < leafCount_) extras.properties.resize(leafCount_);
  PropertyPtr& property = extras.properties[position];
  if (!property) {
    // Without this flag LeafView::Value would go on reading the entry and miss every later
    // SetValue on the object.
    const_cast<PropertyTree*>(this)->hasObjects_ = true;
    std::uint8_t kind = 0;
    const std::string_view text = detail::LeafText(leaves_[position], kind);
    if (kind == detail::kPlainLeaf)
      property = std::make_shared<Property>(std::string(text));
    else
      property = std::make_shared<JsonProperty>(std::string(text), static_cast<JsonObjectType>(kind));
    // The tree hears of its leaves' changes; the owner link never changes what a const tree
    // reads.
    property->AttachOwner(const_cast<PropertyTree*>(this));
  }
  return property;
}

const PropertyTree& PropertyTree::ChildNodeAt(std::uint32_t position) const {
  // A child entry's item is the node's address, whereas a leaf entry's item stands for text, so
  // the position must come from the child list.
  return *reinterpret_cast<const PropertyTree*>(children_[position].item);
}

// An owner slot is asked first, because a child made elsewhere is not kept alive by this node's
// store.
PropertyTree::TreePtr PropertyTree::ShareChild(std::uint32_t position) const {
  if (extras_ != nullptr && extras_->owners.size() > position && extras_->owners[position])
    return extras_->owners[position];
  // Without an owner of its own, a child belongs to this node's store.
  auto* child = const_cast<PropertyTree*>(&ChildNodeAt(position));
  // The returned pointer points to the child but counts as a reference to the store, so holding
  // one child keeps all of the store's nodes.
  return TreePtr(store_->shared_from_this(), child);
}

// ---- lookups ----------------------------------------------------------------------------------

std::uint32_t PropertyTree::Find(Kind kind, std::string_view key) const {
  const bool leaves = kind == Kind::Leaf;
  const TreeEntry* entries = leaves ? leaves_ : children_;
  const std::uint32_t count = leaves ? leafCount_ : childCount_;
  const bool inOrder = leaves ? leavesInOrder_ : childrenInOrder_;
  if (count == 0) return kNotFound;
  const std::optional<std::uint32_t> index = detail::ParseIndexKey(key);
  // With keys 0, 1, 5, looking for "5" lands on position 2. Looking for "3" also lands there, but
  // the key differs, so nothing is found. A text key cannot occur in such a list and is refused at
  // once.
  if (inOrder) {
    // Every key is an element index, in ascending order.
    if (!index) return kNotFound;
    const std::uintptr_t wanted = detail::IndexKey(*index);
    const TreeEntry* end = entries + count;
    const TreeEntry* at =
        std::lower_bound(entries, end, wanted, [](const TreeEntry& e, std::uintptr_t k) { return e.key < k; });
    return at != end && at->key == wanted ? static_cast<std::uint32_t>(at - entries) : kNotFound;
  }
  // Up to 11 entries are scanned; from 12 on the hashed index is used.
  if (count < kIndexedFrom) {
    if (index) {
      const std::uintptr_t wanted = detail::IndexKey(*index);
      for (std::uint32_t i = 0; i < count; ++i)
        if (entries[i].key == wanted) return i;
    } else {
      // Numeric keys are skipped, since a key that parses as an index was handled above and cannot
      // equal a text key.
      for (std::uint32_t i = 0; i < count; ++i)
        if (!detail::IsIndexKey(entries[i].key) && detail::KeyText(entries[i].key) == key) return i;
    }
    return kNotFound;
  }
  // Even a const lookup may write here, creating the extras and the index, so two threads must not
  // read the same tree at once.
  detail::TreeExtras& extras = Extras();
  detail::KeyIndex& keyIndex = leaves ? extras.leafIndex : extras.childIndex;
  if (!keyIndex.Built()) keyIndex.Build(entries, count);
  std::uint32_t found;
  if (index) {
    const std::uintptr_t wanted = detail::IndexKey(*index);
    found = keyIndex.Find(detail::HashIndex(*index), [&](std::uint32_t i) { return entries[i].key == wanted; });
  } else {
    // Different keys can share a hash, so the key itself is compared before a position is
    // accepted.
    found = keyIndex.Find(detail::HashText(key), [&](std::uint32_t i) {
      return !detail::IsIndexKey(entries[i].key) && detail::KeyText(entries[i].key) == key;
    });
  }
  return found == detail::KeyIndex::kMissing ? kNotFound : found;
}

std::uint32_t PropertyTree::FindLeaf(std::string_view key) const { return Find(Kind::Leaf, key); }

std::uint32_t PropertyTree::FindChild(std::string_view key) const { return Find(Kind::Child, key); }

// For "a/b/c" this descends through children a and b and leaves "c" in last, for the caller to
// look up as a leaf or a child. A path without a separator stays on this node. Since every '/'
// splits, an entry whose own key contains one is found by the Contains operations but not by a
// path.
const PropertyTree* PropertyTree::Walk(std::string_view path, std::string_view& last) const {
  const PropertyTree* node = this;
  std::string_view rest = path;
  for (std::size_t cut = rest.find(ConfigTreeSeparatorChar); cut != std::string_view::npos;
       cut = rest.find(ConfigTreeSeparatorChar)) {
    const std::uint32_t i = node->FindChild(rest.substr(0, cut));
    if (i == kNotFound) {
      Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
      return nullptr;
    }
    node = &node->ChildNodeAt(i);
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
  const std::uint32_t i = node->FindLeaf(key);
  if (i == kNotFound) {
    Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
    return nullptr;
  }
  return node->Materialize(i);
}

std::optional<std::string_view> PropertyTree::GetPropertyText(std::string_view path) const {
  std::string_view key;
  const PropertyTree* node = Walk(path, key);
  if (node == nullptr) return std::nullopt;
  const std::uint32_t i = node->FindLeaf(key);
  if (i == kNotFound) {
    Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
    return std::nullopt;
  }
  // The view is a temporary, but the text belongs to the tree and outlives it. Key() could not be
  // returned this way, as a numeric key is formatted into the view's own buffer.
  return LeafView(*node, i).Value();
}

std::optional<std::string> PropertyTree::GetPropertyValue(std::string_view path) const {
  std::optional<std::string_view> text = GetPropertyText(path);
  if (!text) return std::nullopt;
  return std::string(*text);
}

PropertyTree::TreePtr PropertyTree::GetPropertyTree(std::string_view path) const {
  std::string_view key;
  const PropertyTree* node = Walk(path, key);
  if (node == nullptr) return nullptr;
  const std::uint32_t i = node->FindChild(key);
  if (i == kNotFound) {
    Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", path);
    return nullptr;
  }
  return node->ShareChild(i);
}

// ---- changes ----------------------------------------------------------------------------------

void PropertyTree::Changed() {
  // Counted even while muted, so that Merge can tell afterwards whether anything happened.
  ++changeCount_;
  if (!muted_) ObjectChanged.Raise();
}

PropertyTree::PropertyPtr PropertyTree::AddProperty(std::string key, std::string value) {
  auto property = std::make_shared<Property>(std::move(value));
  AddProperty(std::move(key), property);
  return property;
}

void PropertyTree::AddProperty(std::string key, PropertyPtr property) {
  // Both checks come before any change, so a refused add leaves the node as it was.
  if (!property) throw ArgumentNullException("property");
  if (ContainsPropertyKey(key)) throw ArgumentException(base::Format(kDuplicateProperty, key));
  // The entry carries no text of its own; the object placed in the slot below supplies it. That
  // must be done before Changed, because observers may read the leaf at once.
  Append(Kind::Leaf, TreeEntry{StoreKey(key), 0});
  property->AttachOwner(this);
  // Append widens the slot list only when it is already in use, so the first object has to size it
  // here.
  extras_->properties.resize(leafCount_);
  extras_->properties.back() = std::move(property);
  hasObjects_ = true;
  Changed();
}

PropertyTree::PropertyPtr PropertyTree::AddOrUpdateProperty(std::string key, std::string value) {
  const std::uint32_t i = FindLeaf(key);
  if (i == kNotFound) return AddProperty(std::move(key), std::move(value));
  PropertyPtr property = Materialize(i);
  property->SetValue(std::move(value));  // raises ObjectChanged through the owner link
  return property;
}

void PropertyTree::AddOrUpdateProperty(std::string key, PropertyPtr property) {
  if (!property) throw ArgumentNullException("property");
  const std::uint32_t i = FindLeaf(key);
  if (i == kNotFound) return AddProperty(std::move(key), std::move(property));
  detail::TreeExtras& extras = Extras();
  if (extras.properties.size() < leafCount_) extras.properties.resize(leafCount_);
  PropertyPtr& slot = extras.properties[i];
  // Putting the same object back is no change and raises nothing.
  if (slot == property) return;
  // The replaced object may still be held elsewhere, and its later changes must no longer count as
  // changes of this node. The entry keeps its old text, which reads pass over because the slot now
  // holds an object.
  if (slot) slot->DetachOwner(this);
  property->AttachOwner(this);
  slot = std::move(property);
  hasObjects_ = true;
  Changed();
}

void PropertyTree::SetLeafText(std::string_view key, std::string_view text, std::uint8_t kind) {
  const std::uint32_t i = FindLeaf(key);
  if (i == kNotFound) {
    // A new leaf stays compact, with its text and kind in the store and no object made.
    Append(Kind::Leaf, TreeEntry{StoreKey(key), Store().AddLeafText(text, kind)});
    Changed();
    return;
  }
  // Equal text ends here without a count or an event, which lets Merge stay silent for a patch
  // that changes nothing.
  if (LeafView(*this, i).Value() == text) return;
  // A changed leaf becomes an object, so that updating it again costs no store space.
  Materialize(i)->SetValue(std::string(text));
}

void PropertyTree::AddPropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  if (ContainsPropertyTreeKey(key)) throw ArgumentException(base::Format(kDuplicateTree, key));
  // A child from this node's own store needs no owner slot. Its pointer shares the store's
  // ownership, so keeping it in a node of that same store would make the store hold itself alive.
  const bool ownedByStore = tree->inStore_ && store_ != nullptr && tree->store_ == store_;
  Append(Kind::Child, TreeEntry{StoreKey(key), reinterpret_cast<std::uintptr_t>(tree.get())});
  if (!ownedByStore) {
    extras_->owners.resize(childCount_);
    extras_->owners.back() = std::move(tree);
  }
  Changed();
}

PropertyTree::TreePtr PropertyTree::AddPropertyTree(std::string key, bool hasSequentialLayout) {
  if (ContainsPropertyTreeKey(key)) throw ArgumentException(base::Format(kDuplicateTree, key));
  // The child is made inside this node's store, so its owner slot stays null and ShareChild falls
  // back to the store.
  PropertyTree* child = Store().NewNode(hasSequentialLayout);
  Append(Kind::Child, TreeEntry{StoreKey(key), reinterpret_cast<std::uintptr_t>(child)});
  Changed();
  return ShareChild(childCount_ - 1);
}

void PropertyTree::AddOrUpdatePropertyTree(std::string key, TreePtr tree) {
  if (!tree) throw ArgumentNullException("tree");
  const std::uint32_t i = FindChild(key);
  if (i == kNotFound) return AddPropertyTree(std::move(key), std::move(tree));
  if (&ChildNodeAt(i) == tree.get()) return;
  const bool ownedByStore = tree->inStore_ && store_ != nullptr && tree->store_ == store_;
  // Writable comes first so that the address is written into the node's own list and not into
  // entries built in the store.
  Writable(Kind::Child)[i].item = reinterpret_cast<std::uintptr_t>(tree.get());
  detail::TreeExtras& extras = *extras_;
  if (extras.owners.size() < childCount_) extras.owners.resize(childCount_);
  // The slot must be overwritten even when the store owns the new child: ShareChild looks at
  // owners first and would otherwise go on handing out the replaced node.
  extras.owners[i] = ownedByStore ? nullptr : std::move(tree);
  Changed();
}

bool PropertyTree::RemoveProperty(std::string_view key) {
  const std::uint32_t i = FindLeaf(key);
  if (i == kNotFound) return false;
  // Detached while the position is still valid; after Erase the slot is gone, yet a holder of the
  // leaf may still change it.
  if (const Property* property = MaterializedAt(i)) const_cast<Property*>(property)->DetachOwner(this);
  Erase(Kind::Leaf, i);
  Changed();
  return true;
}

bool PropertyTree::RemovePropertyTree(std::string_view key) {
  const std::uint32_t i = FindChild(key);
  if (i == kNotFound) return false;
  // This drops the entry and any owner reference. A child living in the store stays allocated
  // there, so pointers handed out earlier remain usable.
  Erase(Kind::Child, i);
  Changed();
  return true;
}

void PropertyTree::Clear() {
  if (IsEmpty()) return;
  detail::TreeExtras& extras = Extras();
  for (const PropertyPtr& property : extras.properties)
    if (property) property->DetachOwner(this);
  extras.properties.clear();
  extras.owners.clear();
  // The entries may still be those built in the store; taking own lists first leaves the shared
  // ones untouched and points leaves_ and children_ at the lists cleared below.
  Writable(Kind::Leaf);
  Writable(Kind::Child);
  extras.leaves.clear();
  extras.children.clear();
  leafCount_ = childCount_ = 0;
  // An empty list counts as in order, so refilling with 0, 1, 2 gets lookups by halving again.
  leavesInOrder_ = childrenInOrder_ = true;
  extras.leafIndex.Clear();
  extras.childIndex.Clear();
  Changed();
}

void PropertyTree::Merge(const PropertyTree& patch) {
  // Merging a node into itself would change nothing.
  if (&patch == this) return;
  // The earlier state is kept because the caller may have muted the node already; in that case it
  // stays muted and raises nothing at the end.
  const bool wasMuted = muted_;
  const std::uint32_t before = changeCount_;
  muted_ = true;
  try {
    for (const LeafView leaf : patch.Properties()) {
      // ObjectType reports String for a plain leaf too, so IsPlain has to be asked first or the
      // plain mark would be lost.
      const std::uint8_t kind = leaf.IsPlain() ? detail::kPlainLeaf : static_cast<std::uint8_t>(leaf.ObjectType());
      SetLeafText(leaf.Key(), leaf.Value(), kind);
    }
    for (const ChildView child : patch.PropertyTrees()) {
      // An existing child merges and raises its own event; this node's count does not move for it.
      // Only a child added as a copy counts as a change here.
      const std::uint32_t i = FindChild(child.Key());
      if (i != kNotFound)
        const_cast<PropertyTree&>(ChildNodeAt(i)).Merge(child.Node());
      else
        AddPropertyTree(std::string(child.Key()), child.Node().Clone());
    }
  } catch (...) {
    // Changes made before the failure stay in place; only the muting is undone.
    muted_ = wasMuted;
    throw;
  }
  muted_ = wasMuted;
  // If the node has a = 1 and the patch brings a = 1 and b = 2, only b is counted, and one event
  // is raised.
  if (!muted_ && changeCount_ != before) ObjectChanged.Raise();
}

namespace {

// Writes the leaves first and then each child between Child and Close, so the copy keeps the
// insertion order. The caller opens and closes the outermost node. Recursion goes as deep as the
// tree is nested.
void CopyInto(detail::TreeBuilder& builder, const PropertyTree& tree) {
  for (const PropertyTree::LeafView leaf : tree.Properties()) {
    const std::uint8_t kind = leaf.IsPlain() ? detail::kPlainLeaf : static_cast<std::uint8_t>(leaf.ObjectType());
    // A numeric key is passed on as a number, which saves formatting it to text and parsing it
    // again.
    if (const std::optional<std::uint32_t> index = leaf.Index())
      builder.Leaf(*index, leaf.Value(), kind);
    else
      builder.Leaf(leaf.Key(), leaf.Value(), kind);
  }
  for (const PropertyTree::ChildView child : tree.PropertyTrees()) {
    const PropertyTree& node = child.Node();
    if (const std::optional<std::uint32_t> index = child.Index())
      builder.Child(*index, node.HasSequentialLayout());
    else
      builder.Child(child.Key(), node.HasSequentialLayout());
    CopyInto(builder, node);
    builder.Close();
  }
}

}  // namespace

// Copies into a new store, so the clone does not keep this tree's store alive. Leaf texts are read
// through the views, so values changed through objects are included, while the copy starts without
// objects or observers.
PropertyTree::TreePtr PropertyTree::Clone() const {
  detail::TreeBuilder builder(detail::TreeStore::Small(), false);
  builder.Root(sequential_);
  CopyInto(builder, *this);
  builder.Close();
  return builder.Finish();
}

}  // namespace Pellago
