/*
 * Converts between calendar fields and a stored count of seconds through the C library's local
 * time. Text, numeric dates and today's date all enter through Set, where mktime turns them into
 * the stored time. The readers go the other way: Format runs strftime on that time, and Field
 * reads the result back as a number. The stepping methods walk back in days of 86400 seconds until
 * the local calendar matches.
 */
#include "naxo/core/qdate.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "naxo/core/qdebug.h"
#include "naxo/core/qtime.h"

namespace {

constexpr int64_t kDaySeconds = 86400;

bool Local(int64_t t, std::tm* tm) {
  std::time_t value = static_cast<std::time_t>(t);
  return localtime_r(&value, tm) != nullptr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-y2k"
bool Format(char* out, size_t size, const char* format, int64_t t) {
  std::tm tm{};
  out[0] = 0;
  if (!Local(t, &tm)) return false;
  // strftime returns 0 when the text does not fit and leaves the buffer's contents unspecified, so
  // it is emptied; the call still counts as a success.
  if (std::strftime(out, size, format, &tm) == 0) out[0] = 0;
  return true;
}
#pragma GCC diagnostic pop

}  // namespace

const char* QDate::ToString(int style) const {
  static constexpr const char* kStyles[] = {"%d-%m",    "%d",     "%Y-%m-%d", "%d-%m-%Y",
                                            "%d-%m-%y", "%Y%m%d", "%d-%b-%y"};
  thread_local char buffer[256];
  if (style < 0 || style >= static_cast<int>(sizeof(kStyles) / sizeof(kStyles[0]))) {
    std::snprintf(buffer, sizeof(buffer), "<QDate bad fmt>");
    return buffer;
  }
  Format(buffer, sizeof(buffer), kStyles[style], time);
  return buffer;
}

int64_t QDate::Set(const char* text) {
  // A bounded copy with the separators cut; what is missing reads as 0.
  char copy[12] = {};
  // "2024-02-29" becomes three strings at offsets 0, 5 and 8 once the characters at 4 and 7 are
  // cut.
  QStrNCopy(copy, sizeof(copy), text ? text : "");
  copy[4] = 0;
  copy[7] = 0;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_isdst stays as now has it: every date then carries the same offset,
  // so differences between dates are whole days.
  tm.tm_hour = 1;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_year = std::atoi(copy) - 1900;
  tm.tm_mon = std::atoi(copy + 5) - 1;
  tm.tm_mday = std::atoi(copy + 8);
  // mktime normalises fields that are out of range: 31 April is stored as 1 May. QDateIsValid
  // tells such dates apart.
  time = static_cast<int64_t>(std::mktime(&tm));
  return time;
}

int64_t QDate::SetDate(int day, int month, int year) {
  char text[48];
  // Set reads fixed offsets, so the month is padded and the year must have four digits; the day
  // comes last and needs no padding: "2024-03-5".
  std::snprintf(text, sizeof(text), "%d-%s%d-%d", year, month < 10 ? "0" : "", month, day);
  return Set(text);
}

int64_t QDate::SetToday() {
  return Set(QCurrentDate("%Y-%m-%d"));
}

int QDate::DaysUntil(const QDate& other) const {
  return static_cast<int>((other.time - time) / kDaySeconds);
}

void QDate::AddDays(int n) {
  // kDaySeconds is 64-bit, so the product is too and a large n does not overflow an int.
  time += n * kDaySeconds;
}

void QDate::Subtract(const QDate&) {
  qfatal("QDate:Subtract NYI");
}

int QDate::Field(const char* format) const {
  char text[16];
  if (!Format(text, sizeof(text), format, time)) return 0;
  return std::atoi(text);
}

int QDate::GetDay() const {
  return Field("%d");
}
int QDate::GetMonth() const {
  return Field("%m");
}
int QDate::GetYear() const {
  return Field("%Y");
}

int QDate::GetWeek(int kind) const {
  return Field(kind == 0 ? "%U" : kind == 1 ? "%V" : "%W");
}

int QDate::GetWeekDay() const {
  return Field("%w");
}

bool QDate::IsWeekend() const {
  int day = GetWeekDay();
  return day == 0 || day == 6;
}

// The steps stop when local time cannot hold the date, instead of looping.
void QDate::ToMonday() {
  std::tm tm{};
  // A Monday stays where it is, and a Sunday goes back six days.
  for (int i = 0; i < 7 && Local(time, &tm) && tm.tm_wday != 1; i++)
    time -= kDaySeconds;
}

void QDate::ToSaturday() {
  std::tm tm{};
  for (int i = 0; i < 7 && Local(time, &tm) && tm.tm_wday != 6; i++)
    time -= kDaySeconds;
}

int QDate::ToFirstOfMonth() {
  std::tm tm{};
  for (int i = 0; i < 31 && Local(time, &tm) && tm.tm_mday != 1; i++)
    time -= kDaySeconds;
  return 1;
}

bool QDateIsValid(int day, int month, int year) {
  if (day <= 0) return false;
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return day <= 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return day <= 30;
    case 2: {
      if (day < 29) return true;
      if (day > 29) return false;
      // The leap year is measured: 1 January 2024 to 1 January 2025 is 366 days, while from 2023
      // to 2024 it is 365, so 29 February 2023 is refused.
      QDate first;
      QDate next;
      first.SetDate(1, 1, year);
      next.SetDate(1, 1, year + 1);
      return first.DaysUntil(next) == 366;
    }
    default:
      return false;
  }
}
