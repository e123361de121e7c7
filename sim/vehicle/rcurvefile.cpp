#include "sim/vehicle/rcurvefile.h"

#include <cstdio>

#include "naxo/core/qcurve.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/plut.h"

bool RLoadCurveFile(QCurve* curve, const char* carDir, const char* name) {
  curve->Clear();
  if (!name || !*name) return false;
  // The name comes from car.ini: it stays inside the car folder.
  if (!QIsPathInside(name)) {
    qwarn("RCurve: curve file name '%s' leaves the car folder; ignored", name);
    return false;
  }
  char path[512];
  std::snprintf(path, sizeof path, "%s/%s", carDir ? carDir : ".", name);
  if (!QFileExists(path)) {
    qwarn("RCurve: can't find curve file '%s'", path);
    return false;
  }
  QInfo ini(path, QInfo::QUIET);
  QCurve stored;
  stored.Load(&ini, "curve");
  // Files are written by hand: the points are put in x order, whatever their order there.
  for (int i = 0; i < stored.GetCount(); i++) {
    const QCurve::Point* p = stored.GetPoint(i);
    curve->AddPoint(p->x, p->y, p->type);
  }
  return true;
}

std::unique_ptr<PLut> RCreateCurveLut(const QCurve& curve, int count, float xMin, float xMax) {
  if (count < 2) count = 2;
  auto lut = std::make_unique<PLut>(count);
  lut->xMin = xMin;
  lut->xMax = xMax;
  lut->SetRange();
  for (int i = 0; i < lut->count; i++)
    lut->SetValue(i, curve.GetValue(xMin + (xMax - xMin) * static_cast<float>(i) /
                                               static_cast<float>(lut->count - 1)));
  return lut;
}
