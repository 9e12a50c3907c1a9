/*
 * Turns the source into a premultiplied float image, applies the enabled steps to it one after
 * another, and goes back to straight 8-bit colour once at the end, so nothing is rounded to 8 bits
 * between steps. A resize builds a new image from the old one, while a layer is blended into the
 * current one in place. Both take their pixels from the same bilinear sampler, which works in
 * texel units and leaves edge handling to the wrap mode.
 */
#include "platform/texproc/reference_processor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/texproc/layer_step.h"

namespace texproc {
namespace {

// Premultiplied RGBA in [0, 1], bottom row first.
struct FloatImage {
  int width = 0;
  int height = 0;
  std::vector<std::array<float, 4>> texels;

  // No bounds check: the indices must already be wrapped into the image.
  const std::array<float, 4>& at(int x, int y) const { return texels[static_cast<std::size_t>(y) * width + x]; }
};

FloatImage FromTexture(const engine::Texture& texture) {
  FloatImage image{texture.width(), texture.height(), {}};
  image.texels.reserve(texture.pixelData().size());
  for (engine::Color32 c : texture.pixelData()) {
    float a = c.a / 255.0f;
    image.texels.push_back({c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a, a});
  }
  return image;
}

// Maps a texel index of either sign into [0, n); n must be positive.
int WrapIndex(int i, int n, WrapMode mode) {
  switch (mode) {
    case WrapMode::Clamp:
      return std::clamp(i, 0, n - 1);
    case WrapMode::Repeat: {
      int m = i % n;
      // C++ % keeps the sign of the dividend: i = -1, n = 4 gives m = -1, which becomes 3.
      return m < 0 ? m + n : m;
    }
    case WrapMode::Mirror: {
      int period = 2 * n;
      int m = i % period;
      if (m < 0) m += period;
      // The edge texel shows twice at each reflection: with n = 4, i = 4 gives 3, and i = -1
      // becomes m = 7 and gives 0.
      return m < n ? m : period - 1 - m;
    }
  }
  return std::clamp(i, 0, n - 1);
}

// Bilinear sample at texel-space coordinates (s, t): texel (i, j) has its centre at
// (i + 0.5, j + 0.5).
std::array<float, 4> Sample(const FloatImage& image, double s, double t, WrapMode wrap) {
  // Moves texel centres onto whole numbers: s = 2.25 gives x = 1.75, a blend of texels 1 and 2
  // with weight 0.75 on texel 2.
  double x = s - 0.5;
  double y = t - 0.5;
  double fx0 = std::floor(x);
  double fy0 = std::floor(y);
  float fx = static_cast<float>(x - fx0);
  float fy = static_cast<float>(y - fy0);
  // Coordinates far outside the image only ever select edge or wrapped texels; keep the
  // integer conversion in range.
  auto index = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
  int x0 = index(fx0), y0 = index(fy0);
  int xa = WrapIndex(x0, image.width, wrap), xb = WrapIndex(x0 + 1, image.width, wrap);
  int ya = WrapIndex(y0, image.height, wrap), yb = WrapIndex(y0 + 1, image.height, wrap);
  const auto& p00 = image.at(xa, ya);
  const auto& p10 = image.at(xb, ya);
  const auto& p01 = image.at(xa, yb);
  const auto& p11 = image.at(xb, yb);
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    float bottom = p00[c] + (p10[c] - p00[c]) * fx;
    float top = p01[c] + (p11[c] - p01[c]) * fx;
    out[c] = bottom + (top - bottom) * fy;
  }
  return out;
}

FloatImage Resize(const FloatImage& image, ImageSize size) {
  FloatImage out{size.width, size.height, {}};
  out.texels.resize(static_cast<std::size_t>(size.width) * size.height);
  // Source texels per target pixel. Shrinking still blends just two texels per axis: from 8 to 2
  // the step is 4, so pixel 0 samples at 2.0 and averages texels 1 and 2.
  double sx = static_cast<double>(image.width) / size.width;
  double sy = static_cast<double>(image.height) / size.height;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      out.texels[static_cast<std::size_t>(y) * size.width + x] =
          Sample(image, (x + 0.5) * sx, (y + 0.5) * sy, WrapMode::Clamp);
  return out;
}

void DrawLayer(FloatImage& image, const LayerStep& step) {
  if (step.texture == nullptr) return;
  float opacity = std::clamp(step.opacity, 0.0f, 1.0f);
  // Written as a negation so that a NaN opacity, which clamp lets through, also draws nothing.
  if (!(opacity > 0)) return;
  FloatImage layer = FromTexture(*step.texture);
  for (int y = 0; y < image.height; ++y) {
    double v = (y + 0.5) / image.height;
    double t = (v * step.tiling.y + step.offset.y) * layer.height;
    for (int x = 0; x < image.width; ++x) {
      double u = (x + 0.5) / image.width;
      double s = (u * step.tiling.x + step.offset.x) * layer.width;
      std::array<float, 4> src = Sample(layer, s, t, step.wrapMode);
      auto& dst = image.texels[static_cast<std::size_t>(y) * image.width + x];
      // The layer is premultiplied, so opacity scales its colour and alpha alike: alpha 0.5 at
      // opacity 0.5 keeps 0.75 of the image.
      float keep = 1.0f - src[3] * opacity;
      for (int c = 0; c < 4; ++c) dst[c] = src[c] * opacity + dst[c] * keep;
    }
  }
}

std::uint8_t Quantize(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::optional<ProcessedImage> ReferenceProcessor::Process(const engine::Texture& source,
                                                          std::span<const Step* const> steps) {
  FloatImage image = FromTexture(source);
  for (const Step* step : steps) {
    if (step == nullptr || !step->enabled) continue;
    if (step->kind() == StepKind::Resize) {
      ImageSize size = static_cast<const ResizeStep*>(step)->TargetSize({image.width, image.height});
      // Must come before Resize, which divides by the size and allocates from it.
      if (!engine::Texture::IsValidSize(size.width, size.height)) return std::nullopt;
      image = Resize(image, size);
    } else {
      DrawLayer(image, *static_cast<const LayerStep*>(step));
    }
  }
  ProcessedImage out{{image.width, image.height}, {}};
  out.pixels.reserve(image.texels.size());
  for (const auto& p : image.texels) {
    float a = p[3];
    // Avoids dividing by zero; a fully transparent pixel comes out as all zeros, whatever colour
    // the source had there.
    if (a <= 0) {
      out.pixels.push_back({0, 0, 0, 0});
      continue;
    }
    out.pixels.push_back({Quantize(p[0] / a), Quantize(p[1] / a), Quantize(p[2] / a), Quantize(a)});
  }
  return out;
}

}  // namespace texproc
