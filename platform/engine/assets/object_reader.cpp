/*
 * Turns parsed JSON into the values of registered objects, guided by the type registry instead of
 * by code for each class. ReadFields matches JSON names to fields and hands each value to
 * ReadValue, which picks a reader by the member's kind and recurses for nested values. A failure
 * is logged where it is found and comes back as false, so the outer levels can carry on with the
 * remaining values. The ReadContext passed along holds the file name for messages and the resolver
 * for object references. ReadContentJson supplies the documents, bounding their size and depth
 * before that recursion meets them.
 */
#include "platform/engine/assets/object_reader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/engine/assets/assets.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"

namespace engine::detail {
namespace {

using nlohmann::json;

// Signed and unsigned integers stay apart because the parser stores non-negative numbers as
// unsigned, so one above the signed 64-bit range keeps its value. A JSON null becomes an empty
// Value, and the member's own setter decides whether it accepts that.
base::Value ToValue(const json& value) {
  switch (value.type()) {
    case json::value_t::boolean: return base::Value(value.get<bool>());
    case json::value_t::number_integer: return base::Value(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return base::Value(value.get<std::uint64_t>());
    case json::value_t::number_float: return base::Value(value.get<double>());
    case json::value_t::string: return base::Value(value.get<std::string>());
    default: return base::Value();
  }
}

// Returning false lets a reader log and leave in one statement.
bool Fail(ReadContext& context, const std::string& where, std::string_view why) {
  ContentWarning(context, where + ": " + std::string(why));
  return false;
}

// The object form reports true even if some of its fields were refused, since ReadFields logs
// those itself. The array form reports false if one of its elements fails.
bool ReadObject(const json& value, void* object, const base::ClassInfo& classInfo, ReadContext& context,
                const std::string& where) {
  if (value.is_object()) {
    ReadFields(value, object, classInfo, context);
    return true;
  }
  if (value.is_array()) {
    // Positional form: the fields in declaration order, base fields last.
    const std::vector<const base::FieldInfo*> fields = classInfo.AllFields();
    // Checked before anything is written, and it keeps fields[i] in range below. Fewer values than
    // fields is accepted: two values for a class of four fields set the first two and leave the
    // others as they were.
    if (value.size() > fields.size()) return Fail(context, where, "more values than " + classInfo.FullName() + " has fields");
    bool ok = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // ReadValue stands left of the && so that it still runs after an earlier element has failed;
      // swapped, the first failure would skip the rest.
      ok = ReadValue(value[i], fields[i]->Address(object), *fields[i]->type, context, where + "." + fields[i]->name) && ok;
    }
    return ok;
  }
  return Fail(context, where, "expected an object or an array for " + classInfo.FullName());
}

bool ReadShared(const json& value, void* member, const base::TypeDesc& type, ReadContext& context,
                const std::string& where) {
  if (value.is_null()) {
    type.sharedPtr->reset(member);
    return true;
  }
  if (value.is_string()) {
    const std::string path = value.get<std::string>();
    // A loader registered for the pointed-to type takes precedence. Types without one are loaded
    // as object assets, which needs a registered class to check the asset against.
    if (Assets::HasLoader(type.valueType)) {
      if (Assets::LoadInto(type.valueType, path, member)) return true;
      return Fail(context, where, "nothing to load at \"" + path + "\"");
    }
    const base::ClassInfo* expected = type.Class();
    if (expected == nullptr) return Fail(context, where, "no loader or registered class for " + type.Name());
    base::SharedObject loaded = Assets::LoadObject(path, expected);
    if (!loaded.object) return Fail(context, where, "no " + expected->FullName() + " asset at \"" + path + "\"");
    // The pointer is untyped, so the asset's actual class goes with it and the setter can refuse
    // one that does not fit.
    if (!type.sharedPtr->set(member, loaded.object, *loaded.classInfo)) {
      return Fail(context, where, "\"" + path + "\" is not a " + expected->FullName());
    }
    return true;
  }
  if (value.is_object()) {
    // An inline object, owned by the member alone.
    const auto typeName = value.find("type");
    if (typeName == value.end() || !typeName->is_string()) return Fail(context, where, "an inline object needs a \"type\"");
    // Former names are searched too, so content written before a class was renamed still loads.
    const base::ClassInfo* classInfo =
        base::TypeRegistry::Instance().FindClassIncludingFormerNames(typeName->get<std::string>());
    if (classInfo == nullptr) return Fail(context, where, "unknown class \"" + typeName->get<std::string>() + "\"");
    if (classInfo->IsEngineObject()) return Fail(context, where, classInfo->FullName() + " is an engine object");
    std::shared_ptr<void> object = classInfo->Create();
    if (!object) return Fail(context, where, classInfo->FullName() + " cannot be created");
    // The fields are optional and are filled before the member sees the object. A field that does
    // not fit is only warned about, and the object is still attached.
    if (const auto fields = value.find("fields"); fields != value.end()) ReadFields(*fields, object.get(), *classInfo, context);
    // If the member refuses the class, the local shared_ptr is the last owner shown here and
    // releases the object on return.
    if (!type.sharedPtr->set(member, object, *classInfo)) {
      return Fail(context, where, classInfo->FullName() + " does not fit " + type.Name());
    }
    return true;
  }
  return Fail(context, where, "expected a resource path, an inline object or null");
}

bool ReadRef(const json& value, void* member, const base::TypeDesc& type, ReadContext& context,
             const std::string& where) {
  // The type description does not say how to reset or assign a handle, so those operations are
  // looked up by type.
  const RefType* refType = FindRefType(type.type);
  if (refType == nullptr) return Fail(context, where, "handles of this type were never declared to the loaders");
  if (value.is_null()) {
    refType->reset(member);
    return true;
  }
  Object* target = nullptr;
  if (value.is_string()) {
    const std::string path = value.get<std::string>();
    target = Assets::LoadTemplate(path);
    if (target == nullptr) return Fail(context, where, "no template at \"" + path + "\"");
  } else if (value.is_object()) {
    if (context.resolver == nullptr) return Fail(context, where, "object references work in scenes and templates only");
    std::string error;
    target = context.resolver->Resolve(value, error);
    if (target == nullptr) return Fail(context, where, error);
  } else {
    return Fail(context, where, "expected a template path, an object reference or null");
  }
  // The target may be a whole game object while the handle wants one of its components; assign
  // makes that match and returns false if there is none.
  if (!refType->assign(member, target)) return Fail(context, where, "the referenced object has no fitting component");
  return true;
}

}  // namespace

void ContentWarning(const ReadContext& context, std::string_view message) {
  Debug::LogWarning(context.source + ": " + std::string(message));
}

// Names are visited in the sorted order of the JSON object, not in file order, so no field may
// rely on another having been read first.
void ReadFields(const json& fields, void* object, const base::ClassInfo& classInfo, ReadContext& context) {
  if (!fields.is_object()) {
    ContentWarning(context, "the fields of " + classInfo.FullName() + " must be a JSON object");
    return;
  }
  for (const auto& [name, value] : fields.items()) {
    const base::FieldInfo* field = classInfo.FindField(name);
    // Constants and delegates are known to the registry but cannot be set from content, so they
    // get the same warning as an unknown name.
    if (field == nullptr || field->isConstant || field->isDelegate) {
      ContentWarning(context, classInfo.FullName() + " has no field \"" + name + "\"");
      continue;
    }
    // The result is dropped because the failure is already logged. The place name restarts here: a
    // field "r" inside a by-value object is reported as "r", while a list element is reported as
    // "items[2]".
    ReadValue(value, field->Address(object), *field->type, context, name);
  }
}

bool ReadValue(const json& value, void* member, const base::TypeDesc& type, ReadContext& context,
               const std::string& where) {
  using base::TypeKind;
  if (type.IsScalar()) {
    // ToValue would turn an array or object into an empty Value, so these are refused first with a
    // clearer message.
    if (value.is_array() || value.is_object()) return Fail(context, where, "expected a single value");
    if (!type.scalar->set(member, ToValue(value))) return Fail(context, where, "the value does not fit " + type.Name());
    return true;
  }
  switch (type.kind) {
    case TypeKind::Object: {
      const base::ClassInfo* classInfo = type.Class();
      if (classInfo == nullptr) return Fail(context, where, type.Name() + " is not a registered class");
      return ReadObject(value, member, *classInfo, context, where);
    }
    case TypeKind::List:
    case TypeKind::Array: {
      if (!value.is_array()) return Fail(context, where, "expected an array");
      // The list is replaced, not extended. An element that fails keeps its slot as appended, so
      // [1, "x", 3] read as numbers still gives three elements and the later ones keep their
      // index.
      type.list->clear(member);
      bool ok = true;
      for (std::size_t i = 0; i < value.size(); ++i) {
        void* element = type.list->append(member);
        ok = ReadValue(value[i], element, *type.element, context, where + "[" + std::to_string(i) + "]") && ok;
      }
      return ok;
    }
    case TypeKind::Nullable: {
      if (value.is_null()) {
        type.nullable->reset(member);
        return true;
      }
      return ReadValue(value, type.nullable->emplace(member), *type.element, context, where);
    }
    case TypeKind::Dictionary: {
      if (!value.is_object()) return Fail(context, where, "expected an object");
      type.dictionary->clear(member);
      bool ok = true;
      for (const auto& [key, entry] : value.items()) {
        // JSON keys are texts, so insert converts each to the dictionary's key type. A null slot
        // means the key did not convert; that entry is skipped and the others are still read.
        void* slot = type.dictionary->insert(member, base::Value(key));
        if (slot == nullptr) {
          ok = Fail(context, where, "the key \"" + key + "\" does not fit " + type.key->Name());
          continue;
        }
        ok = ReadValue(entry, slot, *type.element, context, where + "." + key) && ok;
      }
      return ok;
    }
    case TypeKind::SharedPtr: return ReadShared(value, member, type, context, where);
    case TypeKind::Opaque: return ReadRef(value, member, type, context, where);
    default: return Fail(context, where, type.Name() + " cannot be read from content");
  }
}

namespace {

// Thrown out of the parser callback to stop parsing at once. Its type alone tells a depth refusal
// from a syntax error, which is reported through a discarded document instead.
struct TooDeep {};

}  // namespace

std::optional<json> ReadContentJson(std::string_view path) {
  const std::optional<std::filesystem::path> file = Resources::Find(path, {".json"});
  if (!file) return std::nullopt;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*file, error);
  if (error) return std::nullopt;
  // Tested on the file size, before the text is read into memory.
  if (size > kMaxContentFileBytes) {
    Debug::LogWarning(file->string() + ": larger than " + std::to_string(kMaxContentFileBytes >> 20) +
                      " MiB, not read");
    return std::nullopt;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Tolerate the byte-order mark that some editors write.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // Every reader of content walks it recursively (object trees, field values), so the depth
  // is refused before anything is built from the document.
  auto checkDepth = [](int depth, json::parse_event_t event, json&) {
    // The outermost container arrives with depth 0, so 256 nested levels use depths 0 to 255 and
    // the 257th is refused.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxContentNesting) {
      throw TooDeep{};
    }
    return true;
  };
  json document;
  try {
    // Turning exceptions off covers the parser's own errors only; TooDeep from the callback still
    // passes through, hence the try block.
    document = json::parse(text, checkDepth, /*allow_exceptions=*/false);
  } catch (const TooDeep&) {
    Debug::LogWarning(file->string() + ": nests objects and arrays deeper than " +
                      std::to_string(kMaxContentNesting) + " levels, not read");
    return std::nullopt;
  }
  if (document.is_discarded()) {
    Debug::LogWarning(file->string() + ": not a valid JSON document");
    return std::nullopt;
  }
  return document;
}

// A path without a slash is its own name, and one ending in a slash gives an empty name.
std::string AssetName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace engine::detail
