/*
 * Checks QRect and QPoint through one table, whose rows run an operation and turn its result into
 * text. The Str overloads make text of a rectangle, a truth value or a number, so rows with
 * different result types share one string comparison. After applies an edit to a copy, which keeps
 * the common rectangle at 10,20,30,40 for the other rows.
 */
#include "naxo/core/qrect.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "naxo/core/qpoint.h"

namespace {

std::string Str(const QRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}
// Without this overload a bool would be promoted to int and print as 1 or 0, not as the words the
// table expects.
std::string Str(bool b) {
  return b ? "true" : "false";
}
std::string Str(int v) {
  return std::to_string(v);
}

// Takes the rectangle by value, so the edit works on a copy and the caller's rectangle stays as it
// was.
template <typename Fn>
std::string After(QRect r, Fn&& fn) {
  fn(r);
  return Str(r);
}

struct Case {
  const char* what;
  // Runs when the loop reaches the row, not while the table is built.
  std::function<std::string()> run;
  const char* expected;
};

TEST(QRectTest, OperationsTable) {
  const QRect r(10, 20, 30, 40);
  // Right and bottom edges lie outside: x 10 plus width 30 makes 40 the first column not
  // contained, and 39 the last one inside. Include keeps the far edges, so adding 0,0,5,5 moves
  // the corner to 0,0 and stretches the size to 40 by 60. Inset stops at size 1: 4 - 2 * 3 would
  // be -2, but the row expects 1.
  const Case cases[] = {
      {"fields in order", [&] { return Str(r); }, "10,20,30,40"},
      {"copy is member-wise",
       [&] {
         QRect c(r);
         return Str(c);
       },
       "10,20,30,40"},
      {"SetPos", [&] { return After(r, [](QRect& q) { q.SetPos(-5, 7); }); }, "-5,7,30,40"},
      {"SetSize", [&] { return After(r, [](QRect& q) { q.SetSize(1, 2); }); }, "10,20,1,2"},
      {"contains top-left", [&] { return Str(r.Contains(10, 20)); }, "true"},
      {"contains last pixel", [&] { return Str(r.Contains(39, 59)); }, "true"},
      {"right edge outside", [&] { return Str(r.Contains(40, 20)); }, "false"},
      {"bottom edge outside", [&] { return Str(r.Contains(10, 60)); }, "false"},
      {"left of it", [&] { return Str(r.Contains(9, 30)); }, "false"},
      {"overlap intersects", [&] { return Str(r.Intersects(QRect(39, 59, 5, 5))); }, "true"},
      {"touching edge does not", [&] { return Str(r.Intersects(QRect(40, 20, 5, 5))); }, "false"},
      {"inside intersects", [&] { return Str(r.Intersects(QRect(15, 25, 1, 1))); }, "true"},
      {"above does not", [&] { return Str(r.Intersects(QRect(10, 0, 30, 20))); }, "false"},
      {"include left and above",
       [&] { return After(r, [](QRect& q) { q.Include(QRect(0, 0, 5, 5)); }); }, "0,0,40,60"},
      {"include right and below",
       [&] { return After(r, [](QRect& q) { q.Include(QRect(50, 70, 10, 10)); }); }, "10,20,50,60"},
      {"include inside changes nothing",
       [&] { return After(r, [](QRect& q) { q.Include(QRect(12, 22, 2, 2)); }); }, "10,20,30,40"},
      {"intersect overlap",
       [&] { return After(r, [](QRect& q) { q.Intersect(QRect(30, 10, 100, 20)); }); },
       "30,20,10,10"},
      {"intersect inner",
       [&] { return After(r, [](QRect& q) { q.Intersect(QRect(12, 22, 2, 3)); }); }, "12,22,2,3"},
      {"intersect disjoint",
       [] {
         // The larger left and top win, 20 and 20. The smaller right edge, 10, lies before that,
         // so the size becomes 0 and not -10.
         return After(QRect(0, 0, 10, 10), [](QRect& q) { q.Intersect(QRect(20, 20, 5, 5)); });
       },
       "20,20,0,0"},
      {"intersect left of it",
       [] {
         return After(QRect(20, 20, 5, 5), [](QRect& q) { q.Intersect(QRect(0, 0, 10, 10)); });
       },
       "20,20,0,0"},
      {"disjoint keeps one side",
       [] { return After(QRect(0, 0, 10, 10), [](QRect& q) { q.Intersect(QRect(10, 0, 5, 5)); }); },
       "10,0,0,5"},
      {"inset", [&] { return After(r, [](QRect& q) { q.Inset(2); }); }, "12,22,26,36"},
      {"inset 4x4 by 3", [] { return After(QRect(0, 0, 4, 4), [](QRect& q) { q.Inset(3); }); },
       "3,3,1,1"},
      {"negative inset grows", [&] { return After(r, [](QRect& q) { q.Inset(-1); }); },
       "9,19,32,42"},
      {"empty width 0", [] { return Str(QRect(0, 0, 0, 5).IsEmpty()); }, "true"},
      {"empty negative height", [] { return Str(QRect(0, 0, 5, -1).IsEmpty()); }, "true"},
      {"not empty", [] { return Str(QRect(0, 0, 1, 1).IsEmpty()); }, "false"},
      {"area", [&] { return Str(r.GetArea()); }, "1200"},
      {"huge values do not overflow",
       [] { return Str(QRect(INT_MAX - 1, 0, INT_MAX, 1).Contains(INT_MAX, 0)); }, "true"},
      {"point default",
       [] {
         QPoint p;
         return Str(p.x) + "," + Str(p.y);
       },
       "0,0"},
      {"point values",
       [] {
         QPoint p(-3, 4);
         return Str(p.x) + "," + Str(p.y);
       },
       "-3,4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.run(), c.expected) << c.what;
}

}  // namespace
