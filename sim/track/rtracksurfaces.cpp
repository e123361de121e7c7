// Surface types: read from the "surfaces" group of special.ini and bound to model materials.
#include <cstdio>

#include "naxo/core/qchar.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qinfoiterator.h"
#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrack.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

namespace {

// Values walked in order up to the first 0; their number.
int ReadOctaves(QInfo* info, const char* key, float* out) {
  // Starts as zeros, so a short list ends the walk by itself. "1 2 0 4" gives 2, and out keeps its
  // old values from the third on.
  float v[RSurfaceType::kMaxOctaves] = {};
  info->GetFloats(key, RSurfaceType::kMaxOctaves, v, nullptr);
  int n = 0;
  while (n < RSurfaceType::kMaxOctaves && v[n] != 0) {
    out[n] = v[n];
    n++;
  }
  return n;
}

}  // namespace

// Rebuilds the surface table and the material bindings. It needs special from LoadSpecial for the
// file's surfaces, and the models, whose materials the patterns are matched against. False means
// that some type name was not recognised; the table is filled even so.
bool RTrack::LoadSurfaceTypes() {
  bool ok = true;
  QInfo* info = special.get();
  for (auto& s : surfaces)
    s.reset();
  surfaceCount = 0;
  // The bindings point to the surfaces just deleted, so both have to be cleared together.
  bindings.clear();
  if (info && info->IsTree("surfaces")) {
    QInfoIterator it(info, "surfaces");
    qstring child;
    char key[512];
    while (it.GetNext(&child, false)) {
      if (surfaceCount >= kMaxSurfaces) {
        qwarn("RTrack:LoadSurfaceTypes(); max (%d) reached", kMaxSurfaces);
        break;
      }
      auto st = std::make_unique<RSurfaceType>();
      st->index = std::uint8_t(surfaceCount);
      const char* base = child.cstr();
      qstring typeText;
      snprintf(key, sizeof key, "%s.type", base);
      info->GetString(key, &typeText, "");
      typeText.ToLower();
      const int kind = RSurfaceType::FindType(typeText.cstr());
      // The surface is kept with the default type, so its other values and its pattern still
      // count.
      if (kind < 0) {
        qwarn("RTrack:LoadSurfaceTypes(); type '%s' not recognized", typeText.cstr());
        ok = false;
      } else {
        st->type = std::uint8_t(kind);
      }
      snprintf(key, sizeof key, "%s.subtype", base);
      st->subtype = std::uint8_t(info->GetInt(key, 0));
      snprintf(key, sizeof key, "%s.grip_factor", base);
      st->gripFactor = info->GetFloat(key, 1);
      snprintf(key, sizeof key, "%s.rolling_resistance_factor", base);
      st->rollingResistanceFactor = info->GetFloat(key, 1);
      snprintf(key, sizeof key, "%s.viscosity", base);
      st->viscosity = info->GetFloat(key, 0);
      snprintf(key, sizeof key, "%s.road_noise", base);
      st->roadNoise = info->GetFloat(key, 0);

      snprintf(key, sizeof key, "%s.road_noise_frequency", base);
      const int octaves = ReadOctaves(info, key, st->noiseFrequency);
      // Without frequencies the whole noise group keeps the defaults of RSurfaceType, and the
      // amplitudes and thresholds are not looked at.
      if (octaves > 0) {
        st->noiseOctaves = octaves;
        snprintf(key, sizeof key, "%s.road_noise_amplitude", base);
        float amp[RSurfaceType::kMaxOctaves] = {};
        const int amps = ReadOctaves(info, key, amp);
        for (int i = 0; i < amps; i++) {
          // With 2 frequencies and 3 amplitudes the third amplitude is dropped with a warning.
          // With 3 and 2, the third octave keeps its default amplitude.
          if (i >= octaves) {
            qwarn("RSurfaceType: octave %d out of range (%d octaves)", i, octaves);
            continue;
          }
          st->noiseAmplitude[i] = amp[i];
        }
        if (amps != octaves)
          qwarn(
              "Surfacetype %d road_noise_frequency and road_noise_amplitude don't have the same "
              "parameter count.",
              surfaceCount);
        snprintf(key, sizeof key, "%s.road_noise_threshold", base);
        info->GetFloats(key, RSurfaceType::kMaxOctaves, st->noiseThreshold, nullptr);
      }
      snprintf(key, sizeof key, "%s.steer_noise", base);
      st->steerNoise = info->GetFloat(key, 0);
      snprintf(key, sizeof key, "%s.dust_color", base);
      const float white[3] = {1, 1, 1};
      info->GetFloats(key, 3, st->dustColor, white);
      snprintf(key, sizeof key, "%s.skid_sound", base);
      // Only an explicit 0 turns the sound off; a missing key counts as 1. The skid marks below
      // work the same way.
      if (info->GetInt(key, 1) == 0) st->flags |= RSurfaceType::FLAG_NO_SKID_SOUND;
      snprintf(key, sizeof key, "%s.skidmark", base);
      if (info->GetInt(key, 1) == 0) st->flags |= RSurfaceType::FLAG_NO_SKID_MARKS;
      // Runs after the fields above are read, so that it works from the final values.
      st->UpdateGroundSurface();
      qstring pattern;
      snprintf(key, sizeof key, "%s.pattern", base);
      info->GetString(key, &pattern, "");
      // Taken before the move, which empties st. The object itself stays where it is, now owned by
      // surfaces.
      RSurfaceType* raw = st.get();
      surfaces[surfaceCount++] = std::move(st);
      ApplySurfacePattern(raw, pattern.cstr());
    }
  }
  // A track without surfaces gets one default surface, bound to all materials by the pattern "*".
  if (surfaceCount == 0) {
    auto st = std::make_unique<RSurfaceType>();
    st->UpdateGroundSurface();
    RSurfaceType* raw = st.get();
    surfaces[surfaceCount++] = std::move(st);
    ApplySurfacePattern(raw, "*");
  }
  return ok;
}

// Binds the materials whose name matches the pattern. Each material has one binding and the latest
// match wins: after "*" and then "grass*", a material grass1 has the second surface. General
// patterns therefore belong before special ones in the file.
void RTrack::ApplySurfacePattern(RSurfaceType* surface, const char* pattern) {
  bool matched = false;
  for (int n = 0; n < GetModelCount(); n++) {
    const DGeode* model = GetModel(n);
    if (!model) continue;
    for (int m = 0; m < model->GetMaterialCount(); m++) {
      const DMaterial* mat = model->GetMaterial(m);
      if (!mat || !QMatchWildcard(pattern, mat->GetName().cstr())) continue;
      matched = true;
      bool found = false;
      for (Binding& b : bindings)
        if (b.material == mat) {
          b.surface = surface;
          found = true;
        }
      // Only a material that has no binding yet gets a new entry, which keeps them unique.
      if (!found) bindings.push_back({mat, surface});
    }
  }
  if (!matched) qwarn("No surfaces found that match pattern '%s'\n", pattern);
}
