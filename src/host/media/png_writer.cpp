/*
 * Encodes an RGB frame with libpng, whose output goes through an OutputFile, so the name is taken
 * only when the whole picture is written. Errors inside libpng come back by longjmp to the setjmp
 * in write_png, which frees the structs and abandons the file.
 */
#include "host/media/png_writer.h"

#include <png.h>

#include "host/media/output_file.h"

namespace host {

namespace {

void write_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in write_png.
  if (!file->write(bytes, count)) png_error(png, "write failed");
}

void flush_bytes(png_structp) {}  // the file is flushed once, when it is finished

}  // namespace

bool write_png(const std::string& path, const machine::Frame& frame, std::string* error) {
  OutputFile file;
  auto failed = [&](const std::string& why) {
    if (error) *error = why;
    file.abandon();
    return false;
  };
  if (!file.open(path)) return failed(file.reason());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp gives 0 when first called; a later libpng error arrives here again with a nonzero
  // value.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return failed(file.failed() ? file.reason() : "PNG encoding failed");
  }
  png_set_write_fn(png, &file, write_bytes, flush_bytes);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows lie without padding, three bytes a pixel: at width 320, row 2 starts at byte 1920.
  for (int y = 0; y < frame.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&frame.rgb[size_t(y) * size_t(frame.width) * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (!file.finish()) return failed(file.reason());
  return true;
}

}  // namespace host
