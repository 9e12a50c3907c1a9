/*
 * Checks how a function signature is turned into a dotted name and a list of log categories, and
 * how source locations map to shared call sites. The first half is table driven: a row feeds one
 * signature string to CallSite and compares what comes out. The second half passes real
 * std::source_location values through CallSite::For, which hands out one object per function, so
 * those tests compare addresses as well as names. The last test lets eight threads race for the
 * first lookup of one function.
 */
#include "framework/logging/call_site.h"

#include <gtest/gtest.h>

#include <latch>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pellago::FilteredLogger::CallSite;
using Pellago::FilteredLogger::QualifiedNameFromSignature;

// The categories are growing prefixes of the name, outermost first. An empty list means there is
// no caller to log for, even where a name could be read, as in the Pellago.Log.Info row.
struct SignatureCase {
  const char* signature;
  const char* qualifiedName;
  std::vector<std::string> categories;
};

class CallSiteSignatureTest : public ::testing::TestWithParam<SignatureCase> {};

// HasCaller is expected from the list instead of having a column of its own, so a row cannot
// contradict itself: Pellago.FilteredLogger.Logger.AddConfig keeps its name but must report no
// caller.
TEST_P(CallSiteSignatureTest, NameAndCategories) {
  const SignatureCase& c = GetParam();
  CallSite site(c.signature);
  EXPECT_EQ(site.QualifiedName(), c.qualifiedName);
  EXPECT_EQ(site.Categories(), c.categories);
  EXPECT_EQ(site.HasCaller(), !c.categories.empty());
}

const std::vector<std::string> kCpInitialize = {"Pellago", "Pellago.CrossPromo", "Pellago.CrossPromo.CrossPromoService",
                                                "Pellago.CrossPromo.CrossPromoService.Initialize"};

// In A::B<std::map<int, int> >::F(std::function<void(int)>) the commas, spaces and brackets inside
// the arguments must not cut the name short, which leaves A.B.F. An unnamed namespace drops out as
// well. Velkor.ShowInterstitial yields just Velkor, while A.C.M also lists the full name. Tests
// are named by row index because signatures contain characters gtest does not accept in names, so
// inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Signatures, CallSiteSignatureTest,
    ::testing::Values(
        SignatureCase{"void Pellago::CrossPromo::CrossPromoService::Initialize()",
                      "Pellago.CrossPromo.CrossPromoService.Initialize", kCpInitialize},
        SignatureCase{"bool Pellago::CrossPromo::CrossPromoService::Initialize(int, const std::string&) const",
                      "Pellago.CrossPromo.CrossPromoService.Initialize", kCpInitialize},
        SignatureCase{"static void Pellago::CrossPromo::CrossPromoService::Initialize()",
                      "Pellago.CrossPromo.CrossPromoService.Initialize", kCpInitialize},
        // Return types with scopes, templates and spaces of their own.
        SignatureCase{"std::vector<std::__cxx11::basic_string<char> > Pellago::CrossPromo::CrossPromoService::Initialize()",
                      "Pellago.CrossPromo.CrossPromoService.Initialize", kCpInitialize},
        SignatureCase{"void (* Pellago::CrossPromo::CrossPromoService::Initialize())(int)",
                      "Pellago.CrossPromo.CrossPromoService.Initialize", kCpInitialize},
        // A lambda counts as the function around it.
        SignatureCase{"Pellago::CrossPromo::CrossPromoService::Initialize()::<lambda(int)>",
                      "Pellago.CrossPromo.CrossPromoService.Initialize", kCpInitialize},
        // Template arguments are dropped, as is the binding list.
        SignatureCase{"void Pellago::PriorityQueue::GenericPriorityQueue<TItem, TPriority>::Enqueue(TItem) "
                      "[with TItem = std::pair<int, int>; TPriority = float]",
                      "Pellago.PriorityQueue.GenericPriorityQueue.Enqueue",
                      {"Pellago", "Pellago.PriorityQueue", "Pellago.PriorityQueue.GenericPriorityQueue",
                       "Pellago.PriorityQueue.GenericPriorityQueue.Enqueue"}},
        SignatureCase{"void A::B<std::map<int, int> >::F(std::function<void(int)>)", "A.B.F", {"A", "A.B", "A.B.F"}},
        SignatureCase{"U A::G<T>::Get(U) [with U = double; T = int]", "A.G.Get", {"A", "A.G", "A.G.Get"}},
        SignatureCase{"void A::{anonymous}::C::M()", "A.C.M", {"A", "A.C", "A.C.M"}},
        SignatureCase{"void A::C::Inner::M()", "A.C.Inner.M", {"A", "A.C", "A.C.Inner", "A.C.Inner.M"}},
        // Special members and operators keep their C++ names.
        SignatureCase{"A::C::C()", "A.C.C", {"A", "A.C", "A.C.C"}},
        SignatureCase{"A::C::~C()", "A.C.~C", {"A", "A.C", "A.C.~C"}},
        SignatureCase{"A::C& A::C::operator+=(int)", "A.C.operator+=", {"A", "A.C", "A.C.operator+="}},
        SignatureCase{"void A::C::operator()()", "A.C.operator()", {"A", "A.C", "A.C.operator()"}},
        SignatureCase{"A::C::operator int()", "A.C.operator int", {"A", "A.C", "A.C.operator int"}},
        SignatureCase{"bool A::G<T>::operator<(const A::G<T>&) const [with T = int]", "A.G.operator<",
                      {"A", "A.G", "A.G.operator<"}},
        SignatureCase{"void A::C::cooperate()", "A.C.cooperate", {"A", "A.C", "A.C.cooperate"}},
        // A class without a namespace: its name is the only category.
        SignatureCase{"void Velkor::ShowInterstitial(const std::string&)", "Velkor.ShowInterstitial", {"Velkor"}},
        SignatureCase{"int main()", "main", {"main"}},
        // The facade and the logger have no categories of their own.
        SignatureCase{"static void Pellago::Log::Info(const M&, const Location&) [with M = char [3]]", "Pellago.Log.Info", {}},
        SignatureCase{"void Pellago::FilteredLogger::Logger::AddConfig()", "Pellago.FilteredLogger.Logger.AddConfig", {}},
        // Text that is no signature yields no caller, never a crash.
        SignatureCase{"", "", {}}, SignatureCase{"garbage(", "", {}}, SignatureCase{")(", "", {}},
        SignatureCase{"(((())))", "", {}}, SignatureCase{"::::()", "", {}}),
    [](const ::testing::TestParamInfo<SignatureCase>& info) { return "Case" + std::to_string(info.index); });

namespace CallSiteTests {
namespace {
// The template argument and the unnamed namespace are both part of the real signature, and both
// must be gone from the resulting name.
template <class T>
struct Holder {
  // A default argument is evaluated where the call is written, so the location is that of the
  // caller, not of Where.
  static const CallSite& Where(std::source_location location = std::source_location::current()) {
    return CallSite::For(location);
  }
  // With current() in the body, the site is this function itself, whoever calls it.
  static const CallSite& Here() { return CallSite::For(std::source_location::current()); }
};
}  // namespace
}  // namespace CallSiteTests

TEST(CallSiteTest, CapturesTheCallingFunctionOnce) {
  const CallSite& first = CallSiteTests::Holder<std::vector<int>>::Here();
  EXPECT_EQ(first.QualifiedName(), "CallSiteTests.Holder.Here");
  EXPECT_EQ(first.Categories(),
            (std::vector<std::string>{"CallSiteTests", "CallSiteTests.Holder", "CallSiteTests.Holder.Here"}));
  EXPECT_EQ(&CallSiteTests::Holder<std::vector<int>>::Here(), &first) << "one site per function, parsed once";

  // The location is taken inside the lambda, yet the name must be that of TestBody, the method of
  // the class gtest generates from the suite and test names.
  auto lambda = [] { return &CallSite::For(std::source_location::current()); };
  EXPECT_EQ(lambda()->QualifiedName(), "CallSiteTest_CapturesTheCallingFunctionOnce_Test.TestBody");
  // A defaulted location names the function that made the call.
  EXPECT_EQ(CallSiteTests::Holder<int>::Where().QualifiedName(), "CallSiteTest_CapturesTheCallingFunctionOnce_Test.TestBody");
}

// Holder<double> is used by no other test here, so no earlier one has done the lookup and the
// threads really compete to create the site.
TEST(CallSiteThreadTest, ConcurrentFirstUseYieldsOneSite) {
  constexpr int kThreads = 8;
  std::vector<const CallSite*> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Holds the threads back until all eight have arrived; otherwise the first could finish its
      // lookup before the last had started.
      start.arrive_and_wait();
      // Each thread writes its own element of a vector sized beforehand, so the writes need no
      // lock.
      seen[i] = &CallSiteTests::Holder<double>::Here();
    });
  }
  // The joins must precede the reads below, as they make the threads' writes visible here.
  for (auto& t : threads) t.join();
  for (const CallSite* site : seen) EXPECT_EQ(site, seen[0]);
  EXPECT_EQ(seen[0]->QualifiedName(), "CallSiteTests.Holder.Here");
}

}  // namespace
