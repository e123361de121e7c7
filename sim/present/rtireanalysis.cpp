/*
 * Records one wheel load per simulation step and reports how widely the loads spread. Start
 * allocates the sample buffer, and its existence is what marks a run in progress. Step fills it
 * and, on the last sample, computes the deviation, writes the report, frees the buffer and opens
 * the file.
 */
#include "sim/present/rtireanalysis.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "naxo/core/qsystem.h"
#include "sim/console/rconsole.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"

namespace {

void Print(const char* text) {
  RManager* m = RManager::GetInstance();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

}  // namespace

// The name is kept as a pointer, not copied, so the string must outlive this object. A null name
// keeps the current file, while the opener is replaced either way.
void RTireAnalysis::SetOutput(const char* fileName, std::function<void(const char* file)> open) {
  if (fileName) output = fileName;
  opener = std::move(open);
}

void RTireAnalysis::Start() {
  if (samples) {
    Print("Analysis already started.");
    return;
  }
  Print("Tire stability analysis started...\n");
  flags |= 1;
  RManager* m = RManager::GetInstance();
  // Step tests this only for being non-zero; the run ends on the sample count, not at this time.
  active = (m && m->GetTime() ? m->GetTime()->GetSimTime() : 0) + 5000;
  samples = std::make_unique<float[]>(kSamples);
  count = 0;
}

namespace {

// Pairwise summation in single precision (eight running sums in blocks of up to 128, halves
// above that): a plain running float sum of 5000 loads of some 3000 N drifts in the fourth
// digit, this one stays at the float's own precision.
float PairwiseSum(const float* v, int n) {
  if (n < 8) {
    float s = 0;
    for (int i = 0; i < n; i++)
      s += v[i];
    return s;
  }
  if (n <= 128) {
    float r[8];
    for (int k = 0; k < 8; k++)
      r[k] = v[k];
    int i = 8;
    for (; i < n - n % 8; i += 8)
      for (int k = 0; k < 8; k++)
        r[k] += v[i + k];
    float s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; i++)
      s += v[i];
    return s;
  }
  int half = n / 2;
  // Rounding down to a multiple of eight keeps the left part in whole blocks: 5000 splits into
  // 2496 and 2504.
  half -= half % 8;
  return PairwiseSum(v, half) + PairwiseSum(v + half, n - half);
}

}  // namespace

// Two passes, the mean first and then the squared distances from it, divided by n and not n - 1.
float RTireAnalysis::StandardDeviation(const float* v, int n) {
  if (n <= 0) return 0;
  const float mean = PairwiseSum(v, n) / static_cast<float>(n);
  std::vector<float> sq(static_cast<size_t>(n));
  for (int i = 0; i < n; i++)
    sq[static_cast<size_t>(i)] = (v[i] - mean) * (v[i] - mean);
  return std::sqrt(PairwiseSum(sq.data(), n) / static_cast<float>(n));
}

void RTireAnalysis::Step() {
  steps++;
  if (!active || !samples) return;
  RManager* m = RManager::GetInstance();
  RCar* car = m && m->GetScene() ? m->GetScene()->GetFirstLocalCar() : nullptr;
  // A step without a car or wheel adds no sample, so the recording simply takes longer.
  if (!car || car->GetWheelCount() < 1) return;
  samples[count++] = car->GetWheel(0)->GetLoad();
  if (count < kSamples) return;
  tvMakeDataFolder("dump");
  std::FILE* f = std::fopen(output, "w");
  if (f) std::fputs("Analysis results\n================\n", f);
  if (flags & 1) {
    Print("Tire stability analysis ended\n");
    const float s = StandardDeviation(samples.get(), kSamples);
    if (f)
      std::fprintf(f, "Standard deviation of front-left tire load over the last %d steps: %f\n",
                   kSamples, static_cast<double>(s));
  }
  // The state is cleared before the opener runs, so the opener finds no run in progress. If the
  // file could not be opened, the run still ends here.
  samples.reset();
  count = 0;
  active = 0;
  if (!f) return;
  std::fclose(f);
  if (opener)
    opener(output);
  else
    QNotePad(output);
}
