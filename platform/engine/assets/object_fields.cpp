#include "platform/engine/assets/object_fields.h"

#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct RefTypeTable {
  std::mutex mutex;
  std::unordered_map<std::type_index, RefType> types;
};

RefTypeTable& Table() {
  static RefTypeTable table;
  return table;
}

}  // namespace

namespace detail {
void AddRefType(const RefType& type) {
  RefTypeTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.types.insert_or_assign(type.handle, type);
}
}  // namespace detail

const RefType* FindRefType(std::type_index handle) {
  RefTypeTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.types.find(handle);
  // Entries are never removed, and unordered_map keeps element addresses on insertion.
  return it == table.types.end() ? nullptr : &it->second;
}

}  // namespace engine
