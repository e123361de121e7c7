/*
 * Decodes a layered image into one plane per channel and composites the planes on demand. Both
 * public loaders end in the same private Load, which runs Parse over the file from front to back:
 * header, skipped blocks, layer records, then the channel data in the order of those records. The
 * planes are copies, so Render needs nothing from the file buffer, which is gone by then. A failed
 * parse frees the planes and sets the layer count to zero, which leaves Render no layers to draw.
 */
#include "naxo/app/qpsd.h"

#include <algorithm>
#include <cstring>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qimagebuffer.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

namespace {

// A read position in the file that turns every overrun into a failed read.
struct Cursor {
  // Held by reference, so the buffer must outlive the cursor.
  const QImageBuffer& file;
  std::int64_t pos = 0;
  // Once false it stays false: later reads return 0 and the position stops moving. A caller can
  // therefore read a series of fields and test this once at the end, provided that no value is
  // used as an index or size before the test.
  bool ok = true;

  bool Need(std::int64_t n) {
    if (ok && !file.Has(pos, n)) ok = false;
    return ok;
  }
  unsigned U8() {
    if (!Need(1)) return 0;
    return file.U8(pos++);
  }
  unsigned U16() {
    if (!Need(2)) return 0;
    const unsigned v = file.U16BE(pos);
    pos += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    const std::uint32_t v = file.U32BE(pos);
    pos += 4;
    return v;
  }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  void Bytes(void* out, int n) {
    if (!Need(n)) return;
    std::memcpy(out, file.Data() + pos, static_cast<size_t>(n));
    pos += n;
  }
  void Skip(std::int64_t n) {
    if (Need(n)) pos += n;
  }
  // Takes an absolute position, which may lie before the current one, and leaves the position
  // alone on failure.
  void SeekTo(std::int64_t p) {
    if (ok && !file.Has(p, 0)) ok = false;
    if (ok) pos = p;
  }
};

// PackBits: one row of `columns` bytes from the bytes [start, end). A run
// that would pass the row's end is cut there. False when the bytes run out
// before the row is full.
bool UnpackRow(const QImageBuffer& file, std::int64_t start, std::int64_t end, std::uint8_t* out,
               std::int64_t columns) {
  const std::uint8_t* data = file.Data();
  std::int64_t at = start;
  std::int64_t filled = 0;
  while (filled < columns) {
    if (at >= end) return false;
    // A count below 128 copies the next n + 1 bytes; one above 128 repeats the next byte 257 - n
    // times, so 254 followed by 7 writes three sevens. Exactly 128 matches neither branch and is
    // passed over as a no-op.
    const unsigned n = data[at++];
    if (n < 128) {
      const std::int64_t count = n + 1;
      // Tested with the full count, before the cut to the row, because the position below also
      // advances by the full count.
      if (count > end - at) return false;
      const std::int64_t fits = std::min(count, columns - filled);
      std::memcpy(out + filled, data + at, static_cast<size_t>(fits));
      at += count;
      filled += fits;
    } else if (n > 128) {
      if (at >= end) return false;
      const std::int64_t fits = std::min<std::int64_t>(257 - n, columns - filled);
      std::memset(out + filled, data[at++], static_cast<size_t>(fits));
      filled += fits;
    }
  }
  return true;
}

// Least bytes that a plane of this size takes in the file: raw; PackBits,
// one count per row plus two bytes for every run of up to 128 bytes; zip
// (2, 3), deflate never packs more than 1032 bytes into one. -1 for a
// compression the format does not have.
std::int64_t LeastPlaneBytes(unsigned compression, std::int64_t rows, std::int64_t columns) {
  if (compression == 0) return rows * columns;
  // For 300 columns there are (300 + 127) / 128 = 3 runs, so a row takes at least 2 + 3 * 2 = 8
  // bytes.
  if (compression == 1) return rows * 2 + rows * ((columns + 127) / 128) * 2;
  if (compression == 2 || compression == 3) return (rows * columns + 1031) / 1032;
  return -1;
}

}  // namespace

QPSD::QPSD(const char* name) {
  if (name != nullptr) Load(name);
}

QPSD::~QPSD() {
  FreePlanes();
}

// Walks all slots of the fixed arrays instead of the counted ones, so planes are found whatever
// counts a parse left when it broke off. Clearing each pointer lets this run again without freeing
// a plane twice.
void QPSD::FreePlanes() {
  for (Layer& layer : layers) {
    for (Channel& channel : layer.channels) {
      if (channel.plane) qfree(channel.plane);
      channel.plane = nullptr;
    }
  }
}

bool QPSD::Load(const char* name) {
  // The buffer lives just for this call, which is enough because Parse copies what it keeps.
  QImageBuffer file;
  return Load(file, file.Load(name) == QImageBuffer::OK);
}

bool QPSD::LoadMemory(const std::uint8_t* bytes, int size) {
  QImageBuffer file;
  return Load(file, file.View(bytes, size) == QImageBuffer::OK);
}

bool QPSD::Load(const QImageBuffer& file, bool opened) {
  // The previous document's layers go before the new file is judged, so a failed open also leaves
  // the object without layers.
  FreePlanes();
  layerCount = 0;
  loaded = false;
  if (!opened) return false;
  loaded = Parse(file);
  if (!loaded) {
    FreePlanes();
    layerCount = 0;
  }
  return loaded;
}

bool QPSD::Parse(const QImageBuffer& file) {
  Cursor in{file};
  in.Bytes(signature, 4);
  // Ends the four raw bytes as a string for the log line and the strcmp below.
  signature[4] = 0;
  version = static_cast<std::uint16_t>(in.U16());
  in.Skip(6);
  channelCount = static_cast<std::uint16_t>(in.U16());
  height = in.U32();
  width = in.U32();
  depth = static_cast<std::uint16_t>(in.U16());
  mode = static_cast<std::uint16_t>(in.U16());
  // One test covers the header, since a failed read makes the later ones fail too.
  if (!in.ok) {
    qwarn("Not a PSD file");
    return false;
  }
  qdbg("hdr: size=%dx%d\n", static_cast<int>(width), static_cast<int>(height));
  qdbg("sig: %s, version %d\n", signature, version);
  qdbg("Mode=%d, channels=%d, depth %d\n", mode, channelCount, depth);
  if (std::strcmp(signature, "8BPS") != 0) {
    qwarn("Not a PSD file");
    return false;
  }
  if (version != 1) {
    qwarn("PSD version not 1");
    return false;
  }
  if (depth != 8) {
    qwarn("PSD has no 8-bit/channel (depth)");
    return false;
  }
  if (mode != 3) {
    qwarn("PSD not RGB");
    return false;
  }
  // The limit of 30000 a side also keeps later int casts in range: 30000 * 30000 is 900,000,000,
  // which fits in 32 bits.
  if (width > kMaxSide || height > kMaxSide || channelCount < 1) {
    qwarn("PSD size %ux%u or %d channels out of range", width, height, channelCount);
    return false;
  }

  // The inner read moves past the length field first, then the skip passes that many bytes. After
  // a failure the length reads as 0 and the skip does nothing.
  in.Skip(in.U32());  // colour-mode data
  in.Skip(in.U32());  // image resources
  const std::uint32_t layerMaskLength = in.U32();
  const std::int64_t layerMaskStart = in.pos;
  if (!in.ok || !file.Has(layerMaskStart, layerMaskLength)) {
    qwarn("PSD is truncated");
    return false;
  }
  // Kept as an absolute position, so the merged picture is found without relying on where the
  // layer parsing stops.
  const std::int64_t imageDataStart = layerMaskStart + layerMaskLength;
  layerCount = 0;
  std::uint32_t layerInfoLength = 0;
  // A shorter section has no room for this length; reading it anyway would take bytes that belong
  // to the merged picture.
  if (layerMaskLength >= 4) layerInfoLength = in.U32();
  if (layerInfoLength >= 2) {
    int count = static_cast<std::int16_t>(in.U16());
    // The stored count is signed and its magnitude is the number of layers: -3 means three.
    if (count < 0) count = -count;
    qdbg("Layers=%d\n", count);
    // The layers sit in a fixed array, so the count must pass this test before it becomes a loop
    // bound.
    if (count > kMaxLayers) {
      qwarn("PSD has %d layers (max %d)", count, kMaxLayers);
      return false;
    }
    layerCount = count;
  } else {
    qdbg("Layers=%d\n", 0);
  }

  for (int i = 0; i < layerCount && in.ok; i++) {
    Layer& layer = layers[static_cast<size_t>(i)];
    layer.top = in.S32();
    layer.left = in.S32();
    layer.bottom = in.S32();
    layer.right = in.S32();
    layer.channelCount = static_cast<int>(in.U16());
    qdbg("layer %d: top %d, left %d, bottom %d, right %d, %d chns\n", i, layer.top, layer.left,
         layer.bottom, layer.right, layer.channelCount);
    // Must come before the channel loop, which indexes a fixed array with this count.
    if (layer.channelCount > kMaxChannels) {
      qwarn("PSD layer %d has %d channels (max %d)", i, layer.channelCount, kMaxChannels);
      return false;
    }
    if (layer.Rows() > kMaxSide || layer.Columns() > kMaxSide) {
      qwarn("PSD layer %d is too large", i);
      return false;
    }
    for (int c = 0; c < layer.channelCount; c++) {
      Channel& channel = layer.channels[static_cast<size_t>(c)];
      channel.id = static_cast<std::int16_t>(in.U16());
      channel.length = in.U32();
      qdbg("  channel %d: id %d, length %d\n", c, channel.id, static_cast<int>(channel.length));
    }
    in.Skip(4);  // blend signature
    in.Bytes(layer.blendKey, 4);
    layer.blendKey[4] = 0;
    qdbg("  blend mode key: %s\n", layer.blendKey);
    layer.opacity = static_cast<std::uint8_t>(in.U8());
    layer.clipping = static_cast<std::uint8_t>(in.U8());
    layer.flags = static_cast<std::uint8_t>(in.U8());
    layer.filler = static_cast<std::uint8_t>(in.U8());
    qdbg((layer.flags & 2) != 0 ? "  layer visible\n" : "  layer invisible\n");
    layer.extraLength = in.U32();
    qdbg("Extra data size: %d\n", static_cast<int>(layer.extraLength));
    // The extra data has parts of varying size, so its end is worked out before they are read.
    const std::int64_t extraEnd = in.pos + layer.extraLength;
    if (!in.ok || !file.Has(in.pos, layer.extraLength)) {
      in.ok = false;
      break;
    }
    const std::uint32_t maskSize = in.U32();
    qdbg("Layer mask size: %d\n", static_cast<int>(maskSize));
    // Twenty bytes are four 32-bit rectangle values, a colour byte, a flag byte and two bytes of
    // padding: 16 + 1 + 1 + 2.
    if (maskSize == 20) {
      for (std::int32_t& v : layer.mask)
        v = in.S32();
      layer.maskColor = static_cast<std::uint8_t>(in.U8());
      layer.maskFlags = static_cast<std::uint8_t>(in.U8());
      in.Skip(2);
    } else if (maskSize != 0) {
      qwarn("Unsupported layer mask size (%d)", static_cast<int>(maskSize));
      return false;
    }
    const std::uint32_t rangesSize = in.U32();
    qdbg("Layer blending range size: %d\n", static_cast<int>(rangesSize));
    in.Skip(rangesSize);
    const unsigned nameLength = in.U8();
    qdbg("  Layer name len: %d\n", nameLength);
    in.Bytes(layer.name, static_cast<int>(nameLength));
    // The length comes from one byte, so it is at most 255 and the terminator still fits in the
    // 256-byte name. After a failed read nothing was copied, and the name becomes empty.
    layer.name[in.ok ? nameLength : 0] = 0;
    qdbg("  Layer name    : %s\n", layer.name);
    // Passes over whatever follows the name, so the next record starts in the right place.
    in.SeekTo(extraEnd);
  }
  if (!in.ok) {
    qwarn("PSD is truncated");
    return false;
  }

  qdbg("Bytecount array: %d high\n", layerCount > 0 ? static_cast<int>(layers[0].Rows()) : 0);
  qdbg("  Image data file loc: 0x%x\n", static_cast<unsigned>(in.pos));

  // A second pass is needed because the pixel data of the layers comes after the last layer
  // record.
  for (int i = 0; i < layerCount; i++) {
    Layer& layer = layers[static_cast<size_t>(i)];
    const std::int64_t rows = layer.Rows();
    const std::int64_t columns = layer.Columns();
    for (int c = 0; c < layer.channelCount; c++) {
      Channel& channel = layer.channels[static_cast<size_t>(c)];
      // Taken before the compression word, because the stored channel length counts from here.
      const std::int64_t channelStart = in.pos;
      const unsigned compression = in.U16();
      qdbg("Layer %d, channel %d: compression %d\n", i, c, compression);
      if (!in.ok) break;
      // A layer without area still has a compression word per channel, which is consumed above,
      // but it gets no plane.
      if (rows * columns <= 0) continue;
      if (compression != 0 && compression != 1) {
        // Zip-compressed channels are not decoded; their stored length says
        // where the next channel starts.
        in.SeekTo(channelStart + channel.length);
        if (!in.ok) break;
        continue;
      }
      // Done before the allocation, so the file must be long enough to hold a plane of this size
      // before memory is requested for it.
      if (!file.Has(in.pos, LeastPlaneBytes(compression, rows, columns))) {
        in.ok = false;
        break;
      }
      // Owned by the layer from here on; when a later step fails, Load releases it through
      // FreePlanes.
      channel.plane = static_cast<std::uint8_t*>(qcalloc(static_cast<size_t>(rows * columns)));
      if (channel.plane == nullptr) {
        qwarn("PSD: no memory for a %lldx%lld layer", static_cast<long long>(columns),
              static_cast<long long>(rows));
        return false;
      }
      qdbg("  imageData size: %d\n", static_cast<int>(rows * columns));
      if (compression == 0) {
        in.Bytes(channel.plane, static_cast<int>(rows * columns));
      } else {
        // Each row is decoded within its own byte count, which is where the
        // next row starts (encoders may end a row with no-op bytes).
        const std::int64_t counts = in.pos;
        // The table has one 16-bit count per row, so with 3 rows the data begins 6 bytes after it.
        std::int64_t rowStart = counts + rows * 2;
        for (std::int64_t r = 0; r < rows && in.ok; r++) {
          // The count table needs no test of its own: LeastPlaneBytes included two bytes per row
          // in the size checked above. The row's data is checked next.
          const std::int64_t rowEnd = rowStart + file.U16BE(counts + r * 2);
          if (!file.Has(rowStart, rowEnd - rowStart) ||
              !UnpackRow(file, rowStart, rowEnd, channel.plane + r * columns, columns))
            in.ok = false;
          rowStart = rowEnd;
        }
        // UnpackRow works on offsets and leaves the cursor alone, so the position is moved past
        // the plane here.
        if (in.ok) in.pos = rowStart;
      }
      if (!in.ok) break;
    }
    // The breaks above leave just the channel loop; this one stops the layers as well.
    if (!in.ok) break;
  }
  if (layerMaskLength >= 4 && layerInfoLength >= 2) in.Skip(in.U32());  // global mask info
  if (!in.ok) {
    qwarn("PSD is truncated");
    return false;
  }

  // The document's own merged picture follows: it must be there, at least
  // as large as the size claims, before we make a bitmap of that size.
  Cursor image{file, imageDataStart};
  const unsigned compression = image.U16();
  const std::int64_t planes = static_cast<std::int64_t>(channelCount);
  // The merged pixels are measured but not decoded. For a raw picture of 100 x 50 with 3 channels,
  // 3 * 5000 = 15000 bytes must follow the compression word.
  const std::int64_t least = LeastPlaneBytes(compression, height, width);
  if (!image.ok || least < 0 || !file.Has(image.pos, planes * least)) {
    qwarn("PSD is truncated");
    return false;
  }
  return true;
}

void QPSD::Render(QBitMap* bitmap) const {
  // A bitmap of another depth is left untouched, since the code below writes four bytes per pixel.
  if (bitmap == nullptr || bitmap->GetBuffer() == nullptr || bitmap->GetDepth() != 32) return;
  bitmap->Clear();
  const int bw = bitmap->GetWidth();
  const int bh = bitmap->GetHeight();
  // Clips to the smaller of document and bitmap, so the bitmap need not have the document's size.
  const std::int64_t docWidth = std::min<std::int64_t>(width, bw);
  const std::int64_t docHeight = std::min<std::int64_t>(height, bh);
  for (int i = 0; i < layerCount; i++) {
    const Layer& layer = layers[static_cast<size_t>(i)];
    if (layer.IsHidden()) continue;
    qdbg("QPSD:Render() layer %d\n", i);
    const std::int64_t rows = layer.Rows();
    const std::int64_t columns = layer.Columns();
    // Each pixel blends with its own transparency, whatever the order of the
    // channels in the file; a layer without a transparency plane is opaque.
    const std::uint8_t* transparency = nullptr;
    for (int k = 0; k < layer.channelCount; k++) {
      const Channel& channel = layer.channels[static_cast<size_t>(k)];
      if (channel.id == -1 && channel.plane != nullptr) transparency = channel.plane;
    }
    for (std::int64_t r = 0; r < rows; r++) {
      const std::int64_t docY = layer.top + r;
      // Layers may reach outside the document: with top at -5 the first five rows are skipped.
      if (docY < 0 || docY >= docHeight) continue;
      for (std::int64_t c = 0; c < columns; c++) {
        const std::int64_t docX = layer.left + c;
        if (docX < 0 || docX >= docWidth) continue;
        // Rows are addressed from the bottom up: in a bitmap 100 high, document row 0 goes to row
        // 99.
        std::uint8_t* p =
            bitmap->GetPixelAddress(static_cast<int>(docX), static_cast<int>(bh - 1 - docY));
        const int e = transparency != nullptr ? transparency[r * columns + c] : 255;
        // Division by 255 keeps an opaque pixel exact (255 stays 255).
        p[3] = static_cast<std::uint8_t>((p[3] * (255 - e) + e * e) / 255);
        for (int k = 0; k < layer.channelCount; k++) {
          const Channel& channel = layer.channels[static_cast<size_t>(k)];
          // Only ids 0 to 2 are valid byte offsets for a colour here. A channel that was not
          // decoded has no plane and leaves that colour as it was.
          if (channel.plane == nullptr || channel.id < 0 || channel.id > 2) continue;
          const int v = channel.plane[r * columns + c];
          // A value of 200 with transparency 51 over 100 gives (200 * 51 + 204 * 100) / 255 = 120.
          p[channel.id] = static_cast<std::uint8_t>((v * e + (255 - e) * p[channel.id]) / 255);
        }
      }
    }
  }
}

// Nothing is drawn here; the caller passes the result to Render. After a successful load both
// sides are at most 30000, so the casts keep their values.
QBitMap* QPSD::CreateBitMap() const {
  return new QBitMap(32, static_cast<int>(width), static_cast<int>(height), 0);
}
