// The buffers come from the counting allocators, like every library buffer, so that the
// memory report counts strings too; growth stays exact (a new block of the new size).

#include "naxo/core/qstring.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/core/qchar.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsafefile.h"

namespace {

// Both environment sizes include the terminator, so Convertenv yields at most 10239 characters and
// looks up names of at most 255.
constexpr int kEnvResultSize = 10240;
constexpr int kEnvNameSize = 256;
constexpr int kMaxIdLength = 255;

// Lengths above this cannot be held in the int capacity with room for the spare characters.
constexpr size_t kMaxLength = INT_MAX - 64;

// Takes a size_t so that callers can pass the sum of two lengths before it is narrowed; added as
// int, two large lengths could overflow unnoticed.
int CheckedLength(size_t n) {
  if (n > kMaxLength) qfatal("qstring:Resize realloc failed");
  return static_cast<int>(n);
}

int WideLength(const char16_t* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n])
    n++;
  return CheckedLength(n);
}

// Folds only A to Z, whatever the locale: 'A' (65) becomes 'a' (97), while accented Latin-1
// letters stay as they are. Equality and order in the comparison operators both rest on this one
// rule.
char FoldAZ(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsAsciiAlnum(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Value of one hexadecimal digit character; any other character gives 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// A block of n units holding the first kept units of old, which is freed.
template <typename T>
T* Regrow(T* old, int kept, int n) {
  // The new block is made before the old one is released, because the characters are copied
  // straight across. kept must not exceed the size of either block, and units of the new block
  // beyond kept are left unset.
  auto* grown = static_cast<T*>(qmalloc(static_cast<size_t>(n) * sizeof(T)));
  if (!grown) qfatal("qstring:Resize realloc failed");
  if (old) {
    if (kept > 0) memcpy(grown, old, static_cast<size_t>(kept) * sizeof(T));
    qfree(old);
  }
  return grown;
}

// Takes the pointer by reference and nulls it, so a second Free or the destructor finds nothing
// left to release.
template <typename T>
void FreeBuffer(T*& buffer) {
  if (buffer) qfree(buffer);
  buffer = nullptr;
}

// Evaluates "0x" followed by up to n characters of s.
int HexGroup(const char* s, int n) {
  // The 8 bytes hold "0x", up to 5 characters and the terminator; the callers pass n as 4 or 2.
  // The text "0041" is evaluated as "0x0041", giving 65.
  char buf[8];
  snprintf(buf, sizeof(buf), "0x%.*s", n, s);
  return Eval(buf);
}

// The string's characters as code units, for comparisons across the two kinds.
unsigned Unit(const char* t, const char16_t* w, int i) {
  // The byte goes through unsigned char because a plain char may be signed: the byte 0xE9 has to
  // equal the unit 0x00E9, not become a huge unsigned number.
  return w ? static_cast<unsigned>(w[i]) : static_cast<unsigned char>(t[i]);
}

// A shorter string differs at its terminator, so the loop stops there and reads past the end of
// neither text.
bool SameUnits(const char* t1, const char16_t* w1, const char* t2, const char16_t* w2) {
  for (int i = 0;; i++) {
    unsigned a = Unit(t1, w1, i);
    unsigned b = Unit(t2, w2, i);
    if (a != b) return false;
    if (a == 0) return true;
  }
}

bool FoldEqual(const char* a, const char* b) {
  for (int i = 0;; i++) {
    if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
    // The folded characters are known to be equal here, so a terminator in a is also the
    // terminator of b.
    if (a[i] == 0) return true;
  }
}

// An empty UCS-2 text to read from when a wide string holds no buffer, as is the case after Free.
const char16_t kNoWide[1] = {0};

}  // namespace

// Construction, destruction and assignment

qstring::qstring(int size) {
  // At least one unit is needed, since Resize makes no buffer for less and the new string could
  // not hold its terminator.
  if (size < 1) size = 1;
  Resize(size);
}

qstring::qstring(const char* s) {
  if (!s) {
    Resize(kDefaultSize);
    return;
  }
  int len = CheckedLength(strlen(s));
  // CheckedLength keeps len at least 64 below INT_MAX, so adding the spare characters cannot
  // overflow. "abc" gets a capacity of 35.
  Resize(len + kDefaultSize);
  memcpy(text, s, static_cast<size_t>(len) + 1);
}

// Only the kind is taken from the source. It has to be set before Resize runs, because Resize
// chooses the 8-bit or the UCS-2 buffer by this flag.
qstring::qstring(const qstring& s) : flags(s.flags & kWide) {
  if (IsWide()) {
    const char16_t* src = s.wtext ? s.wtext : kNoWide;
    int len = WideLength(src);
    Resize(len + kDefaultSize + 1);
    memcpy(wtext, src, (static_cast<size_t>(len) + 1) * sizeof(char16_t));
  } else {
    const char* src = s.cstr();
    int len = CheckedLength(strlen(src));
    Resize(len + kDefaultSize + 1);
    memcpy(text, src, static_cast<size_t>(len) + 1);
  }
}

// A b of 0 means the end of s, so ("hello", 1, 0) gives "ello" and (s, 0, 0) gives all of s, never
// an empty piece. Positions are clamped to the text and then ordered: ("hello", 4, 1) gives "ell".
// The buffer is exact, without spare characters.
qstring::qstring(const char* s, int a, int b) {
  int len = s ? CheckedLength(strlen(s)) : 0;
  if (b == 0 || b > len) b = len;
  if (a > len) a = len;
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  int lo = a < b ? a : b;
  int hi = a < b ? b : a;
  int count = hi - lo;
  Resize(count + 1);
  if (count) memcpy(text, s + lo, static_cast<size_t>(count));
  text[count] = 0;
}

qstring::~qstring() {
  FreeBuffer(text);
  FreeBuffer(wtext);
}

qstring& qstring::operator=(const char* s) {
  // Null empties the string but keeps its buffer and its kind; a UCS-2 string stays UCS-2.
  if (!s) {
    Clear();
    return *this;
  }
  if (IsWide()) {
    // s cannot point into the UCS-2 buffer that is dropped here.
    Free();
    // The flag must be cleared before the Resize below, which would otherwise make a UCS-2 buffer
    // and leave text null.
    flags &= ~kWide;
  }
  int len = CheckedLength(strlen(s));
  // A text inside our own buffer always fits, so Resize cannot move it away.
  Resize(len + 1);
  // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): Resize(n >= 1) leaves a buffer
  memmove(text, s, static_cast<size_t>(len) + 1);
  return *this;
}

qstring& qstring::operator=(const qstring& s) {
  if (this == &s) return *this;
  // The copy takes over the kind of the source even when a UCS-2 source holds no buffer; the
  // result is then an empty UCS-2 string.
  if (s.IsWide()) return *this = s.wtext ? s.wtext : kNoWide;
  return *this = s.cstr();
}

qstring& qstring::operator=(const char16_t* s) {
  if (!s) {
    Clear();
    return *this;
  }
  int len = WideLength(s);
  // Copy first: s may point into the buffer that is dropped.
  auto* copy = Regrow<char16_t>(nullptr, 0, len + 1);
  memcpy(copy, s, (static_cast<size_t>(len) + 1) * sizeof(char16_t));
  Free();
  flags |= kWide;
  wtext = copy;
  // Free has set the capacity to 0, so it is set again by hand for the block installed here, which
  // has no spare units.
  capacity = len + 1;
  return *this;
}

// Always ends as an 8-bit string. The default 32 characters are ample for a 32-bit int, whose
// longest form "-2147483648" needs 12 with its terminator.
qstring& qstring::operator=(int n) {
  if (IsWide()) {
    Free();
    flags &= ~kWide;
  }
  Resize(kDefaultSize);
  snprintf(text, static_cast<size_t>(capacity), "%d", n);
  return *this;
}

// Only grows: a smaller n leaves buffer and text as they are. The whole old block is copied, so
// the text keeps its terminator, but the added units are unset. A first buffer starts as an empty
// string. Growth moves the text, so pointers taken earlier from cstr or operator[] become invalid.
void qstring::Resize(int n) {
  // A missing buffer is always made, so that a successful Resize(n >= 1) leaves one.
  bool held = IsWide() ? wtext != nullptr : text != nullptr;
  // An n below 1 never makes a buffer, so Resize(0) on a string without one leaves it without one.
  if (capacity >= n && (held || n < 1)) return;
  const int kept = held ? (capacity < n ? capacity : n) : 0;
  if (IsWide()) {
    wtext = Regrow(wtext, kept, n);
    if (!held) wtext[0] = 0;
  } else {
    text = Regrow(text, kept, n);
    if (!held) text[0] = 0;
  }
  capacity = n;
}

void qstring::Clear() {
  if (text) text[0] = 0;
  if (wtext) wtext[0] = 0;
}

// Gives null for an 8-bit string, and also for a UCS-2 string that holds no buffer.
char16_t* qstring::EmptyWide() {
  Clear();
  return wtext;
}

// The kind flag stays, so a freed UCS-2 string is still wide with a null wtext. After Free both
// pointers may be null, which is why the other methods test them before use.
void qstring::Free() {
  FreeBuffer(text);
  FreeBuffer(wtext);
  capacity = 0;
}

// Appending and concatenating

qstring& qstring::operator+=(const char* s) {
  if (!s || !*s) return *this;
  if (IsWide()) {
    qerr("qstring:operator+=(const char*) nyi for unicode");
    return *this;
  }
  int len = GetLength();
  int add = CheckedLength(strlen(s));
  // Each length fits by itself, but the sum may not; it is checked before the int addition in
  // Resize.
  CheckedLength(static_cast<size_t>(len) + static_cast<size_t>(add));
  // s may be (a part of) our own text, which the reallocation would move.
  ptrdiff_t inside = -1;
  if (text && s >= text && s < text + capacity) inside = s - text;
  Resize(len + add + 1);
  // Resize may have freed the block s pointed into, so s is found again at the same offset in the
  // new one.
  if (inside >= 0) s = text + inside;
  memmove(text + len, s, static_cast<size_t>(add));
  // Written by position rather than copied from s: in s += s with "ab", the copied characters land
  // on the terminator at index 2, which was also the end of the source.
  text[len + add] = 0;
  return *this;
}

qstring& qstring::operator+=(const qstring& s) {
  // A UCS-2 s adds its 8-bit view, the placeholder text, and not its characters.
  return *this += s.cstr();
}

void qstring::Append(const qstring& s) {
  *this += s.cstr();
}

qstring& qstring::operator+=(char c) {
  // A zero character would add nothing visible, so it is ignored.
  if (c == 0) return *this;
  char buf[2] = {c, 0};
  return *this += buf;
}

qstring& qstring::operator+=(int n) {
  char buf[16];
  snprintf(buf, sizeof(buf), "%d", n);
  return *this += buf;
}

qstring& qstring::operator+=(long n) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%ld", n);
  return *this += buf;
}

qstring& qstring::operator+=(float f) {
  // The largest float has 39 digits before the point; with sign, point and 6 decimals that makes
  // 47 characters, which fits. 1.5 is appended as "1.500000".
  char buf[64];
  snprintf(buf, sizeof(buf), "%f", static_cast<double>(f));
  return *this += buf;
}

qstring qstring::operator+(const qstring& s) const {
  return *this + s.cstr();
}

qstring qstring::operator+(const char* s) const {
  // With nothing to add, the result is a plain copy and keeps the kind; otherwise the result is
  // 8-bit and a UCS-2 left side enters as its placeholder text.
  if (!s || !*s) return qstring(*this);
  const char* mine = cstr();
  int len = CheckedLength(strlen(mine));
  int add = CheckedLength(strlen(s));
  CheckedLength(static_cast<size_t>(len) + static_cast<size_t>(add));
  // Built without spare characters and then copied explicitly. Returning this object directly
  // could skip the copy constructor and with it the spare room: "ab" + "cd" is built with capacity
  // 5 and returned with 37.
  qstring exact(len + add + 1);
  memcpy(exact.text, mine, static_cast<size_t>(len));
  memcpy(exact.text + len, s, static_cast<size_t>(add));
  exact.text[len + add] = 0;
  // Returned through the copy constructor, which gives the usual 32 spare characters.
  return qstring(exact);
}

// Comparison

bool qstring::operator==(const char* s) const {
  // Null compares as the empty string, here and in operator!= with a const char*, which calls this
  // method.
  if (!s) s = "";
  if (IsWide()) return SameUnits(s, nullptr, nullptr, wtext ? wtext : kNoWide);
  return strcmp(cstr(), s) == 0;
}

static bool Equal(const qstring& x, const qstring& y) {
  if (!x.IsWide() && !y.IsWide()) return strcmp(x.cstr(), y.cstr()) == 0;
  return SameUnits(x.IsWide() ? nullptr : x.cstr(), x.IsWide() ? x.GetWide() : nullptr,
                   y.IsWide() ? nullptr : y.cstr(), y.IsWide() ? y.GetWide() : nullptr);
}

bool operator==(const qstring& x, const qstring& y) {
  if (x.IsWide() || y.IsWide()) qwarn("qstring::friend operator==(qstring&x,qstring&y) NYI");
  return Equal(x, y);
}

bool operator!=(const qstring& x, const qstring& y) {
  if (x.IsWide() || y.IsWide()) qwarn("qstring::friend operator!=(qstring&x,qstring&) NYI");
  return !Equal(x, y);
}

bool operator!=(const qstring& x, const char* s) {
  if (x.IsWide()) qwarn("qstring::friend operator!=(qstring&x,const char*) NYI");
  return !(x == s);
}

// Compares byte by byte after folding A to Z, as unsigned values, so accented letters sort after
// ASCII ones. A prefix sorts first: "ab" is less than "ABC".
bool qstring::operator<(const qstring& s) const {
  const char* a = cstr();
  const char* b = s.cstr();
  for (int i = 0;; i++) {
    // The end of b is tested first, so two texts that end together are not less than each other.
    if (b[i] == 0) return false;
    if (a[i] == 0) return true;
    auto ca = static_cast<unsigned char>(FoldAZ(a[i]));
    auto cb = static_cast<unsigned char>(FoldAZ(b[i]));
    if (ca != cb) return ca < cb;
  }
}

// Equality inside the ordering operators ignores A-Z case, unlike operator==. "ABC" <= "abc" and
// "ABC" >= "abc" are both true although == finds the two different.
bool qstring::operator<=(const qstring& s) const {
  return FoldEqual(cstr(), s.cstr()) || *this < s;
}

bool qstring::operator>=(const qstring& s) const {
  return FoldEqual(cstr(), s.cstr()) || !(*this < s);
}

bool qstring::operator>(const qstring& s) const {
  return !(*this < s) && !FoldEqual(cstr(), s.cstr());
}

bool qstring::IsEmpty() const {
  if (IsWide()) return !wtext || wtext[0] == 0;
  return !text || text[0] == 0;
}

bool qstring::IsNotEmpty() const {
  return !IsEmpty();
}

// Access and search

char* qstring::operator[](int i) {
  if (IsWide()) {
    // No 8-bit buffer to point into: hand out a terminator that writes cannot escape from.
    thread_local char scratch[1];
    // Reset on every call, since an earlier caller may have written into the shared byte.
    scratch[0] = 0;
    if (i != 0) qwarn("qstring(%s): ([]) index %d out of range (0..%d)", kUnicodeView, i, 0);
    return scratch;
  }
  // A buffer is made when there is none, so the caller gets a writable pointer. It stays valid
  // only until the buffer is reallocated or freed.
  if (!text) Resize(1);
  int len = GetLength();
  // The index len is accepted and points at the terminator; anything further out is reported and
  // also gives the terminator.
  if (i < 0 || i > len) {
    qwarn("qstring(%s): ([]) index %d out of range (0..%d)", text, i, len);
    return text + len;
  }
  return text + i;
}

// Cannot make a buffer because it is const, so it reads through cstr; on a UCS-2 string it indexes
// the placeholder text.
const char* qstring::operator[](int i) const {
  const char* t = cstr();
  int len = CheckedLength(strlen(t));
  if (i < 0 || i > len) {
    qwarn("qstring(%s): (const[]) index %d out of range (0..%d)", t, i, len);
    return t + len;
  }
  return t + i;
}

// Counted anew on every call, because the length is not stored. Edits made through operator[] or
// by writing a terminator therefore need no bookkeeping, but calls inside loops cost a full scan.
int qstring::GetLength() const {
  if (IsWide()) return WideLength(wtext);
  return text ? CheckedLength(strlen(text)) : 0;
}

int qstring::FindChar(int c) const {
  if (IsWide()) {
    auto unit = static_cast<char16_t>(c & 0xFFFF);
    if (unit == 0 || !wtext) return -1;
    for (int i = 0; wtext[i]; i++) {
      if (wtext[i] == unit) return i;
    }
    return -1;
  }
  // Only the low byte counts, so a Latin-1 letter passed as a negative char is still found: -23 &
  // 0xFF is 0xE9.
  auto byte = static_cast<char>(c & 0xFF);
  // strchr would find the terminator for a zero byte, so zero is refused first.
  if (byte == 0 || !text) return -1;
  const char* p = strchr(text, byte);
  return p ? static_cast<int>(p - text) : -1;
}

int qstring::Find(const char* s) const {
  if (IsWide()) {
    qerr("qstring:Find() nyi for unicode");
    return -1;
  }
  // strstr matches an empty pattern at position 0; here an empty or null pattern counts as not
  // found.
  if (!s || !*s || IsEmpty()) return -1;
  const char* p = strstr(text, s);
  return p ? static_cast<int>(p - text) : -1;
}

bool qstring::Contains(const char* s) const {
  if (IsWide()) {
    qwarn("qstring:Contains(const char*) NYI for UC");
    return false;
  }
  return Find(s) >= 0;
}

bool qstring::ContainsUppercase() const {
  if (IsWide()) {
    qwarn("qstring:ContainsUppercase() NYI for UC");
    return false;
  }
  for (const char* p = cstr(); *p; p++) {
    if (*p >= 'A' && *p <= 'Z') return true;
  }
  return false;
}

int qstring::Count(char c) const {
  if (IsWide()) {
    qwarn("qstring:Count(c) NYI for UC");
    return 0;
  }
  int n = 0;
  for (const char* p = cstr(); *p; p++) {
    if (*p == c) n++;
  }
  return n;
}

bool qstring::BeginsWith(const char16_t* s) const {
  if (!IsWide()) {
    qerr("qstring:BeginsWith() NYI for ASCII");
    return false;
  }
  if (!s) return true;
  const char16_t* w = wtext ? wtext : kNoWide;
  for (int i = 0; s[i]; i++) {
    if (w[i] != s[i]) return false;  // also stops at our terminator
  }
  return true;
}

bool qstring::EndsAt(const char* s) const {
  if (IsWide()) {
    qerr("qstring:EndsAt() NYI for Unicode");
    return false;
  }
  if (!s) s = "";
  size_t len = strlen(cstr());
  size_t n = strlen(s);
  // Must come before the subtraction below, which would wrap around for a suffix longer than the
  // text.
  if (n > len) return false;
  return memcmp(cstr() + len - n, s, n) == 0;
}

// Accepts digits only, at least one of them: "007" passes, while "-5", " 5" and the empty string
// do not.
bool qstring::IsNumber() const {
  if (IsWide()) {
    qwarn("qstring:IsNumber() nyi for UC");
    return false;
  }
  const char* p = cstr();
  if (!*p) return false;
  for (; *p; p++) {
    if (!IsDigit(*p)) return false;
  }
  return true;
}

// Digits with at most one dot: "1.5", ".5" and "12" pass, "1.2.3", "-1.5" and "1e5" do not.
bool qstring::IsFloat() const {
  if (IsWide()) {
    qwarn("qstring:IsFloat() nyi for UC");
    return false;
  }
  const char* p = cstr();
  if (!*p) return false;
  int dots = 0;
  for (; *p; p++) {
    if (*p == '.') {
      if (++dots > 1) return false;
    } else if (!IsDigit(*p)) {
      return false;
    }
  }
  return true;
}

// Editing in place

void qstring::ToLower() {
  if (IsWide() || !text) return;
  for (char* p = text; *p; p++)
    *p = FoldAZ(*p);
}

void qstring::ToUpper() {
  if (IsWide() || !text) return;
  for (char* p = text; *p; p++)
    *p = QToUpper(*p);
}

void qstring::Capitalize(int onlyFirst) {
  if (IsWide()) {
    qwarn("qstring:Capitalize() NYI for Unicode");
    return;
  }
  if (!text) return;
  // Only a blank starts a new word, and leading blanks do not use up the start. "hello WORLD"
  // becomes "Hello World", or "Hello world" when onlyFirst is set.
  bool wordStart = true;
  for (char* p = text; *p; p++) {
    if (*p == ' ') {
      if (!onlyFirst) wordStart = true;
      continue;
    }
    *p = wordStart ? QToUpper(*p) : QToLower(*p);
    wordStart = false;
  }
}

void qstring::ConvertKalmaro() {
  if (IsWide()) {
    qwarn("qstring::ConvertKalmaro() nyi for unicode");
    return;
  }
  if (!text) return;
  for (char* p = text; *p; p++) {
    // Both values lie above 127, so they could never match a plain char where that type is signed.
    auto b = static_cast<unsigned char>(*p);
    if (b == 145 || b == 146) *p = '\'';
  }
}

void qstring::ReplaceAll(char from, char to) {
  if (IsWide()) {
    qwarn("qstring:ReplaceAll(from,to) NYI for Unicode");
    return;
  }
  if (!text || from == 0) return;
  for (char* p = text; *p; p++) {
    if (*p == from) *p = to;
  }
}

bool qstring::Replace(const char* pattern, const char* with) {
  if (!with) with = "";
  if (!pattern || !*pattern || strcmp(pattern, with) == 0) return false;
  // On a UCS-2 string Find reports the call and gives -1, so text is not touched below.
  int at = Find(pattern);
  if (at < 0) return false;
  // The result is built apart because pattern and with may point into our own text; text changes
  // only after both have been read.
  std::string result(text, static_cast<size_t>(at));
  result += with;
  result += text + at + strlen(pattern);
  *this = result.c_str();
  return true;
}

void qstring::ReplaceAll(const char* pattern, const char* with) {
  // Searching on after each inserted text, so that a replacement containing the pattern ends.
  if (!with) with = "";
  if (!pattern || !*pattern || strcmp(pattern, with) == 0) return;
  if (Find(pattern) < 0) return;
  size_t plen = strlen(pattern);
  std::string result;
  const char* p = text;
  // p moves past the match in the old text, so inserted characters are never searched: replacing
  // "a" by "aa" in "bab" gives "baab".
  for (const char* hit; (hit = strstr(p, pattern)) != nullptr; p = hit + plen) {
    result.append(p, static_cast<size_t>(hit - p));
    result += with;
  }
  result += p;
  *this = result.c_str();
}

void qstring::RemoveFirstChar() {
  DeleteChar(0);
}

void qstring::DeleteChar(int pos) {
  int len = GetLength();
  if (pos < 0 || pos >= len) return;
  if (IsWide()) {
    // len - pos units include the terminator. For "abcd" and position 1, the 3 units 'c', 'd' and
    // 0 move down by one.
    memmove(wtext + pos, wtext + pos + 1, static_cast<size_t>(len - pos) * sizeof(char16_t));
  } else {
    memmove(text + pos, text + pos + 1, static_cast<size_t>(len - pos));
  }
}

void qstring::RemoveLastChar() {
  int len = GetLength();
  if (len > 0) DeleteChar(len - 1);
}

void qstring::CutTrailingCRLF() {
  // The length is 0 when no buffer is held, so the loops below never index a null pointer. Any mix
  // and number of CR and LF at the end is removed.
  int len = GetLength();
  if (IsWide()) {
    while (len > 0 && (wtext[len - 1] == u'\r' || wtext[len - 1] == u'\n'))
      wtext[--len] = 0;
  } else {
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n'))
      text[--len] = 0;
  }
}

void qstring::CutTrailingLF() {
  if (IsWide()) {
    qwarn("qstring:CutTrailingLF() NYI for Unicode");
    return;
  }
  CutTrailingCRLF();
}

void qstring::CutLeadingSpaces() {
  if (IsWide()) {
    qwarn("qstring:CutLeadingSpaces() NYI for Unicode");
    return;
  }
  if (!text) return;
  size_t n = strspn(text, " ");
  if (n) memmove(text, text + n, strlen(text + n) + 1);
}

void qstring::CutTrailingSpaces() {
  if (IsWide()) {
    qwarn("qstring:CutTrailingSpaces() NYI for Unicode");
    return;
  }
  int len = GetLength();
  while (len > 0 && text[len - 1] == ' ')
    text[--len] = 0;
}

// Gives the later of the two separators, or null when there is neither; for "a/b\c" it is the
// backslash.
static const char* LastSeparator(const char* s) {
  const char* slash = strrchr(s, '/');
  const char* back = strrchr(s, '\\');
  return slash > back ? slash : back;
}

bool qstring::CutFile() {
  if (IsWide()) {
    qwarn("qstring:CutFile() NYI for Unicode");
    return false;
  }
  if (!text) return false;
  // The cast is allowed because the pointer leads into our own writable buffer; the helper is
  // const only for the sake of CutPath.
  char* sep = const_cast<char*>(LastSeparator(text));
  if (!sep) return false;
  *sep = 0;
  return true;
}

bool qstring::CutPath() {
  if (IsWide()) {
    qwarn("qstring:CutPath() NYI for Unicode");
    return false;
  }
  if (!text) return false;
  const char* sep = LastSeparator(text);
  if (!sep) return false;
  // The name moves down inside the same buffer, terminator included, so memmove is needed for the
  // overlap. "dir/" leaves an empty string.
  memmove(text, sep + 1, strlen(sep + 1) + 1);
  return true;
}

bool qstring::CutExtension() {
  if (IsWide()) {
    qwarn("qstring:CutExtension() NYI for Unicode");
    return false;
  }
  if (!text) return false;
  char* dot = strrchr(text, '.');
  if (!dot) return false;
  *dot = 0;
  return true;
}

bool qstring::CutUnderscoredNumber() {
  if (IsWide()) {
    qwarn("qstring:CutUnderscoredNumber() nyi for UC");
    return false;
  }
  // Walks back over digits to an underscore: "name_12" and "name_" both become "name". Position 0
  // is not examined, so "_12" stays unchanged and the result is never emptied.
  for (int i = GetLength() - 1; i > 0; i--) {
    if (text[i] == '_') {
      text[i] = 0;
      return true;
    }
    if (!IsDigit(text[i])) return false;
  }
  return false;
}

void qstring::Reverse() {
  if (IsWide() || !text) return;
  for (int i = 0, j = GetLength() - 1; i < j; i++, j--) {
    char c = text[i];
    text[i] = text[j];
    text[j] = c;
  }
}

void qstring::RemoveBackslashes() {
  if (IsWide() || !text) return;
  // out never runs ahead of p, so the text can be packed in place. Every backslash goes, also both
  // of a doubled pair, so this does not undo EscapeQuotes for texts that contain backslashes.
  char* out = text;
  for (const char* p = text; *p; p++) {
    if (*p != '\\') *out++ = *p;
  }
  *out = 0;
}

void qstring::DoubleAmpersands() {
  if (IsWide()) return;
  int amps = Count('&');
  if (!amps) return;
  int len = GetLength();
  CheckedLength(static_cast<size_t>(len) + static_cast<size_t>(amps));
  Resize(len + amps + 1);
  // Spread from the back so that every character moves only once.
  int out = len + amps;
  text[out] = 0;
  for (int i = len - 1; i >= 0; i--) {
    text[--out] = text[i];
    if (text[i] == '&') text[--out] = '&';
  }
}

void qstring::Convertenv() {
  if (IsWide()) {
    qwarn("qstring:Convertenv() nyi for UC");
    return;
  }
  if (!text) return;
  char result[kEnvResultSize];
  int used = 0;
  bool cut = false;
  auto put = [&](const char* s, size_t n) {
    // One byte is held back for the terminator. Text that does not fit is dropped and the loss is
    // reported once, at the end.
    size_t room = static_cast<size_t>(kEnvResultSize - 1 - used);
    if (n > room) {
      n = room;
      cut = true;
    }
    memcpy(result + used, s, n);
    used += static_cast<int>(n);
  };
  for (const char* p = text; *p;) {
    if (*p != '%') {
      put(p++, 1);
      continue;
    }
    p++;
    const char* end = strchr(p, '%');
    // Without a closing '%' the name runs to the end of the text. "%%" gives an empty name and
    // vanishes, as does an unknown variable. Inserted values are not expanded again.
    size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    if (n >= kEnvNameSize) {
      // Looking up a shortened name could find the wrong variable: expand nothing.
      qwarn("qstring:Convertenv(); variable name longer than %d characters ignored",
            kEnvNameSize - 1);
    } else if (n > 0) {
      char name[kEnvNameSize];
      memcpy(name, p, n);
      name[n] = 0;
      const char* value = getenv(name);
      if (value) put(value, strlen(value));
    }
    p += n;
    // Skips the closing '%' only if there is one; otherwise p already stands on the terminator and
    // must not pass it.
    if (*p == '%') p++;
  }
  result[used] = 0;
  if (cut) qwarn("qstring:Convertenv(); result cut to %d characters", kEnvResultSize - 1);
  *this = result;
}

void qstring::MakeID() {
  if (IsWide()) {
    qwarn("qstring:MakeID() nyi for UC");
    return;
  }
  char id[kMaxIdLength + 1];
  int n = 0;
  for (const char* p = cstr(); *p && n < kMaxIdLength; p++) {
    // Accents are folded before the filter below, which drops whatever is then neither an ASCII
    // letter or digit nor an underscore.
    char c = QToUpper(QFoldAccent(*p));
    if (c == ' ') c = '_';
    if (IsAsciiAlnum(c) || c == '_') id[n++] = c;
  }
  // An ID is never empty: a text such as "!!!" gives "_".
  if (n == 0) id[n++] = '_';
  id[n] = 0;
  *this = id;
}

void qstring::URLEncode() {
  if (IsWide() || !text) return;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(strlen(text) + 1);
  for (const char* p = text; *p; p++) {
    // Taken as unsigned so that the shift gives an index from 0 to 15; byte 0xE9 becomes "%E9".
    // Only ASCII letters and digits pass unchanged, so '.' becomes "%2E".
    auto b = static_cast<unsigned char>(*p);
    if (IsAsciiAlnum(*p)) {
      out += *p;
    } else if (*p == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  *this = out.c_str();
}

void qstring::URLDecode() {
  if (IsWide() || !text) return;
  int len = GetLength();
  std::string out;
  for (int i = 0; i < len; i++) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= len) return;  // a cut-off escape: leave the text as it was
      // "%20" gives 2 * 16 + 0 = 32, a blank. A character that is no hex digit counts as 0, and a
      // decoded zero byte ends the text when it is assigned below.
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  *this = out.c_str();
}

// Both ends are inclusive and -1 stands for the last character: (1, 3) of "hello" gives "ell". A
// from beyond the text is moved to the last character, so (10, -1) gives "o".
qstring qstring::GetSubstring(int from, int to) const {
  if (IsWide()) {
    qwarn("qstring:GetSubstring() NYI for Unicode");
    return qstring(*this);
  }
  int len = GetLength();
  if (len == 0) return qstring();
  int last = len - 1;
  if (from < 0) from = 0;
  if (from > last) from = last;
  if (to == -1 || to > last) to = last;
  if (to < from) return qstring();
  // to + 1 is at least 1 here, so it cannot be taken for the 0 that means the whole text in this
  // constructor.
  return qstring(text, from, to + 1);
}

qstring qstring::GetLine() {
  qstring line;
  if (IsWide()) {
    qwarn("qstring:GetLine() NYI for Unicode");
    return line;
  }
  if (!text) return line;
  char* lf = strchr(text, '\n');
  // Without an LF the text stays as it is and the result is empty, just as for a blank line; a
  // last line without LF has to be read from the string itself.
  if (!lf) return line;
  // The line goes without its line end; a CR before the LF belongs to the line end.
  int end = static_cast<int>(lf - text);
  int cut = (end > 0 && text[end - 1] == '\r') ? end - 1 : end;
  // An empty line must skip the constructor, which would read an end of 0 as the whole text. For
  // "ab\r\ncd", end is 3 and cut is 2: the line is "ab" and "cd" remains.
  if (cut > 0) line = qstring(text, 0, cut);
  memmove(text, lf + 1, strlen(lf + 1) + 1);
  return line;
}

// Conversions

void qstring::ASCII2UC() {
  if (IsWide()) {
    qwarn("qstring::ASCII2UC(); string is already unicode");
    return;
  }
  const char* t = cstr();
  int len = GetLength();
  // Built apart because the assignment frees the text being read. Each byte becomes the unit of
  // the same value, so Latin-1 letters keep their meaning: 0xE9 becomes 0x00E9.
  std::u16string wide(static_cast<size_t>(len), u'\0');
  for (int i = 0; i < len; i++)
    wide[static_cast<size_t>(i)] = static_cast<unsigned char>(t[i]);
  *this = wide.c_str();
}

void qstring::UC2ASCII() {
  if (!IsWide()) return;
  int len = GetLength();
  std::string narrow(static_cast<size_t>(len), '\0');
  for (int i = 0; i < len; i++) {
    // A unit that does not fit a byte becomes '?', so a surrogate pair gives two of them.
    narrow[static_cast<size_t>(i)] = wtext[i] > 255 ? '?' : static_cast<char>(wtext[i]);
  }
  *this = narrow.c_str();
}

void qstring::Q2UC() {
  if (IsWide()) {
    qwarn("qstring::Q2UC(); string is already unicode");
    return;
  }
  const char* t = cstr();
  // Four hex digits make one unit: "00410042" becomes "AB". Up to 3 characters left over are
  // ignored, and a zero unit ends the text on assignment.
  int n = GetLength() / 4;
  std::u16string wide(static_cast<size_t>(n), u'\0');
  for (int i = 0; i < n; i++) {
    wide[static_cast<size_t>(i)] = static_cast<char16_t>(HexGroup(t + 4 * i, 4));
  }
  *this = wide.c_str();
}

void qstring::UC2QC() {
  qerr("UC2QC nyi");
}

void qstring::FromHex() {
  if (IsWide() || !text) return;
  // Two hex digits make one byte: "4142" becomes "AB". An odd last character is ignored, and a
  // zero byte ends the text on assignment.
  int n = GetLength() / 2;
  std::string bytes(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; i++) {
    bytes[static_cast<size_t>(i)] = static_cast<char>(HexGroup(text + 2 * i, 2));
  }
  *this = bytes.c_str();
}

bool qstring::FromFile(const char* path) {
  // The UCS-2 buffer goes before the file is tried, so a failed read also leaves an empty 8-bit
  // string.
  if (IsWide()) {
    Free();
    flags &= ~kWide;
  }
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    qwarn("qstring:FromFile(%s); file not found", path ? path : "(null)");
    Clear();
    return false;
  }
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  // The upper limit keeps size + 1 within an int for the Resize below.
  if (size < 0 || static_cast<unsigned long>(size) > kMaxLength || fseek(f, 0, SEEK_SET) != 0) {
    qwarn("qstring:FromFile(%s); can't read file", path);
    fclose(f);
    Clear();
    return false;
  }
  Resize(static_cast<int>(size) + 1);
  size_t got = fread(text, 1, static_cast<size_t>(size), f);
  // The error state belongs to the open stream, so it must be read before fclose.
  bool failed = ferror(f) != 0;
  fclose(f);
  // Ends the text after the bytes really read, which may be fewer than the size asked for.
  text[got] = 0;
  if (failed) {
    qwarn("qstring:FromFile(%s); can't read file", path);
    Clear();
    return false;
  }
  // An empty file also gives false, so false does not by itself mean that reading failed.
  return got > 0;
}

bool qstring::ToFile(const char* path) const {
  if (IsWide()) {
    qerr("qstring:ToFile() NYI for unicode");
    return false;
  }
  // The old file stays until the new one is whole on the disk.
  QSafeFile f;
  if (!path || !f.Open(path)) {
    qwarn("qstring:ToFile(%s); can't open file for writing", path ? path : "(null)");
    return false;
  }
  // Commit runs only after a complete Write, so a failed write never reaches it.
  const bool ok = f.Write(cstr(), strlen(cstr())) && f.Commit();
  if (!ok) qwarn("qstring:ToFile(%s); write failed", path);
  return ok;
}

char* qstring::EscapeQuotes() const {
  const char* t = cstr();
  size_t len = strlen(t);
  // Room for the worst case, in which every character gets a backslash. Null when the allocation
  // fails.
  auto* out = static_cast<char*>(qmalloc(2 * len + 1));
  if (!out) return nullptr;
  char* o = out;
  for (const char* p = t; *p; p++) {
    if (*p == '\'' || *p == '\\') *o++ = '\\';
    *o++ = *p;
  }
  *o = 0;
  return out;
}

// The pointer leads into the string's own buffer, so it is valid only until the string is changed
// or destroyed.
const char* qstring::cstr() const {
  if (IsWide()) return kUnicodeView;
  return text ? text : "";
}
