/*
 * Renders the report page from made-up session data and reads it back with libxml2, so the checks
 * query the page's structure instead of comparing markup. Sample supplies the data, ReadXml parses
 * the page strictly as XML, and Find returns the texts that an XPath expression selects. Parse
 * errors gather in one list shared through Errors(), which ReadXml clears at its start, so they
 * must be looked at before the next page is read. The Base64 encoder that the inline pictures
 * depend on is checked separately at the end.
 */
#include "session_report.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>
#include <vector>

namespace app {
namespace {

// Parse errors of one libxml2 read.
std::vector<std::string>& Errors() {
  // The list is a function-local static because the error callback is registered without a context
  // pointer and has no other way to reach it.
  static std::vector<std::string> errors;
  return errors;
}
// Warnings are left out; only errors and worse count against the page. libxml2 may pass no
// message, and a null pointer must not become a string.
void CollectError(void*, xmlErrorPtr error) {
  if (error != nullptr && error->level >= XML_ERR_ERROR) Errors().push_back(error->message ? error->message : "?");
}

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Gives a null document when the text cannot be parsed at all, so callers assert on it before any
// query.
Doc ReadXml(const std::string& text) {
  Errors().clear();
  // The handler is libxml2 state that outlives this call, so it is set just for the one read and
  // put back to the default afterwards.
  xmlSetStructuredErrorFunc(nullptr, CollectError);
  Doc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.html", "UTF-8", XML_PARSE_NONET), xmlFreeDoc);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return doc;
}

// The texts (or attribute values) that an XPath expression finds.
std::vector<std::string> Find(xmlDoc* doc, const char* expression) {
  std::vector<std::string> found;
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc), xmlXPathFreeContext);
  // In XPath 1.0 a name without a prefix matches only elements in no namespace, so the page's
  // XHTML and SVG elements can be found only through these two prefixes.
  xmlXPathRegisterNs(context.get(), BAD_CAST "h", BAD_CAST "http://www.w3.org/1999/xhtml");
  xmlXPathRegisterNs(context.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
      xmlXPathEvalExpression(BAD_CAST expression, context.get()), xmlXPathFreeObject);
  // A malformed expression and one that matches nothing both end as an empty list, so an
  // expectation of "empty" relies on the expression being valid.
  if (result == nullptr || result->nodesetval == nullptr) return found;
  for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
    // libxml2 returns a newly allocated copy, which has to be freed after it is put into the
    // string.
    xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
    found.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
  }
  return found;
}

// The data is awkward on purpose: markup in the title and in a step, a control character that XML
// forbids, steps out of time order, and a step in the lane "assets", which data.lanes does not
// list.
SessionReportData Sample() {
  SessionReportData data;
  data.title = "Arena session <seed 7>";
  data.summary = {{"adverts requested", "5"}, {"revenue", "0.0125 USD"}};
  data.lanes = {"framework", "ads", "queue server"};
  data.steps = {
      {0.5, "framework", "started 13 services", ""},
      {61.5, "ads", "interstitial 'fight_end': nothing shown", "pacing interval (TavikInterstitialInterval = 60)"},
      {62, "ads", "interstitial 'fight_end': shown by cross-promotion", ""},
      {3, "queue server", "answered <script>alert(1)</script> & \x01 more", ""},
      {4, "assets", "downloaded 3 files", ""},
  };
  // Sets the chart's scale: the step at 62 s lies 62 / 120 x 900 = 465 pixels along the track, and
  // its expected centre of 595.0 puts the track's start at 130.
  data.duration = 120;
  // The eight bytes of the PNG signature and twelve of filler make up the length of 20.
  data.textures = {{"skin.png", std::string("\x89PNG\r\n\x1a\n-not-really-", 20)}};
  data.cache = {{"file", "bytes"}, {{"AssetBundles/a.bin", "10"}, {"Temp/b.mp4.meta", "80"}}};
  data.preferences = {{"key", "type", "value"}, {{"Velkor_FIRST_SESSION", "Int", "0"}}};
  return data;
}

TEST(SessionReportTest, ThePageIsWellFormedAndHoldsEverySectionInOrder) {
  const std::string html = RenderSessionReport(Sample());
  // A find that may match only at position 0 is a "starts with" test.
  ASSERT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  Doc doc = ReadXml(html);
  ASSERT_NE(doc, nullptr);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(Find(doc.get(), "/h:html/h:head/h:title"), std::vector<std::string>{"Arena session <seed 7>"});
  EXPECT_EQ(Find(doc.get(), "//h:section/@id"),
            (std::vector<std::string>{"summary", "timeline", "textures", "cache", "preferences"}));
  EXPECT_EQ(Find(doc.get(), "//h:section[@id='summary']//h:th"),
            (std::vector<std::string>{"adverts requested", "revenue"}));
  EXPECT_EQ(Find(doc.get(), "//h:section[@id='cache']//h:td"),
            (std::vector<std::string>{"AssetBundles/a.bin", "10", "Temp/b.mp4.meta", "80"}));
  EXPECT_EQ(Find(doc.get(), "//h:section[@id='preferences']//h:tbody//h:td"),
            (std::vector<std::string>{"Velkor_FIRST_SESSION", "Int", "0"}));

  // An HTML parser reads the same page and finds the same sections.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> asHtml(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), "report.html", "UTF-8",
                     HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING),
      xmlFreeDoc);
  ASSERT_NE(asHtml, nullptr);
  // The HTML parser puts elements in no namespace, so here the name goes without the prefix.
  EXPECT_EQ(Find(asHtml.get(), "//section/@id").size(), 5u);
}

TEST(SessionReportTest, TheTimelineHasOneLanePerSubsystemAndOneMarkPerStep) {
  Doc doc = ReadXml(RenderSessionReport(Sample()));
  ASSERT_NE(doc, nullptr);
  // The listed lanes first, in their order, then the lanes only steps name.
  EXPECT_EQ(Find(doc.get(), "//s:svg/s:g[@class='lane']/@data-lane"),
            (std::vector<std::string>{"framework", "ads", "queue server", "assets"}));
  EXPECT_EQ(Find(doc.get(), "//s:g[@data-lane='ads']/s:circle").size(), 2u);
  // The mark's class tells a step where nothing was shown from the rest, and its tooltip joins the
  // time, the text and the rule.
  EXPECT_EQ(Find(doc.get(), "//s:circle[@class='step nothing']/s:title"),
            std::vector<std::string>{"61.5 s: interstitial 'fight_end': nothing shown (why: pacing interval "
                                     "(TavikInterstitialInterval = 60))"});
  // One circle for each of the five sample steps, including the one whose lane was not listed.
  EXPECT_EQ(Find(doc.get(), "//s:circle").size(), 5u);
  // A step at 62 s of a 120 s chart sits just past the middle of the 900-pixel track.
  EXPECT_EQ(Find(doc.get(), "//s:g[@data-lane='ads']/s:circle[2]/@cx"), std::vector<std::string>{"595.0"});
  // The axis: ticks of 20 s from 0 to 2 min.
  EXPECT_EQ(Find(doc.get(), "//s:g[@class='axis']/s:text"),
            (std::vector<std::string>{"0 s", "20 s", "40 s", "1 min", "80 s", "100 s", "2 min"}));
  // Every step is listed under the chart too, with its rule.
  EXPECT_EQ(Find(doc.get(), "//h:table[@class='steps']//h:span[@class='why']"),
            std::vector<std::string>{"why: pacing interval (TavikInterstitialInterval = 60)"});
}

TEST(SessionReportTest, OutsideTextStaysTextAndThePageReachesNothingOutside) {
  const std::string html = RenderSessionReport(Sample());
  Doc doc = ReadXml(html);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Find(doc.get(), "//h:script | //s:script | //h:link | //h:iframe | //h:object").empty());
  EXPECT_TRUE(Find(doc.get(), "//@href").empty());
  // Every picture must carry its data in the page; an address of any other kind would make the
  // browser load something.
  for (const std::string& src : Find(doc.get(), "//@src")) EXPECT_EQ(src.rfind("data:image/png;base64,", 0), 0u) << src;
  // The parser has undone the escaping, so the script tag is found as plain text. The forbidden
  // control character arrives as U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(Find(doc.get(), "//h:section[@id='timeline']//h:td[text()[contains(., 'answered')]]"),
            std::vector<std::string>{"answered <script>alert(1)</script> & \xEF\xBF\xBD more"});
  // The texture is its own bytes, inline.
  EXPECT_EQ(Find(doc.get(), "//h:img/@src"),
            std::vector<std::string>{"data:image/png;base64," + Base64(std::string("\x89PNG\r\n\x1a\n-not-really-", 20))});
}

TEST(SessionReportTest, AnEmptySessionStillGivesAWholePage) {
  Doc doc = ReadXml(RenderSessionReport(SessionReportData{}));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Errors().empty());
  // The sections stay even when they have nothing to show.
  EXPECT_EQ(Find(doc.get(), "//h:section/@id").size(), 5u);
  EXPECT_EQ(Find(doc.get(), "//h:section[@id='cache']/h:p"), std::vector<std::string>{"The cache holds no files."});
}

TEST(Base64Test, EncodesTheStandardVectors) {
  // One leftover byte gives two padding signs and two leftover bytes give one. The last case
  // covers bytes above 127 and a zero byte, hence its explicit length: FF FE 00 splits into the
  // six-bit values 63, 63, 56 and 0, which are "//4A".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text) << bytes;
}

}  // namespace
}  // namespace app
