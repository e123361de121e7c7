/*
 * Checks QDate and the time functions against a calendar table, fixed timestamps and the current
 * clock. Results depend on the process-wide time zone, so QDateTest sets Berlin before a test and
 * the others pin the zone they need. Make() turns ISO text into a date and ToString(2) turns it
 * back, which lets most checks compare plain text. Where the output depends on the current time,
 * Shaped() compares only its form.
 */
#include "naxo/core/qdate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "naxo/core/qtime.h"

namespace {

// Calendar operations read local time: pin the zone for each test.
void PinZone(const char* zone) {
  // The last argument replaces a TZ that is already set; without tzset() the C library could go on
  // using the old zone.
  setenv("TZ", zone, 1);
  tzset();
}

class QDateTest : public ::testing::Test {
 protected:
  // Berlin has summer time, so steps of whole days also cross days of 23 and 25 hours.
  void SetUp() override { PinZone("Europe/Berlin"); }
};

// True when text has the shape: '9' stands for a digit, 'A' for an upper-case
// and 'a' for a lower-case letter, anything else for itself.
bool Shaped(const char* text, const char* shape) {
  // The shape drives the loop. A text that is too short fails at its terminating zero, which
  // matches no shape character, so nothing beyond its end is read.
  for (; *shape; shape++, text++) {
    char c = *text;
    bool ok = *shape == '9'   ? c >= '0' && c <= '9'
              : *shape == 'A' ? c >= 'A' && c <= 'Z'
              : *shape == 'a' ? c >= 'a' && c <= 'z'
                              : c == *shape;
    if (!ok) return false;
  }
  // Rejects a text that goes on after the shape has ended.
  return *text == 0;
}

QDate Make(const std::string& isoDate) {
  QDate d;
  d.Set(isoDate.c_str());
  return d;
}

// Every day of the Python table: fields, the three week numbers, the
// weekday and the ISO text; every diff line: DaysUntil.
TEST_F(QDateTest, MatchesPythonCalendar) {
  // A "day" line holds the ISO date, the ISO week, the week counted from Sunday, the week counted
  // from Monday and the weekday, with 0 for Sunday. A "diff" line holds two dates and the days
  // between them.
  std::ifstream in(std::string(TOVIK_TEST_DATA) + "/qdate_calendar.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int days = 0;
  int diffs = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "day") {
      std::string iso;
      int isoWeek = 0, sundayWeek = 0, mondayWeek = 0, weekday = 0;
      words >> iso >> isoWeek >> sundayWeek >> mondayWeek >> weekday;
      QDate d;
      // Cuts the fields out by position: "2010-07-05" gives day 5, month 7 and year 2010. atoi()
      // reads decimal, so a leading zero does no harm.
      d.SetDate(std::atoi(iso.substr(8).c_str()), std::atoi(iso.substr(5, 2).c_str()),
                std::atoi(iso.substr(0, 4).c_str()));
      EXPECT_STREQ(d.ToString(2), iso.c_str());
      EXPECT_EQ(d.GetYear(), std::atoi(iso.substr(0, 4).c_str())) << iso;
      EXPECT_EQ(d.GetWeek(1), isoWeek) << iso;
      EXPECT_EQ(d.GetWeek(0), sundayWeek) << iso;
      EXPECT_EQ(d.GetWeek(2), mondayWeek) << iso;
      EXPECT_EQ(d.GetWeekDay(), weekday) << iso;
      EXPECT_EQ(d.IsWeekend(), weekday == 0 || weekday == 6) << iso;
      days++;
    } else if (kind == "diff") {
      std::string from, to;
      int expected = 0;
      words >> from >> to >> expected;
      EXPECT_EQ(Make(from).DaysUntil(Make(to)), expected) << from << " -> " << to;
      diffs++;
    }
  }
  // An empty or shortened table would pass the loop with few checks or none; these lower bounds
  // make that fail.
  EXPECT_GT(days, 150);
  EXPECT_GT(diffs, 150);
}

TEST_F(QDateTest, SetDateIsOneInTheMorning) {
  const struct {
    const char* zone;
    int64_t expected;  // 2010-07-05 01:00 in that zone
  } zones[] = {{"UTC", 1278291600}, {"Asia/Tokyo", 1278291600 - 9 * 3600}};
  // Tokyo is nine hours ahead of UTC, so one in the morning comes 9 * 3600 seconds earlier there.
  for (const auto& z : zones) {
    PinZone(z.zone);
    QDate d;
    EXPECT_EQ(d.SetDate(5, 7, 2010), z.expected) << z.zone;
    EXPECT_EQ(d.GetTimeValue(), z.expected);
    EXPECT_EQ(d.GetDay(), 5);
    EXPECT_EQ(d.GetMonth(), 7);
  }
}

TEST_F(QDateTest, ToStringStyles) {
  QDate d = Make("2010-07-05");
  const char* expected[] = {"05-07",    "05",       "2010-07-05", "05-07-2010",
                            "05-07-10", "20100705", "05-Jul-10"};
  // The style number is the index into the table; numbers on either side of 0..6 give the error
  // text.
  for (int style = 0; style < 7; style++)
    EXPECT_STREQ(d.ToString(style), expected[style]);
  EXPECT_STREQ(d.ToString(7), "<QDate bad fmt>");
  EXPECT_STREQ(d.ToString(-1), "<QDate bad fmt>");
}

TEST_F(QDateTest, ParsingToleratesShortAndJunkText) {
  // Only the year given: month and day read as 0, which mktime carries back.
  EXPECT_STREQ(Make("2010").ToString(2), "2009-11-30");
  EXPECT_STREQ(Make("2010-07-5 and more text").ToString(2), "2010-07-05");
  QDate d;
  d.Set(nullptr);  // no crash; reads as all zeros
}

TEST_F(QDateTest, DayStepsAndComparisons) {
  QDate sunday = Make("2010-03-28");  // also Berlin's switch to summer time
  QDate monday = sunday;
  // ToMonday() goes back, never forward: Sunday the 28th moves six days to the 22nd. ToSaturday()
  // below does the same from Friday the 26th to the 20th.
  monday.ToMonday();
  EXPECT_STREQ(monday.ToString(2), "2010-03-22");
  QDate again = monday;
  again.ToMonday();
  EXPECT_TRUE(again == monday) << "a Monday does not move";

  QDate saturday = Make("2010-03-26");
  saturday.ToSaturday();
  EXPECT_STREQ(saturday.ToString(2), "2010-03-20");

  QDate first = Make("2010-03-31");
  EXPECT_EQ(first.ToFirstOfMonth(), 1);
  EXPECT_STREQ(first.ToString(2), "2010-03-01");

  QDate later = Make("2010-03-01");
  // These 30 days include 28 March, which has only 23 hours in Berlin, and the date must still
  // come out as the 31st.
  later.AddDays(30);
  EXPECT_STREQ(later.ToString(2), "2010-03-31");
  later.AddDays(-31);
  EXPECT_STREQ(later.ToString(2), "2010-02-28");

  QDate a = Make("2010-03-01");
  QDate b = Make("2010-03-02");
  EXPECT_TRUE(a < b && a <= b && b > a && b >= a && !(a == b));
  EXPECT_TRUE(a <= a && a >= a && !(a < a));
}

TEST_F(QDateTest, DateBeyondLocalTime) {
  QDate d = Make("2010-07-05");
  for (int i = 0; i < 600; i++)
    d.AddDays(2000000000);  // some 3 billion years on
  // The year no longer fits the int field of struct tm, so there is no local date: the text is
  // empty and the day is 0.
  EXPECT_STREQ(d.ToString(2), "");
  EXPECT_EQ(d.GetDay(), 0);
  QDate copy = d;
  copy.ToMonday();  // returns instead of stepping back forever
  copy.ToSaturday();
  EXPECT_EQ(copy.ToFirstOfMonth(), 1);
  // None of the three calls may have moved the date.
  EXPECT_TRUE(copy == d);
}

TEST_F(QDateTest, DateValidity) {
  // The leap-year rows cover the century rule: 1900 is divisible by 100 but not by 400 and has no
  // 29 February, while 2000 has one.
  const struct {
    int day, month, year;
    bool valid;
  } cases[] = {{29, 2, 2000, true},  {29, 2, 1900, false}, {29, 2, 2004, true},
               {29, 2, 2010, false}, {28, 2, 2010, true},  {30, 2, 2000, false},
               {31, 4, 2010, false}, {30, 4, 2010, true},  {31, 12, 2010, true},
               {32, 1, 2010, false}, {0, 1, 2010, false},  {-1, 1, 2010, false},
               {1, 0, 2010, false},  {1, 13, 2010, false}};
  for (const auto& c : cases)
    EXPECT_EQ(QDateIsValid(c.day, c.month, c.year), c.valid)
        << c.day << "." << c.month << "." << c.year;
}

TEST_F(QDateTest, SubtractIsFatal) {
  QDate a;
  // gtest runs the statement in a child process, so the exit with code 1 does not end the test
  // run.
  EXPECT_EXIT(a.Subtract(QDate()), ::testing::ExitedWithCode(1), "");
}

TEST(QTimeTest, CurrentDateAndTimeTexts) {
  // With local time equal to UTC, the results can be compared with gmtime_r() and the stamp must
  // end in +0000.
  PinZone("UTC");
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  EXPECT_TRUE(Shaped(QCurrentDate(), "99-99-9999"));
  EXPECT_TRUE(Shaped(QCurrentTime(), "99:99:99"));
  EXPECT_EQ(std::atoi(QCurrentDate("%Y")), tm.tm_year + 1900);
  EXPECT_EQ(QGetYear(), tm.tm_year + 1900);
  EXPECT_EQ(QGetMonth(), tm.tm_mon + 1);
  // The range for seconds includes 60 because struct tm allows for a leap second.
  int s = QGetSeconds(), m = QGetMinutes(), h = QGetHours(), d = QGetDay();
  EXPECT_TRUE(s >= 0 && s <= 60 && m >= 0 && m < 60 && h >= 0 && h < 24 && d >= 1 && d <= 31);
  EXPECT_TRUE(Shaped(QWebTimeStamp(), "[99/Aaa/9999:99:99:99 +0000]")) << QWebTimeStamp();
}

TEST(QTimeTest, FormatTime) {
  PinZone("Asia/Tokyo");
  // A null format selects the default one. The timestamp is 01:00 UTC, which is 10:00 in Tokyo.
  EXPECT_STREQ(QFormatTime(nullptr, 1278291600), "05-07-10/10:00:00");
  EXPECT_STREQ(QFormatTime("%Y-%m-%d %H:%M", 1278291600), "2010-07-05 10:00");
  // Longer than the 40-byte result: empty rather than cut in the middle.
  EXPECT_STREQ(QFormatTime("%Y-%m-%d %Y-%m-%d %Y-%m-%d %Y-%m-%d", 1278291600), "");
  // The 2 and the 0 in the shape stand for themselves, so a year taken from the timestamp 0,
  // around 1970, would not match.
  EXPECT_TRUE(Shaped(QFormatTime("%Y", 0), "2099")) << "0 is now";
}

TEST(QTimeTest, StrNCopy) {
  // Filled beforehand, so that a write shows up even for size 0.
  char out[8] = "xxxxxxx";
  QStrNCopy(out, 0, "abc");
  EXPECT_STREQ(out, "xxxxxxx") << "size 0 touches nothing";
  QStrNCopy(out, 1, "abc");
  EXPECT_STREQ(out, "");
  // The size counts the terminating zero: 4 leaves room for three characters.
  QStrNCopy(out, 4, "abcdef");
  EXPECT_STREQ(out, "abc");
  QStrNCopy(out, 8, "ab");
  EXPECT_STREQ(out, "ab");
}

}  // namespace
