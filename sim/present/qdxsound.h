// QDXSound: the older sound path's device with its 3D listener, kept as a
// thin layer over the sound system (nothing plays through it in the
// programs). At most one exists; Instance() names it.
#pragma once

#include <memory>

class SndDevice;

class QDXSound {
 public:
  // Result codes of the older sound path.
  enum : unsigned {
    DS_OK = 0,
    DSERR_GENERIC = 0x80004005,
    DSERR_NOINTERFACE = 0x80004002,
    DSERR_UNSUPPORTED = 0x80004001,
    DSERR_NOAGGREGATION = 0x80040110,
    DSERR_INVALIDPARAM = 0x80070057,
    DSERR_OUTOFMEMORY = 0x8007000E,
    DSERR_ACCESSDENIED = 0x80070005,
    DSERR_ALLOCATED = 0x8878000A,
    DSERR_CONTROLUNAVAIL = 0x8878001E,
    DSERR_INVALIDCALL = 0x88780032,
    DSERR_PRIOLEVELNEEDED = 0x88780046,
    DSERR_BADFORMAT = 0x88780064,
    DSERR_NODRIVER = 0x88780078,
    DSERR_ALREADYINITIALIZED = 0x88780082,
    DSERR_BUFFERLOST = 0x88780096,
    DSERR_OTHERAPPHASPRIO = 0x887800A0,
    DSERR_UNINITIALIZED = 0x887800AA,
  };

  QDXSound();
  ~QDXSound();
  QDXSound(const QDXSound&) = delete;
  QDXSound& operator=(const QDXSound&) = delete;

  static QDXSound* Instance();

  // Uses the running sound system, else opens the default device.
  bool Open();
  void Close();
  bool IsOpen() const { return device != nullptr; }
  SndDevice* GetDevice() const { return device; }
  static const char* GetErrorName(unsigned hr);

  int GetSampleRate() const { return sampleRate; }
  int GetBits() const { return bits; }
  int GetChannels() const { return channels; }
  unsigned GetFlags() const { return flags; }

 private:
  SndDevice* device = nullptr;
  std::unique_ptr<SndDevice> ownDevice;
  int sampleRate = 22050;
  int bits = 16;
  int channels = 2;
  unsigned flags = 1;
};
