#include "naxo/app/qjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's header needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "naxo/core/qsafefile.h"

// Everything between setjmp and the libjpeg calls that may jump back is
// plain data: no object there has a destructor that a longjmp would skip (the
// writer's new file lives in the frame the jump returns to).

namespace {

// libjpeg's own limit on its working memory; past it, it fails instead of
// reserving gigabytes for a small file that claims a huge progressive image.
constexpr long kMaxWorkingMemory = 1L << 30;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  std::longjmp(err->jump, 1);
}

// Warnings that mean the picture is not in the file: the data ran out before
// it was complete, or a progressive scan refines coefficients that no scan
// gave. The rest would be invented, and a file of a few bytes could make us
// fill a picture of any size.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  cinfo->err->num_warnings++;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_BOGUS_PROGRESSION)
    ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

void SetUp(ErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = OutputMessage;
  err->text[0] = 0;
}

void CopyText(const ErrorManager& err, char* out, int outSize) {
  if (out == nullptr || outSize <= 0) return;
  std::snprintf(out, static_cast<size_t>(outSize), "%s", err.text);
}

// Decodes from the open stream, or from the memory block when the stream is
// null. The caller closes the stream.
QJpegResult Decode(std::FILE* f, const std::uint8_t* bytes, std::size_t byteCount,
                   QJpegAllocFn alloc, void* user, int* oddComponents, char* error, int errorSize) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  SetUp(&err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    CopyText(err, error, errorSize);
    jpeg_destroy_decompress(&cinfo);
    return QJPEG_CORRUPT;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
  if (f != nullptr)
    jpeg_stdio_src(&cinfo, f);
  else
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(byteCount));
  jpeg_read_header(&cinfo, TRUE);

  std::uint8_t* rgba =
      (*alloc)(user, static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
  if (rgba == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return QJPEG_NO_MEMORY;
  }
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  const int components = cinfo.output_components;
  // The row lives in libjpeg's pool, which jpeg_destroy_decompress frees on
  // every road out.
  JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(width * components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int k = static_cast<int>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
    std::uint8_t* out = rgba + static_cast<std::int64_t>(height - 1 - k) * width * 4;
    const JSAMPLE* in = line[0];
    if (components == 3 || components == 4) {
      for (int x = 0; x < width; x++, in += components, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      }
    } else if (components == 1) {
      for (int x = 0; x < width; x++, out += 4) {
        out[0] = out[1] = out[2] = in[x];
        out[3] = 255;
      }
    } else if (oddComponents != nullptr) {
      *oddComponents = components;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return QJPEG_OK;
}

}  // namespace

QJpegResult QJpegRead(const char* name, QJpegAllocFn alloc, void* user, int* oddComponents,
                      char* error, int errorSize) {
  if (oddComponents != nullptr) *oddComponents = 0;
  if (error != nullptr && errorSize > 0) error[0] = 0;
  std::FILE* f = name != nullptr ? std::fopen(name, "rb") : nullptr;
  if (f == nullptr) return QJPEG_CANT_OPEN;
  const QJpegResult result = Decode(f, nullptr, 0, alloc, user, oddComponents, error, errorSize);
  std::fclose(f);
  return result;
}

QJpegResult QJpegReadMemory(const std::uint8_t* bytes, int size, QJpegAllocFn alloc, void* user,
                            int* oddComponents, char* error, int errorSize) {
  if (oddComponents != nullptr) *oddComponents = 0;
  if (error != nullptr && errorSize > 0) error[0] = 0;
  if (bytes == nullptr || size <= 0) return QJPEG_CORRUPT;
  return Decode(nullptr, bytes, static_cast<std::size_t>(size), alloc, user, oddComponents, error,
                errorSize);
}

QJpegResult QJpegWrite(const char* name, const std::uint8_t* rgb, int width, int height,
                       int quality, char* error, int errorSize) {
  if (error != nullptr && errorSize > 0) error[0] = 0;
  jpeg_compress_struct cinfo;
  ErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  SetUp(&err);
  cinfo.err = &err.pub;
  // Opened before setjmp and not changed until the last library call, so the jump sees it as
  // it is; without a commit the new file goes and the old one stays.
  QSafeFile out;
  if (name == nullptr || !out.Open(name)) return QJPEG_CANT_OPEN;
  std::FILE* const f = out.GetStream();
  if (setjmp(err.jump)) {
    CopyText(err, error, errorSize);
    jpeg_destroy_compress(&cinfo);
    return QJPEG_CORRUPT;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPLE*>(rgb + static_cast<std::int64_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return out.Commit() ? QJPEG_OK : QJPEG_CANT_OPEN;
}
