/*
 * Builds the whole report page as one string and then hands it to the file writer.
 * RenderSessionReport appends the sections in order, with Timeline drawing the chart and Table
 * filling the last two sections, all onto the same string. Session text passes through Escape on
 * its way in, while image bytes go through Base64 instead. Nothing is kept between calls, so the
 * page depends on the given data alone.
 */
#include "session_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "png_file.h"

namespace app {
namespace {

// Text for element content and attribute values alike. Characters XML cannot hold (C0
// controls other than tab and line break) become U+FFFD, so the page stays well-formed.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // The cast keeps UTF-8 intact: where char is signed, bytes from 0x80 up are negative and
        // would otherwise count as controls.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
  return out;
}

std::string Number(double value, const char* format = "%.1f") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A step of the time axis that gives between 4 and 10 ticks: 1, 2 or 5 times a power of ten.
double TickStep(double duration) {
  // The logarithm below needs a positive value.
  if (duration <= 0) return 1;
  // Aims at eight intervals and rounds the step up. For 600 seconds raw is 75 and power is 10; 10,
  // 20 and 50 are too small, so the step is 100 and the axis gets seven ticks.
  const double raw = duration / 8;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // Reached only if rounding in the logarithm leaves raw just above ten times the power.
  return 10 * power;
}

std::string TimeLabel(double seconds) {
  // Whole minutes only: 120 gives "2 min", 90 gives "90 s" and 12.5 gives "12.5 s".
  if (seconds >= 60 && std::fmod(seconds, 60) == 0) return Number(seconds / 60, "%.0f") + " min";
  return Number(seconds, seconds == std::floor(seconds) ? "%.0f" : "%.1f") + " s";
}

// With no rows the column headings are dropped too, and the `empty` sentence stands in for the
// table.
void Table(std::string& html, const ReportTable& table, const std::string& empty) {
  if (table.rows.empty()) {
    html += "<p>" + Escape(empty) + "</p>\n";
    return;
  }
  html += "<table>\n<thead><tr>";
  for (const std::string& column : table.columns) html += "<th>" + Escape(column) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const auto& row : table.rows) {
    html += "<tr>";
    for (const std::string& cell : row) html += "<td>" + Escape(cell) + "</td>";
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>\n";
}

void Timeline(std::string& html, const SessionReportData& data) {
  // Works on a copy, so that lanes found only in the steps can be appended in order of first
  // appearance; without them those steps would have no mark.
  std::vector<std::string> lanes = data.lanes;
  for (const SessionStep& step : data.steps)
    if (std::find(lanes.begin(), lanes.end(), step.lane) == lanes.end()) lanes.push_back(step.lane);
  double duration = data.duration;
  // A step later than the stated duration stretches the axis, which keeps its mark inside the
  // chart.
  for (const SessionStep& step : data.steps) duration = std::max(duration, step.time);
  // Keeps the division in x() defined when there are no steps or all of them are at time zero.
  if (duration <= 0) duration = 1;

  constexpr double kLeft = 130, kWidth = 900, kLane = 26, kTop = 10, kAxis = 30;
  const double height = kTop + kLane * static_cast<double>(lanes.size()) + kAxis;
  // Maps game time to a horizontal position: 300 seconds of 600 lands at 130 + 0.5 * 900 = 580.0.
  auto x = [&](double t) { return Number(kLeft + t / duration * kWidth); };
  html += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"Timeline of the session\" width=\"" +
          Number(kLeft + kWidth + 20, "%.0f") + "\" height=\"" + Number(height, "%.0f") + "\" viewBox=\"0 0 " +
          Number(kLeft + kWidth + 20, "%.0f") + " " + Number(height, "%.0f") + "\">\n";
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    const double y = kTop + kLane * static_cast<double>(i);
    html += "<g class=\"lane\" data-lane=\"" + Escape(lanes[i]) + "\">";
    html += "<rect x=\"" + Number(kLeft) + "\" y=\"" + Number(y) + "\" width=\"" + Number(kWidth) + "\" height=\"" +
            Number(kLane - 2) + "\" class=\"" + (i % 2 == 0 ? "even" : "odd") + "\"/>";
    html += "<text x=\"" + Number(kLeft - 8) + "\" y=\"" + Number(y + kLane / 2 + 4) + "\" text-anchor=\"end\">" +
            Escape(lanes[i]) + "</text>";
    for (const SessionStep& step : data.steps) {
      if (step.lane != lanes[i]) continue;
      const std::string tip = TimeLabel(step.time) + ": " + step.text + (step.rule.empty() ? "" : " (why: " + step.rule + ")");
      // The bar is 24 high in a 26 slot, so 26 / 2 - 1 = 12 puts the mark on the bar's middle. A
      // step with a rule gets the second class and is drawn hollow.
      html += "<circle cx=\"" + x(step.time) + "\" cy=\"" + Number(y + kLane / 2 - 1) + "\" r=\"4\" class=\"" +
              (step.rule.empty() ? "step" : "step nothing") + "\"><title>" + Escape(tip) + "</title></circle>";
    }
    html += "</g>\n";
  }
  // Tick labels sit 18 below this line, 22 below the last lane, which fits in the 30 that kAxis
  // adds to the height.
  const double axisY = kTop + kLane * static_cast<double>(lanes.size()) + 4;
  html += "<g class=\"axis\"><line x1=\"" + Number(kLeft) + "\" y1=\"" + Number(axisY) + "\" x2=\"" +
          Number(kLeft + kWidth) + "\" y2=\"" + Number(axisY) + "\"/>";
  const double tick = TickStep(duration);
  // The small allowance keeps the last tick when repeated addition ends a hair above the duration.
  for (double t = 0; t <= duration + 1e-9; t += tick) {
    html += "<line x1=\"" + x(t) + "\" y1=\"" + Number(axisY) + "\" x2=\"" + x(t) + "\" y2=\"" + Number(axisY + 5) +
            "\"/><text x=\"" + x(t) + "\" y=\"" + Number(axisY + 18) + "\" text-anchor=\"middle\">" +
            Escape(TimeLabel(t)) + "</text>";
  }
  html += "</g>\n</svg>\n";
}

// Goes into the page unescaped, so it must stay free of "<" and "&" for an XML parser to accept
// it. The .nothing rule has to follow .step: both match a mark with a rule, and at equal weight
// the later one wins.
constexpr std::string_view kStyle = R"(body { font: 14px/1.4 sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 2em; }
table { border-collapse: collapse; } th, td { border: 1px solid #ccc; padding: 2px 8px; text-align: left; vertical-align: top; }
th { background: #f0f0f0; } td.t { text-align: right; white-space: nowrap; }
svg text { font: 12px sans-serif; fill: #333; } svg .even { fill: #f6f6f6; } svg .odd { fill: #ececec; }
svg .step { fill: #2a6fd6; } svg .nothing { fill: #fff; stroke: #d23; stroke-width: 2; }
svg .axis line { stroke: #666; } .why { color: #a11; } figure { display: inline-block; margin: 0 2em 1em 0; }
figure img { border: 1px solid #ccc; max-width: 512px; image-rendering: pixelated; }
)";

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for each started group of three bytes, padding included: 5 bytes need 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 3 because size() - 3 would wrap round for inputs shorter than three bytes.
  for (; i + 3 <= bytes.size(); i += 3) {
    // Packs three bytes into 24 bits, read back as four 6-bit digits: "Man" is 0x4D616E, giving
    // 19, 22, 5, 46 and so "TWFu". The casts stop negative chars from setting higher bits, which
    // would index past the digits.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes are left over, and the missing low bits count as zero: "M" becomes "TQ==" and
  // "Ma" becomes "TWE=".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string RenderSessionReport(const SessionReportData& data) {
  std::string html;
  html += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n";
  html += "<title>" + Escape(data.title) + "</title>\n<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  html += "<h1>" + Escape(data.title) + "</h1>\n";

  html += "<section id=\"summary\">\n<h2>Summary</h2>\n<table>\n<tbody>\n";
  for (const auto& [name, value] : data.summary)
    html += "<tr><th>" + Escape(name) + "</th><td>" + Escape(value) + "</td></tr>\n";
  html += "</tbody>\n</table>\n</section>\n";

  html += "<section id=\"timeline\">\n<h2>Timeline</h2>\n";
  Timeline(html, data);
  html += "<table class=\"steps\">\n<thead><tr><th>game time</th><th>subsystem</th><th>what happened</th></tr></thead>\n<tbody>\n";
  // Lists the steps in the order given, without sorting, so the caller's order is what the reader
  // sees.
  for (const SessionStep& step : data.steps) {
    html += "<tr><td class=\"t\">" + Escape(Number(step.time, "%.2f")) + " s</td><td>" + Escape(step.lane) + "</td><td>" +
            Escape(step.text);
    if (!step.rule.empty()) html += "<br/><span class=\"why\">why: " + Escape(step.rule) + "</span>";
    html += "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n</section>\n";

  html += "<section id=\"textures\">\n<h2>The fighter's textures</h2>\n";
  if (data.textures.empty()) html += "<p>No fighter textures were composed.</p>\n";
  for (const ReportImage& image : data.textures) {
    // The base64 text needs no escaping, since none of its characters is special inside a quoted
    // attribute.
    html += "<figure><img alt=\"" + Escape(image.title) + "\" src=\"data:image/png;base64," + Base64(image.png) +
            "\"/><figcaption>" + Escape(image.title) + "</figcaption></figure>\n";
  }
  html += "</section>\n";

  html += "<section id=\"cache\">\n<h2>Cache</h2>\n";
  Table(html, data.cache, "The cache holds no files.");
  html += "</section>\n";

  html += "<section id=\"preferences\">\n<h2>Preferences</h2>\n";
  Table(html, data.preferences, "No preferences are stored.");
  html += "</section>\n</body>\n</html>\n";
  return html;
}

bool WriteSessionReport(const std::filesystem::path& file, const SessionReportData& data, std::string& error) {
  // The page is complete in memory before any writing starts; the result and the error text are
  // the writer's own.
  return WriteWholeFile(file, RenderSessionReport(data), error);
}

}  // namespace app
