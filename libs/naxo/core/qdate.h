// QDate: a calendar date held as seconds since 1970-01-01 00:00:00 UTC and
// read in local time for every calendar operation; the table and graph
// widgets use it for day differences and week arithmetic. Dates are set at
// 01:00 local time, so an hour of daylight-saving shift never changes the day.
// ToString returns a per-thread buffer that the next call overwrites.
#pragma once

#include <cstdint>

class QDate {
 public:
  QDate() = default;

  bool operator==(const QDate& d) const { return time == d.time; }
  bool operator<(const QDate& d) const { return time < d.time; }
  bool operator<=(const QDate& d) const { return time <= d.time; }
  bool operator>(const QDate& d) const { return time > d.time; }
  bool operator>=(const QDate& d) const { return time >= d.time; }

  // Style 0 "%d-%m", 1 "%d", 2 "%Y-%m-%d", 3 "%d-%m-%Y", 4 "%d-%m-%y",
  // 5 "%Y%m%d", 6 "%d-%b-%y"; another style gives "<QDate bad fmt>", a time
  // that local time cannot hold "".
  const char* ToString(int style) const;
  // Parses "yyyy-mm-d..." (year at 0-3, month at 5-6, day from 8; numbers that
  // do not parse count as 0) at 01:00 local time; returns the new time.
  int64_t Set(const char* text);
  int64_t SetDate(int day, int month, int year);
  int64_t SetToday();

  // Whole days from this date to the other, truncated toward zero.
  int DaysUntil(const QDate& other) const;
  void AddDays(int n);
  // Not provided: ends the program with a fatal message.
  [[noreturn]] void Subtract(const QDate& other);

  int GetDay() const;
  int GetMonth() const;
  int GetYear() const;
  // Kind 0 "%U" (weeks from Sunday), 1 "%V" (ISO 8601), other "%W".
  int GetWeek(int kind) const;
  // 0 (Sunday) .. 6.
  int GetWeekDay() const;
  bool IsWeekend() const;
  // Step back a day at a time to a Monday / a Saturday / the 1st.
  void ToMonday();
  void ToSaturday();
  int ToFirstOfMonth();

  int64_t GetTimeValue() const { return time; }

 private:
  int Field(const char* format) const;

  int64_t time = 0;
};

// Whether day.month.year is a calendar date (years of 366 days take 29 Feb).
bool QDateIsValid(int day, int month, int year);
