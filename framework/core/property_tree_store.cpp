/*
 * Builds trees in memory taken from large chunks, and finds stored keys by hash. A caller calls
 * Root on a TreeBuilder, adds leaves and children, closes each container it opened and then calls
 * Finish. The entries of open containers wait on stacks shared by all of them, and a frame marks
 * where each container's part begins. Close copies the innermost part into the store and hands it
 * to the node. Nodes, entries and key texts all lie in the store's chunks, so they stay at fixed
 * addresses until the store is destroyed.
 */
#include "framework/core/property_tree_store.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/text.h"
#include "framework/core/exceptions.h"

namespace Pellago::detail {

std::string_view FormatIndex(std::uint32_t index, char* out) {
  // A 32-bit number has at most 10 digits, so 11 bytes suffice and the conversion cannot fail. No
  // terminating zero is written; the length comes from `end`.
  const auto [end, ec] = std::to_chars(out, out + 11, index);
  (void)ec;
  return {out, static_cast<std::size_t>(end - out)};
}

std::uint32_t HashText(std::string_view text) {
  // FNV-1a over 64 bits, folded: keys are short, and this needs no tables.
  std::uint64_t h = 0xCBF29CE484222325ull;
  // The bytes are read as unsigned, so that one of 0x80 or more is not sign-extended into the
  // upper bits of the hash.
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// ---- KeyIndex ---------------------------------------------------------------------------------

void KeyIndex::Place(std::uint32_t hash, std::uint32_t position) {
  // The slot count is a power of two (32, then doubled), so the mask replaces a division: in 32
  // slots, hash 33 starts at slot 1.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].position != 0) i = (i + 1) & mask;
  // Stored one higher because 0 marks an empty slot, so position 0 is kept as 1. The probe above
  // ends only because the callers keep slots free.
  slots_[i] = {hash, position + 1};
}

void KeyIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 32 : old.size() * 2, Slot{0, 0});
  // The hash kept in each slot is enough to place it again, so the keys themselves are not read.
  for (const Slot& slot : old)
    if (slot.position != 0) Place(slot.hash, slot.position - 1);
}

// Adds without looking for an equal key; a caller that refuses repeats must call Find first. With
// 32 slots the 17th key makes the table grow, since 17 * 2 is more than 32.
void KeyIndex::Insert(std::uintptr_t key, std::uint32_t position) {
  // At most half full, so that probes stay short.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  Place(HashStoredKey(key), position);
  ++count_;
}

void KeyIndex::Build(const TreeEntry* entries, std::uint32_t count) {
  Clear();
  // Sized up front so that placing `count` keys needs no growth: 16 keys fit in 32 slots, 20 keys
  // take 64.
  std::size_t size = 32;
  while (size < static_cast<std::size_t>(count) * 2) size *= 2;
  slots_.assign(size, Slot{0, 0});
  for (std::uint32_t i = 0; i < count; ++i) Place(HashStoredKey(entries[i].key), i);
  count_ = count;
}

void KeyIndex::Build(const std::uintptr_t* keys, std::uint32_t count) {
  Clear();
  std::size_t size = 32;
  while (size < static_cast<std::size_t>(count) * 2) size *= 2;
  slots_.assign(size, Slot{0, 0});
  for (std::uint32_t i = 0; i < count; ++i) Place(HashStoredKey(keys[i]), i);
  count_ = count;
}

// ---- TreeStore --------------------------------------------------------------------------------

namespace {
constexpr std::size_t kChunkLimit = 4u << 20;
constexpr std::size_t kFirstSlab = 8;
constexpr std::size_t kSlabLimit = 512;
}  // namespace

TreeStore::TreeStore(std::size_t firstChunk, std::size_t laterChunk)
    : firstChunk_(firstChunk), nextChunk_(laterChunk) {}

TreeStore::~TreeStore() {
  // Nodes first: their extras may hold objects that point back at them.
  for (Slab* slab = slabs_; slab != nullptr; slab = slab->next) {
    PropertyTree* nodes = slab->Nodes();
    // The nodes were constructed in place, so their destructors must be called by hand, and only
    // for the `count` that were built. The slabs lie inside the chunks, so this has to come before
    // the chunks are freed.
    for (std::uint32_t i = 0; i < slab->count; ++i) nodes[i].~PropertyTree();
  }
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    std::free(chunks_);
    chunks_ = next;
  }
}

std::shared_ptr<TreeStore> TreeStore::ForText(std::size_t textBytes) {
  // A parsed tree takes about twice its text (entries, records, nodes); later chunks, small
  // at first, cover documents that take more without holding much more than they need.
  const std::size_t first = std::clamp<std::size_t>(textBytes * 2, 512, std::size_t{64} << 20);
  // For 10,000 bytes of text the first chunk is 20,000 bytes and the later ones start at 1,250.
  const std::size_t later = std::clamp<std::size_t>(textBytes / 8, 1024, kChunkLimit);
  return std::make_shared<TreeStore>(first, later);
}

std::shared_ptr<TreeStore> TreeStore::Small() { return std::make_shared<TreeStore>(256, 1024); }

// Links the chunk in before returning the memory after its header, so the destructor frees it
// whatever happens next. If malloc fails, the list is unchanged.
unsigned char* TreeStore::NewChunk(std::size_t bytes) {
  void* memory = std::malloc(sizeof(Chunk) + bytes);
  if (memory == nullptr) throw std::bad_alloc();
  auto* chunk = static_cast<Chunk*>(memory);
  chunk->next = chunks_;
  chunks_ = chunk;
  return reinterpret_cast<unsigned char*>(chunk + 1);
}

void* TreeStore::AllocateInNewChunk(std::size_t bytes, std::size_t alignment) {
  // A null cursor means that no chunk is in use yet, so the first request gets the size planned
  // for the whole tree.
  std::size_t size = cursor_ == nullptr ? firstChunk_ : nextChunk_;
  if (cursor_ != nullptr) nextChunk_ = std::min(nextChunk_ * 2, kChunkLimit);
  auto aligned = [alignment](unsigned char* p) {
    return reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(p) + alignment - 1) & ~(alignment - 1));
  };
  // With a 1,024-byte chunk due, a request of more than 256 bytes, alignment included, goes apart.
  // The very first request does not, since there is no current chunk to keep.
  if (bytes + alignment > size / 4 && cursor_ != nullptr) {
    // A large block gets a chunk of its own; the current chunk stays in use.
    return aligned(NewChunk(bytes + alignment));
  }
  // The extra `alignment` bytes leave room to round the start up and still fit the block.
  size = std::max(size, bytes + alignment);
  unsigned char* block = NewChunk(size);
  limit_ = block + size;
  unsigned char* at = aligned(block);
  cursor_ = at + bytes;
  return at;
}

TreeEntry* TreeStore::AddEntries(const TreeEntry* entries, std::size_t count) {
  // An empty container takes no memory: its node gets a null array with a count of 0.
  if (count == 0) return nullptr;
  auto* out = static_cast<TreeEntry*>(Allocate(count * sizeof(TreeEntry), alignof(TreeEntry)));
  std::memcpy(static_cast<void*>(out), entries, count * sizeof(TreeEntry));
  return out;
}

PropertyTree* TreeStore::NewNode(bool sequential) {
  if (slabs_ == nullptr || slabs_->count == slabs_->capacity) {
    // Slabs hold 8, 16, 32 and so on up to 512 nodes. A full slab stays where it is and a new one
    // is linked in front, so pointers to nodes stay valid.
    const std::size_t capacity = slabs_ == nullptr ? kFirstSlab : std::min<std::size_t>(slabs_->capacity * 2, kSlabLimit);
    void* memory = Allocate(sizeof(Slab) + capacity * sizeof(PropertyTree), alignof(PropertyTree));
    auto* slab = new (memory) Slab{slabs_, 0, static_cast<std::uint32_t>(capacity)};
    slabs_ = slab;
  }
  PropertyTree* node = new (slabs_->Nodes() + slabs_->count) PropertyTree(sequential);
  // Counted only after the constructor has returned, so that the store's destructor does not touch
  // a node that was not built.
  ++slabs_->count;
  node->store_ = this;
  node->inStore_ = true;
  return node;
}

// ---- TreeBuilder ------------------------------------------------------------------------------

namespace {
constexpr std::size_t kRepeatIndexFrom = 12;
}

TreeBuilder::TreeBuilder(std::shared_ptr<TreeStore> store, bool refuseRepeatedKeys)
    : store_(std::move(store)), refuseRepeatedKeys_(refuseRepeatedKeys) {
  frames_.reserve(8);
  leaves_.reserve(16);
  children_.reserve(16);
  keys_.reserve(16);
}

// Must come before any member is added, because the other calls work on the last frame.
PropertyTree* TreeBuilder::Root(bool sequential) {
  root_ = store_->NewNode(sequential);
  frames_.push_back(Frame{root_, leaves_.size(), children_.size(), keys_.size(), true, true, true, nullptr});
  return root_;
}

// The message follows the member already present, not the one being added. `digits` must live
// until the throw, since `text` may point into it.
void TreeBuilder::Repeated(std::uintptr_t key, bool existingIsChild) {
  char digits[12];
  const std::string_view text = IsIndexKey(key) ? FormatIndex(IndexOf(key), digits) : KeyText(key);
  if (existingIsChild)
    throw ArgumentException(
        base::Format("A property tree with the same key '{0}' already exists in the property tree.", text));
  throw ArgumentException(base::Format(
      "A property with the same key '{0}' already exists in the property tree. Consider using AddOrUpdateProperty "
      "method if you want different behaviour.",
      text));
}

// Records an object member's key and refuses a repeat. `known`: the key is the one at the same
// place in the previous sibling, so while every key so far is, none can repeat (that sibling
// had none).
void TreeBuilder::Note(Frame& frame, std::uintptr_t key, bool child, bool known) {
  if (!known) frame.matching = false;
  const std::size_t count = keys_.size() - frame.keyStart;
  // When the first differing key arrives, it is checked against all the earlier ones, including
  // those accepted without a check.
  if (refuseRepeatedKeys_ && !frame.matching) {
    if (frame.repeats != nullptr) {
      const std::uint32_t at = frame.repeats->Find(
          HashStoredKey(key), [&](std::uint32_t i) { return SameKey(keys_[frame.keyStart + i], key); });
      if (at != KeyIndex::kMissing) Repeated(key, keyIsChild_[frame.keyStart + at]);
    } else {
      for (std::size_t i = frame.keyStart; i < keys_.size(); ++i)
        if (SameKey(keys_[i], key)) Repeated(key, keyIsChild_[i]);
    }
  }
  // Added after the check, so that a key is not found as its own repeat.
  keys_.push_back(key);
  keyIsChild_.push_back(child);
  if (!refuseRepeatedKeys_) return;
  if (frame.repeats != nullptr) {
    frame.repeats->Insert(key, static_cast<std::uint32_t>(count));
  } else if (count + 1 >= kRepeatIndexFrom) {
    // Up to 11 keys are compared one by one. The 12th builds an index over all 12, and later keys
    // are inserted singly, even while they match the sibling's, so the index is complete when it
    // is needed.
    frame.repeats = std::make_unique<KeyIndex>();
    frame.repeats->Build(keys_.data() + frame.keyStart, static_cast<std::uint32_t>(count + 1));
  }
}

std::uintptr_t TreeBuilder::TextKey(std::string_view key, bool child) {
  Frame& frame = frames_.back();
  // Close files an object's keys under the same depth, taken before its frame is popped, so this
  // finds the last object closed at this level.
  const std::size_t depth = frames_.size();
  const std::size_t place = keys_.size() - frame.keyStart;
  const std::uintptr_t* previous =
      depth < previousKeys_.size() && place < previousKeys_[depth].size() ? &previousKeys_[depth][place] : nullptr;
  std::uintptr_t stored;
  bool known = false;
  if (const std::optional<std::uint32_t> index = ParseIndexKey(key)) {
    // The text "7" is stored as 15, the same key that index 7 gives; "07" is kept as text.
    stored = IndexKey(*index);
    known = previous != nullptr && *previous == stored;
  } else if (previous != nullptr && !IsIndexKey(*previous) && KeyText(*previous) == key) {
    // The records of an array name their members alike: the previous sibling's key is taken
    // where it is the same text, which keeps one copy of each name.
    stored = *previous;
    known = true;
  } else {
    stored = store_->AddKey(key);
  }
  Note(frame, stored, child, known);
  return stored;
}

PropertyTree* TreeBuilder::Open(std::uintptr_t key, bool sequential) {
  Frame& parent = frames_.back();
  PropertyTree* node = store_->NewNode(sequential);
  const std::size_t count = children_.size() - parent.childStart;
  // Order holds while every key is an index greater than the one before. Encoded keys compare like
  // their indices: 3 and 4 become 7 and 9.
  if (parent.childrenInOrder && !(IsIndexKey(key) && (count == 0 || children_.back().key < key)))
    parent.childrenInOrder = false;
  children_.push_back(TreeEntry{key, reinterpret_cast<std::uintptr_t>(node)});
  // The starts are taken after the child's own entry was added, so that entry belongs to the
  // parent. `parent` must not be used after this push, which may move the frames.
  frames_.push_back(Frame{node, leaves_.size(), children_.size(), keys_.size(), true, true, true, nullptr});
  return node;
}

PropertyTree* TreeBuilder::Child(std::string_view key, bool sequential) { return Open(TextKey(key, true), sequential); }

PropertyTree* TreeBuilder::Child(std::uint32_t index, bool sequential) { return Open(IndexKey(index), sequential); }

void TreeBuilder::Leaf(std::string_view key, std::string_view text, std::uint8_t kind) {
  const std::uintptr_t stored = TextKey(key, false);
  Frame& frame = frames_.back();
  // The test against `leafStart` keeps the first leaf from being compared with a leaf of an outer
  // container.
  if (frame.leavesInOrder && !(IsIndexKey(stored) && (leaves_.size() == frame.leafStart || leaves_.back().key < stored)))
    frame.leavesInOrder = false;
  leaves_.push_back(TreeEntry{stored, store_->AddLeafText(text, kind)});
}

// Index keys bypass Note, so a repeated index is not refused here; it only clears the order flag.
void TreeBuilder::Leaf(std::uint32_t index, std::string_view text, std::uint8_t kind) {
  Frame& frame = frames_.back();
  const std::uintptr_t key = IndexKey(index);
  if (frame.leavesInOrder && leaves_.size() > frame.leafStart && !(leaves_.back().key < key)) frame.leavesInOrder = false;
  leaves_.push_back(TreeEntry{key, store_->AddLeafText(text, kind)});
}

void TreeBuilder::Close() {
  Frame& frame = frames_.back();
  PropertyTree& node = *frame.node;
  const std::size_t leafCount = leaves_.size() - frame.leafStart;
  const std::size_t childCount = children_.size() - frame.childStart;
  node.leaves_ = store_->AddEntries(leaves_.data() + frame.leafStart, leafCount);
  node.children_ = store_->AddEntries(children_.data() + frame.childStart, childCount);
  node.leafCount_ = static_cast<std::uint32_t>(leafCount);
  node.childCount_ = static_cast<std::uint32_t>(childCount);
  node.leavesInOrder_ = frame.leavesInOrder;
  node.childrenInOrder_ = frame.childrenInOrder;
  // Cut back only after the copy above, which leaves the parent's entries on top again.
  leaves_.resize(frame.leafStart);
  children_.resize(frame.childStart);
  // Remember this object's keys for the next object at its depth.
  const std::size_t depth = frames_.size();
  // An object or array without text members leaves the remembered keys of its depth as they were.
  if (keys_.size() > frame.keyStart) {
    if (previousKeys_.size() <= depth) previousKeys_.resize(depth + 1);
    previousKeys_[depth].assign(keys_.begin() + static_cast<std::ptrdiff_t>(frame.keyStart), keys_.end());
    keys_.resize(frame.keyStart);
    keyIsChild_.resize(frame.keyStart);
  }
  frames_.pop_back();
}

PropertyTree::TreePtr TreeBuilder::Finish() {
  // Gives null if Root was not called or a container is still open.
  if (root_ == nullptr || !frames_.empty()) return nullptr;
  return PropertyTree::TreePtr(store_, root_);
}

}  // namespace Pellago::detail
