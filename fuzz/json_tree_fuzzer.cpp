// JSON text to property tree (Json::GetPropertyTreeFromJson).
//
// Whatever the text, the reader either gives a tree or throws InvalidJsonFormatException;
// any other exception ends the run. A tree it gives is written compact and laid out for
// reading, and both texts read back to a tree that writes the same compact text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework_types.h"
#include "fuzz_support.h"

using Pellago::InvalidJsonFormatException;
using Pellago::Json;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzEngine::Instance();
  fuzz::RegisterFrameworkCoreTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  Pellago::PropertyTree::TreePtr tree;
  try {
    tree = Json::GetPropertyTreeFromJson(text);
  } catch (const InvalidJsonFormatException&) {
    return 0;
  }
  if (!tree) return 0;  // a single scalar

  const std::string compact = Json::GetJsonFromPropertyTree(*tree);
  const std::string pretty = Json::GetJsonFromPropertyTree(*tree, true);
  for (const std::string* written : {&compact, &pretty}) {
    Pellago::PropertyTree::TreePtr again;
    try {
      again = Json::GetPropertyTreeFromJson(*written);
    } catch (const InvalidJsonFormatException& error) {
      fuzz::Fail(std::string("a written tree does not read back: ") + error.what() + "\nwritten: " + *written);
    }
    FUZZ_CHECK(again != nullptr, *written);
    FUZZ_CHECK(Json::GetJsonFromPropertyTree(*again) == compact, "read back as " +
               Json::GetJsonFromPropertyTree(*again) + "\nwritten: " + compact);
  }
  return 0;
}
