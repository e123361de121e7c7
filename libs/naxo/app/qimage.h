// QImage: a QBitMap filled from an image file, the reader chosen by the
// name's extension (SGI ".RGB", ".TGA", JPEG ".JPG"/".JPE", ".BMP", layered
// ".PSD" and "PIM " ".MIP"). Every picture becomes 32-bit RGBA with row 0 at
// the bottom. Files are outside data: every field is checked before use and
// a damaged file is a failed read, never a crash. A picture can also be read
// from memory (an archive member), the reader still chosen by its name.
#pragma once

#include <cstdint>

#include "naxo/app/qbitmap.h"

class QImageBuffer;
class QPSD;

class QImage : public QBitMap {
 public:
  // Format codes of GetFormat.
  enum { SGI = 0, TGA = 1, UNKNOWN = 2, JPEG = 3, BMP = 4, PSD = 5, MIP = 6, PNG = 7 };

  // Reads the file at once; IsRead tells whether that worked.
  explicit QImage(const char* fileName, int depth = 0, int width = 0, int height = 0,
                  int flags = 0);
  // A picture held in memory (an archive member, size bytes, not kept): the
  // name picks the reader and names the image, as for a file.
  QImage(const char* fileName, const std::uint8_t* bytes, int byteCount);
  ~QImage() override = default;

  const char* GetClassName() const override { return "QImage"; }
  void DbgPrint() const override;

  bool IsRead() const { return loadFailed == 0; }
  bool Read(const char* fileName);
  bool ReadMemory(const char* fileName, const std::uint8_t* bytes, int byteCount);
  static int GetFormat(const char* fileName);

  bool ReadRGB(const char* fileName);
  bool ReadTGA(const char* fileName);
  bool ReadJPG(const char* fileName);
  bool ReadBMP(const char* fileName);
  bool ReadPSD(const char* fileName);
  bool ReadMIP(const char* fileName);

  // Allocates the bitmap and copies width * height * depth / 8 bytes.
  bool SetPixels(const std::uint8_t* bytes, int width, int height, int depth);

  // True when the SGI header last read was stored big-endian (swapped here).
  bool WasSwapped() const { return swapped; }

 private:
  // The reader of one format, for a name that is not yet expanded.
  bool ReadAs(int format, const char* fileName);
  // Every reader goes through here: from memory when given, else from the
  // file at path (already expanded). fileName is for messages.
  bool Decode(int format, const char* path, const QImageBuffer* memory, const char* fileName);
  // The readers' work on a file that is in memory; fileName is for messages.
  bool DecodeRGB(const QImageBuffer& file, const char* fileName);
  bool DecodeTGA(const QImageBuffer& file, const char* fileName);
  // From the memory file when given, else from the file at path.
  bool DecodeJPG(const QImageBuffer* file, const char* path, const char* fileName);
  bool DecodeBMP(const QImageBuffer& file, const char* fileName);
  bool RenderPSD(const QPSD& psd, const char* fileName);
  bool DecodeMIP(const QImageBuffer& file, const char* fileName);

  bool hasFileName = false;
  bool swapped = false;
  int loadFailed = 0;
};
