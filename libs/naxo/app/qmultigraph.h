// QMultiGraph: up to 20 named series of up to 1000 values each, with a text
// log ("name value" lines) that it can read back, and a line-graph painter.
// The arrays are fixed so that logging allocates nothing. It owns its log
// file and its copy of the path.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "naxo/core/qstring.h"

class QRect;

class QMultiGraph {
 public:
  static constexpr int kMaxSeries = 20;
  static constexpr int kMaxValues = 1000;
  enum { NO_LOG = 1 };

  // Unless flags has NO_LOG, the log is created at path.
  QMultiGraph(const char* path, int flags = 0);
  ~QMultiGraph();
  QMultiGraph(const QMultiGraph&) = delete;
  QMultiGraph& operator=(const QMultiGraph&) = delete;

  // The series' index; a new one while fewer than 20 exist; -1 when full.
  int FindOrAddName(const char* name);
  void Log(const char* name, float value);
  float GetMin(int series) const;
  float GetMax(int series) const;
  int GetCount(int series) const;
  float GetValue(int series, int sample) const;
  int GetSeriesCount() const { return nameCount; }
  const char* GetName(int series) const;
  // Reads a log from the graph's own path into the series.
  bool Load(const char* shownPath = nullptr);
  void Paint(int unused, const QRect* rect);
  bool IsLogOpen() const { return logFile != nullptr; }

 private:
  FILE* logFile = nullptr;
  std::string path;
  std::array<std::array<float, kMaxValues>, kMaxSeries> values{};
  std::array<int, kMaxSeries> counts{};
  std::array<qstring, kMaxSeries> names;
  int nameCount = 0;
};
