#include "platform/engine/graphics/image_conversion.h"

#include <png.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

#include <cstring>
#include <optional>

#include "platform/engine/debug.h"

namespace engine {
namespace {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<Color32> pixels;  // bottom row first
};

std::string SizeError(std::int64_t w, std::int64_t h) {
  return "image size " + std::to_string(w) + "x" + std::to_string(h) + " is outside the supported range (at most " +
         std::to_string(Texture::kMaxSize) + " per side and " + std::to_string(Texture::kMaxPixelCount) +
         " pixels)";
}

// [SECTION] PNG

bool IsPng(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

bool DecodePng(std::span<const std::uint8_t> data, DecodedImage& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    error = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  if (!Texture::IsValidSize(image.width, image.height)) {
    error = "PNG: " + SizeError(image.width, image.height);
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  std::vector<Color32> pixels(static_cast<std::size_t>(w) * h);
  // A negative stride asks for the bottom row first, which is the texture's own order.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), -w * 4, nullptr)) {
    error = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  out = DecodedImage{w, h, std::move(pixels)};
  return true;
}

// [SECTION] JPEG
//
// libjpeg reports fatal errors through error_exit, which must not return; it jumps back to
// the setjmp in DecodeJpeg. Nothing with a destructor lives in the frames it skips (they
// are libjpeg's own C frames), and DecodeJpeg touches its C++ state only through pointers
// set up before setjmp.

constexpr int kMaxJpegScans = 1000;
constexpr long kMaxJpegWorkingMemory = 1024L * 1024 * 1024;

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool hasWarningText;
  char warning[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  // level -1 is a warning about corrupt or truncated data; keep the first one. Trace
  // messages (level >= 0) are dropped.
  if (level >= 0) return;
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (!manager->hasWarningText) {
    (*cinfo->err->format_message)(cinfo, manager->warning);
    manager->hasWarningText = true;
  }
  cinfo->err->num_warnings++;
}

void JpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > kMaxJpegScans) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::snprintf(manager->message, sizeof manager->message, "more than %d progressive scans", kMaxJpegScans);
    std::longjmp(manager->jump, 1);
  }
}

bool IsJpeg(std::span<const std::uint8_t> data) {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Fills `out` or writes the reason into `errorText`; returns whether it succeeded.
bool DecodeJpeg(std::span<const std::uint8_t> data, DecodedImage* out, std::string* errorText) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager errors;
  jpeg_progress_mgr progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&errors, 0, sizeof errors);
  std::memset(&progress, 0, sizeof progress);

  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  errors.base.emit_message = JpegEmitMessage;
  progress.progress_monitor = JpegProgress;

  if (setjmp(errors.jump) != 0) {
    *errorText = std::string("JPEG: ") + errors.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!Texture::IsValidSize(cinfo.image_width, cinfo.image_height)) {
    *errorText = "JPEG: " + SizeError(cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);

  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  out->pixels.assign(static_cast<std::size_t>(w) * h, Color32{});
  out->width = w;
  out->height = h;
  while (cinfo.output_scanline < cinfo.output_height) {
    // The file's first row is the image's top row: it goes to the last texture row.
    auto* row = reinterpret_cast<JSAMPROW>(out->pixels.data() +
                                           static_cast<std::size_t>(h - 1 - static_cast<int>(cinfo.output_scanline)) * w);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);

  // libjpeg recovers from corrupt or missing data by filling in grey and only warns; an
  // image with a hole in it is not a successful decode.
  bool damaged = errors.base.num_warnings > 0;
  if (damaged) *errorText = std::string("JPEG: ") + errors.warning;
  jpeg_destroy_decompress(&cinfo);
  return !damaged;
}

bool Decode(std::span<const std::uint8_t> data, DecodedImage& out, std::string& error) {
  if (data.empty()) {
    error = "no image data";
    return false;
  }
  if (IsPng(data)) return DecodePng(data, out, error);
  if (IsJpeg(data)) return DecodeJpeg(data, &out, &error);
  error = "the data is neither a PNG nor a JPEG image";
  return false;
}

}  // namespace

bool ImageConversion::LoadImage(Texture2D& texture, std::span<const std::uint8_t> data, std::string& error) {
  DecodedImage image;
  if (!Decode(data, image, error)) return false;
  texture.Assign(image.width, image.height, std::move(image.pixels));
  return true;
}

bool ImageConversion::LoadImage(Texture2D& texture, std::span<const std::uint8_t> data) {
  std::string error;
  if (LoadImage(texture, data, error)) return true;
  Debug::LogWarning("LoadImage: " + error);
  return false;
}

std::vector<std::uint8_t> ImageConversion::EncodeToPNG(const Texture& texture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.width());
  image.height = static_cast<png_uint_32>(texture.height());
  image.format = PNG_FORMAT_RGBA;
  const void* pixels = texture.pixelData().data();
  const png_int_32 stride = -texture.width() * 4;  // bottom row first, as the texture stores it

  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr)) {
    Debug::LogError(std::string("EncodeToPNG: ") + image.message);
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels, stride, nullptr)) {
    Debug::LogError(std::string("EncodeToPNG: ") + image.message);
    png_image_free(&image);
    return {};
  }
  file.resize(size);
  return file;
}

}  // namespace engine
