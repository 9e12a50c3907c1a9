// The consent vocabulary shared by the consent service, its views and its stores.
//
// ConsentType is a set of flags: a value may combine several types. ConsentStatus is the
// answer for one type. A consent view (IConsentView) is shown the current states of the
// types it is asked about and completes with the states the user chose, or an error; views
// are chosen by class name in the "consent" configuration node and created fresh, with
// their argumentless constructor, for each use. A consent status store
// (IConsentStatusData) keeps one status per single type.
//
// Threads: values are plain data; the interfaces are used on the main thread unless a
// member says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/task.h"

namespace Pellago::Privacy {

enum class ConsentType : std::int32_t {
  None = 0,
  PrivacyPolicy = 1,
  Analytics = 2,
  Profiling = 4,
  AdvertisingIdentifier = 8,
  Over16YearsOld = 16,
  All = 31,
};

constexpr ConsentType operator|(ConsentType a, ConsentType b) {
  return static_cast<ConsentType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr ConsentType operator&(ConsentType a, ConsentType b) {
  return static_cast<ConsentType>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr ConsentType operator~(ConsentType a) {
  return static_cast<ConsentType>(~static_cast<std::int32_t>(a) & static_cast<std::int32_t>(ConsentType::All));
}
constexpr ConsentType& operator|=(ConsentType& a, ConsentType b) { return a = a | b; }
// Whether `mask` holds any of the types in `types`.
constexpr bool HasAny(ConsentType mask, ConsentType types) { return (mask & types) != ConsentType::None; }
// Whether `mask` holds every type in `types`.
constexpr bool HasAll(ConsentType mask, ConsentType types) { return (mask & types) == types; }

enum class ConsentStatus : std::int32_t { Unknown = 0, Granted = 1, Denied = 2 };

// The single types, every ConsentType value but None and All, in ascending order.
inline const std::vector<ConsentType>& SingleConsentTypes() {
  static const std::vector<ConsentType> types = {ConsentType::PrivacyPolicy, ConsentType::Analytics,
                                                 ConsentType::Profiling, ConsentType::AdvertisingIdentifier,
                                                 ConsentType::Over16YearsOld};
  return types;
}
// Whether `type` is exactly one single type.
bool IsSingleConsentType(ConsentType type);

// One type with its status.
struct ConsentState {
  ConsentType consentType = ConsentType::None;
  ConsentStatus consentStatus = ConsentStatus::Unknown;
  friend bool operator==(const ConsentState&, const ConsentState&) = default;
};

// What a consent view or a consent request ends with: the chosen states, or an error.
class ConsentViewResult {
 public:
  ConsentViewResult() = default;
  explicit ConsentViewResult(std::vector<ConsentState> states) : consentsStates_(std::move(states)) {}
  explicit ConsentViewResult(std::string error) : error_(std::move(error)) {}

  // Empty on success.
  const std::string& Error() const { return error_; }
  bool HasError() const { return !error_.empty(); }
  // Empty on error.
  const std::vector<ConsentState>& ConsentsStates() const { return consentsStates_; }

 private:
  std::string error_;
  std::vector<ConsentState> consentsStates_;
};

// The key under which both stores keep a type's status: "consent_status_" and the type's
// member name ("consent_status_Analytics").
class ConsentStatusDataUtility {
 public:
  static std::string GetConsentStatusPrefKey(ConsentType consentType);
};

}  // namespace Pellago::Privacy

// Declared in headers of their own, after what they build on here.
#include "framework/privacy/i_consent_view.h"
#include "framework/privacy/i_consent_status_data.h"
