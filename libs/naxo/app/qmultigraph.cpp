#include "naxo/app/qmultigraph.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qrect.h"

QMultiGraph::QMultiGraph(const char* ppath, int flags) : path(ppath ? ppath : "") {
  if (!(flags & NO_LOG) && ppath) logFile = fopen(ppath, "wb");
}

QMultiGraph::~QMultiGraph() {
  if (logFile) fclose(logFile);
}

int QMultiGraph::FindOrAddName(const char* name) {
  const qstring wanted(name ? name : "");
  for (int i = 0; i < nameCount; i++)
    if (names[static_cast<size_t>(i)] == wanted) return i;
  if (nameCount >= kMaxSeries) return -1;
  names[static_cast<size_t>(nameCount)] = wanted;
  counts[static_cast<size_t>(nameCount)] = 0;
  return nameCount++;
}

void QMultiGraph::Log(const char* name, float value) {
  if (logFile) fprintf(logFile, "%s %f\n", name ? name : "", static_cast<double>(value));
}

int QMultiGraph::GetCount(int series) const {
  return series >= 0 && series < nameCount ? counts[static_cast<size_t>(series)] : 0;
}

float QMultiGraph::GetValue(int series, int sample) const {
  if (sample < 0 || sample >= GetCount(series)) return 0;
  return values[static_cast<size_t>(series)][static_cast<size_t>(sample)];
}

const char* QMultiGraph::GetName(int series) const {
  return series >= 0 && series < nameCount ? names[static_cast<size_t>(series)].cstr() : "";
}

float QMultiGraph::GetMin(int series) const {
  float m = 99999.0f;
  for (int i = 0; i < GetCount(series); i++)
    m = std::min(m, GetValue(series, i));
  return m;
}

float QMultiGraph::GetMax(int series) const {
  float m = -99999.0f;
  for (int i = 0; i < GetCount(series); i++)
    m = std::max(m, GetValue(series, i));
  return m;
}

bool QMultiGraph::Load(const char* shownPath) {
  if (logFile) fflush(logFile);
  QFile file(path.c_str(), QFile::READ);
  if (!file.IsOpen()) {
    qwarn("QMultiGraph:Load(%s); file not found", shownPath ? shownPath : path.c_str());
    return false;
  }
  qstring name, value;
  for (;;) {
    file.ReadWord(&name);
    file.ReadWord(&value);
    if (file.IsEOF()) break;
    const int series = FindOrAddName(name.cstr());
    if (series < 0) {
      qwarn("Variable count overflow for '%s'", name.cstr());
      continue;
    }
    int& n = counts[static_cast<size_t>(series)];
    if (n >= kMaxValues) {
      qwarn("Value overflow for '%s'", name.cstr());
      continue;
    }
    const float v = static_cast<float>(atof(value.cstr()));
    values[static_cast<size_t>(series)][static_cast<size_t>(n++)] = v;
    qdbg("value %s %f\n", name.cstr(), static_cast<double>(v));
  }
  return true;
}

void QMultiGraph::Paint(int, const QRect* rect) {
  const float h = rect ? static_cast<float>(rect->height) : 0.0f;
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.5f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (int i = 0; i < nameCount; i++) {
    const float lo = GetMin(i);
    float range = GetMax(i) - lo;
    if (range < 0.0001f) range = 1;
    glColor3f((i & 1) ? 0.5f : 1.0f, 0.5f, 0.5f);
    glBegin(GL_LINE_STRIP);
    for (int j = 0; j < GetCount(i); j++) {
      const float y = (GetValue(i, j) - lo) * h / range;
      qdbg("j=%d, v=%f, y=%f, range=%f\n", j, static_cast<double>(GetValue(i, j)),
           static_cast<double>(y), static_cast<double>(range));
      glVertex2f(30.0f * static_cast<float>(j), y);
    }
    glEnd();
  }
}
