// QPSD: the decoder of layered Photoshop files (8 bits per channel, RGB).
// It reads the layer records and their channel planes and composites the
// visible layers into a bitmap; QImage uses it for ".PSD" files. It owns the
// planes of its layers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class QBitMap;
class QImageBuffer;

class QPSD {
 public:
  static constexpr int kMaxLayers = 50;
  static constexpr int kMaxChannels = 24;
  // The largest width or height of a document or layer in this format.
  static constexpr int kMaxSide = 30000;

  struct Channel {
    std::int16_t id = 0;  // -1 transparency, 0 red, 1 green, 2 blue
    std::uint32_t length = 0;
    std::uint8_t* plane = nullptr;  // rows * columns bytes, or null
  };
  struct Layer {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    int channelCount = 0;
    std::array<Channel, kMaxChannels> channels{};
    char blendKey[5] = {};
    std::uint8_t opacity = 0, clipping = 0, flags = 0, filler = 0;
    std::uint32_t extraLength = 0;
    std::int32_t mask[4] = {};
    std::uint8_t maskColor = 0, maskFlags = 0;
    char name[256] = {};

    std::int64_t Rows() const { return bottom > top ? static_cast<std::int64_t>(bottom) - top : 0; }
    std::int64_t Columns() const {
      return right > left ? static_cast<std::int64_t>(right) - left : 0;
    }
    // Flag bit set: the layer is hidden.
    bool IsHidden() const { return (flags & 2) != 0; }
  };

  // With a name, loads the file (see IsLoaded).
  explicit QPSD(const char* name = nullptr);
  ~QPSD();
  QPSD(const QPSD&) = delete;
  QPSD& operator=(const QPSD&) = delete;

  bool Load(const char* name);
  // Parses a file held in memory (size bytes, not kept).
  bool LoadMemory(const std::uint8_t* bytes, int size);
  bool IsLoaded() const { return loaded; }
  // Composites the visible layers into a 32-bit bitmap of the document's size.
  void Render(QBitMap* bitmap) const;
  // A new 32-bit bitmap of the document's size; the caller deletes it.
  QBitMap* CreateBitMap() const;

  int GetWidth() const { return static_cast<int>(width); }
  int GetHeight() const { return static_cast<int>(height); }
  int GetLayerCount() const { return layerCount; }
  const Layer& GetLayer(int i) const { return layers[static_cast<std::size_t>(i)]; }

 private:
  bool Load(const QImageBuffer& file, bool opened);
  bool Parse(const QImageBuffer& file);
  void FreePlanes();

  char signature[5] = {};
  std::uint16_t version = 0;
  std::uint16_t channelCount = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint16_t depth = 0;
  std::uint16_t mode = 0;
  int layerCount = 0;
  std::array<Layer, kMaxLayers> layers{};
  bool loaded = false;
};
