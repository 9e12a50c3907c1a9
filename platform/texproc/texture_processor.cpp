// Index:
//   [SECTION] Pixel helpers   premultiplying, un-premultiplying, image facts
//   [SECTION] Placement       splitting a layer's transform into pixman-sized pieces
//   [SECTION] Passes          resize, layer and the pass driver
//   [SECTION] Targets         creating and replacing render targets, caches
#include "platform/texproc/texture_processor.h"

#include <pixman.h>


#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/engine/debug.h"

namespace texproc {

// Pixels are bytes r, g, b, a; on a little-endian machine pixman reads that as a8b8g8r8.
static_assert(std::endian::native == std::endian::little, "pixel layout assumes a little-endian machine");
constexpr pixman_format_code_t kPixmanFormat = PIXMAN_a8b8g8r8;

// Keeps cached premultiplied copies up to this many bytes (least recently used go first).
constexpr std::size_t kCacheBudgetBytes = 64u << 20;

// pixman works in 16.16 fixed point (±32768 texels). A layer is cut into pieces whose
// coordinates stay well inside that; a transform that stretches more than this many texels
// over one target pixel is rejected rather than cut into single pixels.
constexpr double kMaxTexelsPerPixel = 8192;
constexpr double kMaxPieceSpan = 8192;

struct TextureProcessor::CachedImage {
  int width = 0;
  int height = 0;
  bool opaque = false;             // every alpha is 255
  bool transparent = false;        // every alpha is 0
  bool transparentBorder = false;  // the outermost rows and columns are all alpha 0
  // Premultiplied pixels; empty for an opaque image, whose own pixels are already
  // premultiplied and are used in place.
  std::vector<std::uint32_t> premultiplied;
  std::uint64_t lastPass = 0;

  const std::uint32_t* Pixels(const engine::Texture& texture) const {
    return premultiplied.empty() ? reinterpret_cast<const std::uint32_t*>(texture.pixelData().data())
                                 : premultiplied.data();
  }
};

namespace {

// [SECTION] Pixel helpers

void Unpremultiply(std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t p = pixels[i];
    std::uint32_t a = p >> 24;
    if (a == 255) continue;
    if (a == 0) {
      pixels[i] = 0;
      continue;
    }
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    pixels[i] = channel(p & 0xFF) | (channel((p >> 8) & 0xFF) << 8) | (channel((p >> 16) & 0xFF) << 16) | (a << 24);
  }
}

bool BorderIsTransparent(const std::uint32_t* p, int w, int h) {
  auto clear = [](std::uint32_t v) { return (v >> 24) == 0; };
  for (int x = 0; x < w; ++x)
    if (!clear(p[x]) || !clear(p[static_cast<std::size_t>(h - 1) * w + x])) return false;
  for (int y = 0; y < h; ++y)
    if (!clear(p[static_cast<std::size_t>(y) * w]) || !clear(p[static_cast<std::size_t>(y) * w + w - 1])) return false;
  return true;
}

class PixmanImage {
 public:
  explicit PixmanImage(pixman_image_t* image) : image_(image) {}
  ~PixmanImage() {
    if (image_ != nullptr) pixman_image_unref(image_);
  }
  PixmanImage(PixmanImage&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
  pixman_image_t* get() const { return image_; }

 private:
  pixman_image_t* image_;
};

PixmanImage WrapBits(const std::uint32_t* pixels, int width, int height) {
  // pixman takes a non-const pointer for every image; it never writes to a source or mask.
  return PixmanImage(pixman_image_create_bits(kPixmanFormat, width, height, const_cast<std::uint32_t*>(pixels),
                                              width * 4));
}

pixman_fixed_t ToFixed(double v) { return static_cast<pixman_fixed_t>(std::lround(v * 65536.0)); }

// [SECTION] Placement
//
// Along one axis, target pixel X samples the layer at texel coordinate
// S(X) = slope · (X + 0.5) + origin. A piece is a run of target pixels drawn with one
// pixman transform; its local coordinate starts at 0, so the transform's translation is the
// coordinate at the piece's start and stays small.

enum class Zone { Below, Inside, Above };

struct Piece {
  int start = 0;
  int end = 0;
  double slope = 0;   // texels per target pixel
  double origin = 0;  // S at local coordinate 0 (half a pixel before the first centre)
  bool inside = true; // samples interior texels (false: only edge texels)
};

// Clamped wrapping: pixels whose samples lie more than a texel outside the layer see only
// its edge texels, so they form runs with a constant coordinate (slope 0, the edge texel's
// centre, where bilinear filtering returns that texel exactly). The run in between keeps
// the real transform; near its ends pixman's own edge padding does the clamping.
std::vector<Piece> PlanClamped(double slope, double offset, int texels, int pixels) {
  const double low = -0.5;
  const double high = texels + 0.5;
  auto zone = [&](int x) {
    double s = slope * (x + 0.5) + offset;
    return s <= low ? Zone::Below : s >= high ? Zone::Above : Zone::Inside;
  };
  std::vector<Piece> pieces;
  int x = 0;
  while (x < pixels) {
    Zone z = zone(x);
    // The zone only ever moves one way along the axis (the coordinate is monotonic in x, and
    // so is its rounding), so the end of a run is found by halving.
    int end = x + 1, last = pixels;
    while (end < last) {
      const int mid = end + (last - end) / 2;
      if (zone(mid) == z)
        end = mid + 1;
      else
        last = mid;
    }
    Piece piece{x, end, 0, 0, z == Zone::Inside};
    if (z == Zone::Inside) {
      piece.slope = slope;
      piece.origin = slope * x + offset;
    } else {
      piece.origin = z == Zone::Below ? 0.5 : texels - 0.5;
    }
    pieces.push_back(piece);
    x = end;
  }
  return pieces;
}

// Repeated or mirrored wrapping is periodic: each piece's start coordinate is reduced to
// one period, and pieces are short enough that their coordinates stay in range.
std::vector<Piece> PlanPeriodic(double slope, double offset, int texels, int pixels, bool mirror) {
  const double period = mirror ? 2.0 * texels : texels;
  int length = slope == 0 ? pixels : std::max(1, static_cast<int>(kMaxPieceSpan / std::abs(slope)));
  std::vector<Piece> pieces;
  for (int x = 0; x < pixels; x += length) {
    Piece piece{x, std::min(pixels, x + length), slope, 0, true};
    double origin = std::fmod(slope * x + offset, period);
    if (origin < 0) origin += period;
    if (mirror && origin > texels) {
      // Mirrored, coordinate s and 2·texels − s show the same texel: walk the other way.
      piece.slope = -slope;
      origin = period - origin;
    }
    piece.origin = origin;
    pieces.push_back(piece);
  }
  return pieces;
}

std::vector<Piece> PlanAxis(double slope, double offset, int texels, int pixels, WrapMode wrap) {
  switch (wrap) {
    case WrapMode::Clamp:
      return PlanClamped(slope, offset, texels, pixels);
    case WrapMode::Repeat:
      return PlanPeriodic(slope, offset, texels, pixels, false);
    case WrapMode::Mirror:
      return PlanPeriodic(slope, offset, texels, pixels, true);
  }
  return {};
}

pixman_repeat_t ToPixmanRepeat(WrapMode wrap) {
  switch (wrap) {
    case WrapMode::Clamp:
      return PIXMAN_REPEAT_PAD;
    case WrapMode::Repeat:
      return PIXMAN_REPEAT_NORMAL;
    case WrapMode::Mirror:
      return PIXMAN_REPEAT_REFLECT;
  }
  return PIXMAN_REPEAT_PAD;
}

void SetAffine(pixman_image_t* image, double sx, double ox, double sy, double oy) {
  pixman_transform_t t;
  std::memset(&t, 0, sizeof t);
  t.matrix[0][0] = ToFixed(sx);
  t.matrix[0][2] = ToFixed(ox);
  t.matrix[1][1] = ToFixed(sy);
  t.matrix[1][2] = ToFixed(oy);
  t.matrix[2][2] = pixman_fixed_1;
  pixman_image_set_transform(image, &t);
}

}  // namespace

// [SECTION] Passes

// A step as a pass used it: enough to tell whether the same step would now give the same
// output from the same input.
struct TextureProcessor::StepRecord {
  StepKind kind = StepKind::Layer;
  bool enabled = true;
  // Resize.
  ResizeMode mode = ResizeMode::ByPercent;
  AspectRatio aspectRatio = AspectRatio::Free;
  int width = 0;
  int height = 0;
  // Layer: the texture by content version (0: none); floats by their bits, so that a NaN
  // compares equal to itself.
  std::uint64_t texture = 0;
  std::uint32_t settings[5] = {};
  WrapMode wrapMode = WrapMode::Clamp;
  BlendMode blendMode = BlendMode::Watermark;
  // Where the layer could change pixels when it was drawn (not compared).
  detail::PixelRect landed;

  bool SameAs(const StepRecord& o) const {
    return kind == o.kind && enabled == o.enabled && mode == o.mode && aspectRatio == o.aspectRatio &&
           width == o.width && height == o.height && texture == o.texture &&
           std::equal(std::begin(settings), std::end(settings), std::begin(o.settings)) && wrapMode == o.wrapMode &&
           blendMode == o.blendMode;
  }
};

// What a target was left holding by the last pass into it.
struct TextureProcessor::Memo {
  const engine::RenderTexture* target = nullptr;  // identity only
  std::uint64_t targetVersion = 0;
  std::uint64_t sourceVersion = 0;
  ImageSize sourceSize;
  bool opaque = false;
  std::vector<StepRecord> steps;
};

namespace {

constexpr std::size_t kMemoLimit = 8;

detail::PixelRect Intersect(const detail::PixelRect& a, const detail::PixelRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

detail::PixelRect Bounds(const detail::PixelRect& a, const detail::PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::uint64_t Area(const detail::PixelRect& r) {
  return r.Empty() ? 0 : static_cast<std::uint64_t>(r.Width()) * static_cast<std::uint64_t>(r.Height());
}

}  // namespace

struct TextureProcessor::Pass {
  TextureProcessor& processor;

  // Scales `src` (premultiplied) to `dst`'s size, or only `area` of it.
  void Scale(const std::uint32_t* src, ImageSize from, std::uint32_t* dst, ImageSize to, detail::PixelRect area) {
    if (from == to) {
      if (src == dst) return;
      for (int y = area.y0; y < area.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * to.width + static_cast<std::size_t>(area.x0);
        std::memcpy(dst + row, src + row, static_cast<std::size_t>(area.Width()) * 4);
      }
      return;
    }
    if (!processor.scaler_) processor.scaler_ = std::make_unique<detail::BilinearScaler>();
    processor.scaler_->Scale(src, from, dst, to, area);
  }

  // How a layer lands on an image of `size`.
  struct Placement {
    bool draws = false;  // false: nothing to draw (no texture, no opacity, all transparent)
    std::uint32_t mask = 255;
    const CachedImage* layer = nullptr;
    std::vector<Piece> columns;
    std::vector<Piece> rows;
    bool onlyInside = false;
    // Where it can change pixels: nothing for a layer that draws nothing, the whole image for
    // one that is not bounded to its rectangle.
    detail::PixelRect landed;
  };

  // Works out how `step` lands; false, with `problem` set, for a placement it cannot draw.
  bool Place(const LayerStep& step, ImageSize size, Placement& placement, const char*& problem) {
    placement = {};
    if (step.texture == nullptr) return true;
    float opacity = std::isnan(step.opacity) ? 0.0f : std::clamp(step.opacity, 0.0f, 1.0f);
    placement.mask = static_cast<std::uint32_t>(std::lround(opacity * 255.0f));
    if (placement.mask == 0) return true;
    const CachedImage& layer = processor.Prepare(*step.texture);
    if (layer.transparent) return true;

    const double sx = static_cast<double>(step.tiling.x) * layer.width / size.width;
    const double sy = static_cast<double>(step.tiling.y) * layer.height / size.height;
    const double ox = static_cast<double>(step.offset.x) * layer.width;
    const double oy = static_cast<double>(step.offset.y) * layer.height;
    for (double v : {sx, sy, ox, oy})
      if (!std::isfinite(v)) {
        problem = "texture layer skipped: tiling or offset is not a finite number";
        return false;
      }
    if (std::abs(sx) > kMaxTexelsPerPixel || std::abs(sy) > kMaxTexelsPerPixel) {
      problem = "texture layer skipped: tiling is too large for the layer's size";
      return false;
    }
    placement.draws = true;
    placement.layer = &layer;
    placement.columns = PlanAxis(sx, ox, layer.width, size.width, step.wrapMode);
    placement.rows = PlanAxis(sy, oy, layer.height, size.height, step.wrapMode);
    // Outside its rectangle a clamped layer shows only its edge texels; when those are all
    // transparent there is nothing to draw there.
    placement.onlyInside = step.wrapMode == WrapMode::Clamp && layer.transparentBorder;
    if (placement.onlyInside) {
      for (const Piece& row : placement.rows)
        for (const Piece& column : placement.columns)
          if (row.inside && column.inside)
            placement.landed = Bounds(placement.landed, {column.start, row.start, column.end, row.end});
    } else {
      placement.landed = {0, 0, size.width, size.height};
    }
    return true;
  }

  // One layer of a composition: placed once, then drawn band by band.
  struct Drawing {
    Placement placement;
    bool drawn = false;  // lands inside the area
    // A clamped layer: the samplers of its pieces, [firstSampler, endSampler).
    std::size_t firstSampler = 0;
    std::size_t endSampler = 0;
    // A repeating or mirrored layer, drawn by pixman.
    std::optional<PixmanImage> source;
    std::optional<PixmanImage> solid;
  };

  // Composes `area` of `out` (`size`, premultiplied): first the base, `base` (`baseSize`)
  // resized to `size` or copied, or with no base what `out` already holds; then every layer in
  // order; un-premultiplied at the end when asked. Sets `landed[i]` to where layer i can change
  // pixels. A layer whose placement cannot be drawn is skipped with a warning.
  //
  // The area is drawn in bands of rows, each band through the base and every layer while it is
  // in the cache, so each pixel goes through memory once instead of once per step; every
  // sampler keeps its place between bands, so the pixels are those of drawing step by step.
  void Compose(const std::uint32_t* base, ImageSize baseSize, std::span<const LayerStep* const> layers,
               std::span<detail::PixelRect> landed, std::uint32_t* out, ImageSize size, detail::PixelRect area,
               bool unpremultiply) {
    auto& samplers = processor.samplers_;
    std::size_t used = 0;
    auto start = [&](const std::uint32_t* src, ImageSize from, detail::SampleAxis x, detail::SampleAxis y,
                     detail::PixelRect part) {
      if (used == samplers.size()) samplers.emplace_back();
      samplers[used++].Start(src, from, x, y, part, detail::Vectors::kWidest);
    };
    const bool resize = base != nullptr && baseSize != size;
    if (resize)
      start(base, baseSize, detail::BilinearScaler::ScaleAxis(baseSize.width, size.width, area.x0),
            detail::BilinearScaler::ScaleAxis(baseSize.height, size.height, area.y0), area);

    std::vector<Drawing> drawings(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const LayerStep& step = *layers[i];
      Drawing& drawing = drawings[i];
      const char* problem = nullptr;
      if (!Place(step, size, drawing.placement, problem)) {
        engine::Debug::LogWarning(problem);
        landed[i] = {};
        continue;
      }
      const Placement& placement = drawing.placement;
      landed[i] = placement.landed;
      if (!placement.draws || Intersect(placement.landed, area).Empty()) continue;
      drawing.drawn = true;
      const CachedImage& layer = *placement.layer;
      const std::uint32_t* pixels = layer.Pixels(*step.texture);
      if (step.wrapMode == WrapMode::Clamp) {
        // Clamping is pixman's edge padding, which our own sampler does exactly.
        drawing.firstSampler = used;
        for (const Piece& row : placement.rows) {
          for (const Piece& column : placement.columns) {
            if (placement.onlyInside && !(row.inside && column.inside)) continue;
            const detail::PixelRect part = Intersect({column.start, row.start, column.end, row.end}, area);
            if (part.Empty()) continue;
            start(pixels, {layer.width, layer.height},
                  detail::BilinearScaler::PieceAxis(column.slope, column.origin, part.x0 - column.start),
                  detail::BilinearScaler::PieceAxis(row.slope, row.origin, part.y0 - row.start), part);
          }
        }
        drawing.endSampler = used;
        continue;
      }
      drawing.source.emplace(WrapBits(pixels, layer.width, layer.height));
      pixman_image_set_filter(drawing.source->get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
      pixman_image_set_repeat(drawing.source->get(), ToPixmanRepeat(step.wrapMode));
      if (placement.mask < 255) {
        pixman_color_t color{0, 0, 0, static_cast<std::uint16_t>(placement.mask * 257)};
        drawing.solid.emplace(pixman_image_create_solid_fill(&color));
      }
    }
    std::optional<PixmanImage> target;

    const int bandRows = std::max(1, processor.bandRows_);
    for (int y0 = area.y0; y0 < area.y1; y0 += bandRows) {
      const int y1 = std::min(area.y1, y0 + bandRows);
      if (resize) {
        samplers[0].Draw(-1, out, size.width, y0, y1);
      } else if (base != nullptr && base != out) {
        for (int y = y0; y < y1; ++y) {
          const std::size_t row = static_cast<std::size_t>(y) * size.width + static_cast<std::size_t>(area.x0);
          std::memcpy(out + row, base + row, static_cast<std::size_t>(area.Width()) * 4);
        }
      }
      const detail::PixelRect band{area.x0, y0, area.x1, y1};
      for (Drawing& drawing : drawings) {
        if (!drawing.drawn) continue;
        const Placement& placement = drawing.placement;
        if (!drawing.source) {
          for (std::size_t k = drawing.firstSampler; k < drawing.endSampler; ++k)
            samplers[k].Draw(static_cast<int>(placement.mask), out, size.width, y0, y1);
          continue;
        }
        if (!target) target.emplace(WrapBits(out, size.width, size.height));
        pixman_image_t* maskImage = drawing.solid ? drawing.solid->get() : nullptr;
        for (const Piece& row : placement.rows) {
          for (const Piece& column : placement.columns) {
            const detail::PixelRect part = Intersect({column.start, row.start, column.end, row.end}, band);
            if (part.Empty()) continue;
            // The transform maps the piece's own coordinates; a part of it starts that far in.
            SetAffine(drawing.source->get(), column.slope, column.origin, row.slope, row.origin);
            pixman_image_composite32(PIXMAN_OP_OVER, drawing.source->get(), maskImage, target->get(),
                                     part.x0 - column.start, part.y0 - row.start, 0, 0, part.x0, part.y0, part.Width(),
                                     part.Height());
          }
        }
      }
      if (unpremultiply)
        for (int y = y0; y < y1; ++y)
          Unpremultiply(out + static_cast<std::size_t>(y) * size.width + area.x0, static_cast<std::size_t>(area.Width()));
    }
  }
};

std::optional<ImageSize> TextureProcessor::OutputSize(ImageSize source, std::span<const Step* const> steps) {
  ImageSize size = source;
  for (const Step* step : steps) {
    if (step == nullptr || !step->enabled || step->kind() != StepKind::Resize) continue;
    size = static_cast<const ResizeStep*>(step)->TargetSize(size);
    if (!engine::Texture::IsValidSize(size.width, size.height)) return std::nullopt;
  }
  return size;
}

bool TextureProcessor::Describe(const engine::Texture& source, std::span<const Step* const> steps,
                                const engine::RenderTexture& target, std::vector<StepRecord>& records) const {
  records.clear();
  if (static_cast<const engine::Texture*>(&target) == &source) return false;
  int resizes = 0;
  bool layerSeen = false;
  for (const Step* step : steps) {
    if (step == nullptr) continue;
    StepRecord record;
    record.kind = step->kind();
    record.enabled = step->enabled;
    if (record.kind == StepKind::Resize) {
      const auto& resize = *static_cast<const ResizeStep*>(step);
      record.mode = resize.mode;
      record.aspectRatio = resize.aspectRatio;
      record.width = resize.width;
      record.height = resize.height;
      // The base of a partial redraw is the source resized once: a second resize, or a
      // layer under the resize, has no such base.
      if (record.enabled && (++resizes > 1 || layerSeen)) return false;
    } else {
      const auto& layer = *static_cast<const LayerStep*>(step);
      if (layer.texture == &target) return false;
      record.texture = layer.texture != nullptr ? layer.texture->contentVersion() : 0;
      const float values[5] = {layer.tiling.x, layer.tiling.y, layer.offset.x, layer.offset.y, layer.opacity};
      for (int i = 0; i < 5; ++i) std::memcpy(&record.settings[i], &values[i], 4);
      record.wrapMode = layer.wrapMode;
      record.blendMode = layer.blendMode;
      layerSeen = layerSeen || record.enabled;
    }
    records.push_back(record);
  }
  return true;
}

bool TextureProcessor::Recompose(const engine::Texture& source, std::span<const Step* const> steps,
                                 engine::RenderTexture& target, const std::vector<StepRecord>& records, Memo& memo) {
  if (memo.targetVersion != target.contentVersion() || memo.sourceVersion != source.contentVersion() ||
      memo.sourceSize != ImageSize{source.width(), source.height()} || memo.steps.size() != records.size())
    return false;
  const ImageSize size{target.width(), target.height()};
  // The rectangles to draw again: where each changed layer landed before and lands now.
  std::vector<detail::PixelRect> dirty;
  auto add = [&](detail::PixelRect rect) {
    if (rect.Empty()) return;
    // Overlapping rectangles are drawn as one.
    for (std::size_t i = 0; i < dirty.size();) {
      if (!Intersect(dirty[i], rect).Empty()) {
        rect = Bounds(rect, dirty[i]);
        dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(i));
        i = 0;
      } else {
        ++i;
      }
    }
    dirty.push_back(rect);
  };
  std::size_t position = 0;
  for (const Step* step : steps) {
    if (step == nullptr) continue;
    const StepRecord& before = memo.steps[position];
    const StepRecord& now = records[position++];
    if (before.SameAs(now)) continue;
    if (now.kind != before.kind || now.kind == StepKind::Resize) return false;
    const auto& layer = *static_cast<const LayerStep*>(step);
    add(before.landed);
    if (!now.enabled || layer.texture == nullptr) continue;
    // Where the changed layer lands now, without drawing it; a placement that cannot be
    // drawn is left to the full pass to report.
    Pass probe{*this};
    Pass::Placement placement;
    const char* problem = nullptr;
    if (!probe.Place(layer, size, placement, problem)) return false;
    add(placement.landed);
  }
  std::uint64_t area = 0;
  for (const detail::PixelRect& rect : dirty) area += Area(rect);
  // Past half the image, a full pass costs no more.
  if (area * 2 > Area({0, 0, size.width, size.height})) return false;

  ++passCounter_;
  Pass pass{*this};
  const CachedImage& sourceInfo = Prepare(source);
  const std::uint32_t* base = sourceInfo.Pixels(source);
  const ImageSize sourceSize{source.width(), source.height()};
  auto* out = dirty.empty() ? nullptr : reinterpret_cast<std::uint32_t*>(target.BeginWrite().data());
  std::vector<StepRecord> next = records;
  std::vector<const LayerStep*> layers;
  std::vector<std::size_t> layerRecords;
  std::size_t index = 0;
  for (const Step* step : steps) {
    if (step == nullptr) continue;
    const std::size_t at = index++;
    if (!step->enabled || step->kind() != StepKind::Layer) continue;
    layers.push_back(static_cast<const LayerStep*>(step));
    layerRecords.push_back(at);
  }
  std::vector<detail::PixelRect> landed(layers.size());
  for (const detail::PixelRect& rect : dirty) {
    pass.Compose(base, sourceSize, layers, landed, out, size, rect, !memo.opaque);
    for (std::size_t i = 0; i < layers.size(); ++i) next[layerRecords[i]].landed = landed[i];
  }
  // Layers that were not drawn keep where they landed.
  for (std::size_t i = 0; i < next.size(); ++i)
    if (dirty.empty() || next[i].kind != StepKind::Layer || !next[i].enabled) next[i].landed = memo.steps[i].landed;
  memo.steps = std::move(next);
  memo.targetVersion = target.contentVersion();
  return true;
}

void TextureProcessor::Remember(const engine::Texture& source, const engine::RenderTexture& target,
                                std::vector<StepRecord> records, bool opaque) {
  auto it = std::find_if(memos_.begin(), memos_.end(), [&](const Memo& m) { return m.target == &target; });
  if (it != memos_.end()) memos_.erase(it);
  if (memos_.size() >= kMemoLimit) memos_.erase(memos_.begin());
  memos_.push_back(Memo{&target, target.contentVersion(), source.contentVersion(), {source.width(), source.height()},
                        opaque, std::move(records)});
}

bool TextureProcessor::Render(const engine::Texture& source, std::span<const Step* const> steps,
                              engine::RenderTexture& target) {
  std::optional<ImageSize> outSize = OutputSize({source.width(), source.height()}, steps);
  if (!outSize) {
    engine::Debug::LogWarning("texture processing failed: a resize step gives an invalid size");
    return false;
  }
  if (outSize->width != target.width() || outSize->height != target.height()) {
    engine::Debug::LogWarning("texture processing failed: the target does not have the result's size");
    return false;
  }
  std::vector<StepRecord> records;
  const bool rememberable = Describe(source, steps, target, records);
  if (rememberable) {
    auto memo = std::find_if(memos_.begin(), memos_.end(), [&](const Memo& m) { return m.target == &target; });
    if (memo != memos_.end() && Recompose(source, steps, target, records, *memo)) {
      std::rotate(memo, memo + 1, memos_.end());  // most recently used last
      return true;
    }
  }

  ++passCounter_;
  Pass pass{*this};
  if (scratch_.size() < 3) scratch_.resize(3);

  const CachedImage& sourceInfo = Prepare(source);
  const bool opaque = sourceInfo.opaque;
  ImageSize curSize{source.width(), source.height()};
  const std::uint32_t* cur = sourceInfo.Pixels(source);
  int curScratch = -1;  // which scratch buffer holds the current image, if any
  auto takeScratch = [&](int index, ImageSize size) {
    auto& buffer = scratch_[static_cast<std::size_t>(index)];
    buffer.resize(static_cast<std::size_t>(size.width) * size.height);
    return buffer.data();
  };
  if (&source == &target) {
    // Drawing into the source itself: work from a snapshot.
    std::uint32_t* copy = takeScratch(2, curSize);
    std::memcpy(copy, cur, static_cast<std::size_t>(curSize.width) * curSize.height * 4);
    cur = copy;
    curScratch = 2;
  }

  int lastResize = -1;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i] != nullptr && steps[i]->enabled && steps[i]->kind() == StepKind::Resize) lastResize = static_cast<int>(i);

  // Steps before the last resize work in the scratch buffers; from the last resize on, the
  // image is composed straight into the target: the base resized (or copied), then every
  // later layer.
  std::size_t recordIndex = 0;
  std::vector<const LayerStep*> finalLayers;
  std::vector<StepRecord*> finalRecords;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step* step = steps[i];
    if (step == nullptr) continue;
    StepRecord* record = rememberable ? &records[recordIndex++] : nullptr;
    if (!step->enabled || static_cast<int>(i) == lastResize) continue;
    if (static_cast<int>(i) > lastResize) {
      finalLayers.push_back(static_cast<const LayerStep*>(step));
      finalRecords.push_back(record);
      continue;
    }
    if (step->kind() == StepKind::Resize) {
      ImageSize next = static_cast<const ResizeStep*>(step)->TargetSize(curSize);
      // Earlier resizes alternate between two scratch buffers.
      const int index = curScratch == 0 ? 1 : 0;
      std::uint32_t* dst = takeScratch(index, next);
      pass.Scale(cur, curSize, dst, next, detail::PixelRect{0, 0, next.width, next.height});
      cur = dst;
      curSize = next;
      curScratch = index;
      continue;
    }
    if (curScratch < 0) {
      std::uint32_t* dst = takeScratch(0, curSize);
      std::memcpy(dst, cur, static_cast<std::size_t>(curSize.width) * curSize.height * 4);
      cur = dst;
      curScratch = 0;
    }
    const auto* layer = static_cast<const LayerStep*>(step);
    detail::PixelRect landed;
    pass.Compose(nullptr, curSize, std::span<const LayerStep* const>(&layer, 1), std::span<detail::PixelRect>(&landed, 1), scratch_[static_cast<std::size_t>(curScratch)].data(), curSize,
                 detail::PixelRect{0, 0, curSize.width, curSize.height}, false);
    if (record != nullptr) record->landed = landed;
  }

  const ImageSize size{target.width(), target.height()};
  auto* out = reinterpret_cast<std::uint32_t*>(target.BeginWrite().data());
  std::vector<detail::PixelRect> landed(finalLayers.size());
  pass.Compose(cur, curSize, finalLayers, landed, out, size, detail::PixelRect{0, 0, size.width, size.height}, !opaque);
  for (std::size_t i = 0; i < finalLayers.size(); ++i)
    if (finalRecords[i] != nullptr) finalRecords[i]->landed = landed[i];
  if (rememberable) Remember(source, target, std::move(records), opaque);
  return true;
}

// [SECTION] Targets

TextureProcessor::TextureProcessor() = default;
TextureProcessor::~TextureProcessor() = default;

TextureProcessor& TextureProcessor::Shared() {
  static TextureProcessor shared;
  return shared;
}

bool TextureProcessor::Process(const engine::Texture& source, std::span<const Step* const> steps,
                               std::shared_ptr<engine::RenderTexture>& target) {
  std::optional<ImageSize> size = OutputSize({source.width(), source.height()}, steps);
  if (!size) {
    engine::Debug::LogWarning("texture processing failed: a resize step gives an invalid size");
    return false;
  }
  if (target != nullptr && target->width() == size->width && target->height() == size->height)
    return Render(source, steps, *target);

  // The replaced target stays alive for whoever else holds it (a material showing it).
  auto fresh = std::make_shared<engine::RenderTexture>(size->width, size->height);
  fresh->Create();
  if (!Render(source, steps, *fresh)) return false;
  target = std::move(fresh);
  return true;
}

const TextureProcessor::CachedImage& TextureProcessor::Prepare(const engine::Texture& texture) {
  auto found = cache_.find(texture.contentVersion());
  if (found != cache_.end()) {
    found->second->lastPass = passCounter_;
    return *found->second;
  }
  auto image = std::make_unique<CachedImage>();
  image->width = texture.width();
  image->height = texture.height();
  image->lastPass = passCounter_;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(texture.pixelData().data());
  const std::size_t count = texture.pixelData().size();
  std::uint32_t alphaAnd = 0xFF000000u, alphaOr = 0;
  for (std::size_t i = 0; i < count; ++i) {
    alphaAnd &= pixels[i];
    alphaOr |= pixels[i];
  }
  image->opaque = (alphaAnd & 0xFF000000u) == 0xFF000000u;
  image->transparent = (alphaOr & 0xFF000000u) == 0;
  if (!image->opaque) {
    image->premultiplied.resize(count);
    detail::Premultiply(pixels, image->premultiplied.data(), count);
  }
  image->transparentBorder = BorderIsTransparent(pixels, image->width, image->height);
  auto [it, inserted] = cache_.emplace(texture.contentVersion(), std::move(image));
  EvictOverBudget();
  return *it->second;
}

void TextureProcessor::EvictOverBudget() {
  while (true) {
    std::size_t bytes = 0;
    auto oldest = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      bytes += it->second->premultiplied.size() * 4;
      // Never evict what the running pass uses.
      if (it->second->lastPass != passCounter_ &&
          (oldest == cache_.end() || it->second->lastPass < oldest->second->lastPass))
        oldest = it;
    }
    if (bytes <= kCacheBudgetBytes || oldest == cache_.end()) return;
    cache_.erase(oldest);
  }
}

void TextureProcessor::ReleaseResources(std::span<const Step* const> steps) {
  if (steps.empty()) {
    cache_.clear();
    scratch_.clear();
    scratch_.shrink_to_fit();
    scaler_.reset();
    samplers_.clear();
    samplers_.shrink_to_fit();
    memos_.clear();
    memos_.shrink_to_fit();
    return;
  }
  for (const Step* step : steps) {
    if (step == nullptr || step->kind() != StepKind::Layer) continue;
    const auto* layer = static_cast<const LayerStep*>(step);
    if (layer->texture != nullptr) cache_.erase(layer->texture->contentVersion());
  }
}

std::size_t TextureProcessor::CachedBytes() const {
  std::size_t bytes = 0;
  for (const auto& [version, image] : cache_) bytes += image->premultiplied.size() * 4;
  for (const auto& buffer : scratch_) bytes += buffer.capacity() * 4;
  if (scaler_) bytes += scaler_->ScratchBytes();
  for (const auto& sampler : samplers_) bytes += sampler.ScratchBytes();
  return bytes;
}

}  // namespace texproc
