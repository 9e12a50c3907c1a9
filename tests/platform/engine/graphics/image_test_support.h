// Builders of image files for the graphics tests, written with the codec libraries
// directly so that the engine's own decoder is checked against an independent writer.
#pragma once

#include <png.h>
#include <stdio.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/engine/graphics/color32.h"

namespace engine::testing {

// A PNG of `rows`, given top row first (file order). `format` is a PNG_FORMAT_* value and
// `rows` holds PNG_IMAGE_PIXEL_SIZE(format) bytes per pixel.
inline std::vector<std::uint8_t> WritePng(int width, int height, const void* rows, std::uint32_t format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows, 0, nullptr)) throw std::runtime_error(image.message);
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rows, 0, nullptr))
    throw std::runtime_error(image.message);
  bytes.resize(size);
  return bytes;
}

inline std::vector<std::uint8_t> WritePngRgba(int width, int height, const std::vector<Color32>& topFirst) {
  return WritePng(width, height, topFirst.data(), PNG_FORMAT_RGBA);
}

// A baseline JPEG of RGB rows, top row first, at the highest quality.
inline std::vector<std::uint8_t> WriteJpeg(int width, int height, const std::vector<std::uint8_t>& rgbTopFirst,
                                           bool progressive = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row = const_cast<JSAMPROW>(rgbTopFirst.data() + static_cast<std::size_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

}  // namespace engine::testing
