// Shared by the sound tests: the sound system on OpenAL Soft's loopback
// device, tones written by sox, and measures of what the mix rendered.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsamplesetup.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

constexpr int kRate = 44100;

// A folder of its own, the main ini with sound switched on and the sound
// system on the loopback device; everything goes back as it was.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SndDevice::SetLoopbackOverride(true, kRate);
    TempDir::WriteFile(dir.File("tovik.ini"), "");
    ini = std::make_unique<QInfo>(dir.File("tovik.ini").c_str());
    ini->SetInt("audio.enable", 1);
  }
  void TearDown() override {
    QSampleRelease();
    SndDevice::SetLoopbackOverride(false);
  }
  // A mono or stereo sine tone (16-bit, 44100 Hz) made by sox.
  std::string Tone(const std::string& name, int hz, double seconds = 1.0, int channels = 1) {
    const std::string path = dir.File(name);
    const std::string cmd = "sox -q -n -r 44100 -b 16 -c " + std::to_string(channels) + " '" +
                            path + "' synth " + std::to_string(seconds) + " sine " +
                            std::to_string(hz) + " vol 0.5 2>&1";
    tsRunCommand(cmd);
    return path;
  }
  // Renders seconds of the mix (interleaved stereo), updating the sound
  // system every 20 ms as the race frame would.
  std::vector<float> Render(double seconds) {
    const int chunk = kRate / 50;
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int at = 0; at < frames; at += chunk) {
      const int n = std::min(chunk, frames - at);
      QSampleDevice()->Render(out.data() + static_cast<size_t>(at) * 2, n);
      QSampleUpdate();
    }
    return out;
  }
  static double Rms(const std::vector<float>& mix, int channel) {
    double sum = 0;
    for (size_t i = channel; i < mix.size(); i += 2)
      sum += mix[i] * mix[i];
    return std::sqrt(sum / (mix.size() / 2));
  }
  // Frequency of the left channel from its rising zero crossings.
  static double Frequency(const std::vector<float>& mix) {
    int crossings = 0;
    for (size_t i = 2; i < mix.size(); i += 2)
      if (mix[i - 2] < 0 && mix[i] >= 0) crossings++;
    return crossings / (static_cast<double>(mix.size() / 2) / kRate);
  }
  // Magnitude of one frequency in the left channel (Goertzel).
  static double Magnitude(const std::vector<float>& mix, double hz) {
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < mix.size(); i += 2) {
      const double s = mix[i] + c * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / (mix.size() / 2);
  }
  static double Db(double ratio) { return 20 * std::log10(ratio); }

  TempDir dir;
  std::unique_ptr<QInfo> ini;
};
