// Curve files of a car: the group "curve" of an ini file in the car folder,
// read into a QCurve with its points in x order, and sampled into lookup
// tables for the step.
#pragma once

#include <memory>

class PLut;
class QCurve;

// Opens carDir/name and reads its group "curve". False (curve left empty) when
// the name is not a relative name inside the folder or the file does not exist.
bool RLoadCurveFile(QCurve* curve, const char* carDir, const char* name);
// A new table of `count` values over [xMin, xMax] sampled from the curve.
std::unique_ptr<PLut> RCreateCurveLut(const QCurve& curve, int count, float xMin, float xMax);
