// The session report: one self-contained HTML page (no outside links, scripts or fonts) that
// shows what a play session did, to read in any browser or attach to a bug.
//
// Sections, each a <section> with an id: "summary" (a table of figures), "timeline" (an SVG
// chart with one lane per subsystem and one mark per step; a step's time, text and rule show
// as the mark's tooltip, and the steps are listed below the chart as well), "textures" (the
// fighter's composed textures as PNG data addresses), "cache" and "preferences" (tables).
//
// The page is written as well-formed XHTML in HTML syntax, so that both an HTML parser and an
// XML parser read it; every text from the session is escaped.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "session_timeline.h"

namespace app {

struct ReportTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

struct ReportImage {
  std::string title;
  std::string png;  // the file's bytes
};

struct SessionReportData {
  std::string title;
  std::vector<std::pair<std::string, std::string>> summary;
  std::vector<SessionStep> steps;
  std::vector<std::string> lanes;  // in drawing order; lanes of steps not listed are added
  double duration = 0;             // game seconds the chart spans
  std::vector<ReportImage> textures;
  ReportTable cache;
  ReportTable preferences;
};

std::string RenderSessionReport(const SessionReportData& data);

// Writes the page through a temporary sibling renamed onto `file`; false with the reason.
bool WriteSessionReport(const std::filesystem::path& file, const SessionReportData& data, std::string& error);

// RFC 4648 base64 with padding.
std::string Base64(std::string_view bytes);

}  // namespace app
