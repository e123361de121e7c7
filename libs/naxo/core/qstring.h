// qstring: the string value type of the whole system (file names, ini keys and values, captions,
// network texts). Holds 8-bit text (Latin-1 where it matters) or UCS-2 text; nearly every
// operation is for 8-bit text and reports "NYI" on a UCS-2 string. Each string owns its one
// buffer; constructing, copying and assigning always copy the characters. The capacity rules
// (32 spare at construction, copy + 33, exact growth) are relied upon and must not change.
#ifndef NAXO_CORE_QSTRING_H
#define NAXO_CORE_QSTRING_H

class qstring {
 public:
  // Default capacity of a new string, in characters (terminator included).
  static constexpr int kDefaultSize = 32;
  // The 8-bit view of a UCS-2 string.
  static constexpr const char* kUnicodeView = "<unicodestr-nyi>";

  explicit qstring(int size = kDefaultSize);
  qstring(const char* s);  // NOLINT(google-explicit-constructor): used as a value type
  qstring(const qstring& s);
  // The characters of s between positions a and b (order free, the larger exclusive).
  qstring(const char* s, int a, int b);
  ~qstring();

  qstring& operator=(const char* s);
  qstring& operator=(const qstring& s);
  qstring& operator=(const char16_t* s);
  qstring& operator=(int n);

  void Resize(int n);
  void Clear();
  char16_t* EmptyWide();
  void Free();

  // Appending and concatenating
  qstring& operator+=(const char* s);
  qstring& operator+=(const qstring& s);
  void Append(const qstring& s);
  qstring& operator+=(char c);
  qstring& operator+=(int n);
  qstring& operator+=(long n);
  qstring& operator+=(float f);
  qstring operator+(const qstring& s) const;
  qstring operator+(const char* s) const;

  // Comparison; the ordering operators fold A-Z to lower case.
  bool operator==(const char* s) const;
  friend bool operator==(const qstring& x, const qstring& y);
  friend bool operator!=(const qstring& x, const qstring& y);
  friend bool operator!=(const qstring& x, const char* s);
  bool operator<(const qstring& s) const;
  bool operator<=(const qstring& s) const;
  bool operator>=(const qstring& s) const;
  bool operator>(const qstring& s) const;
  bool IsEmpty() const;
  bool IsNotEmpty() const;

  // Access and search
  char* operator[](int i);
  const char* operator[](int i) const;
  int GetLength() const;
  int FindChar(int c) const;
  int Find(const char* s) const;
  bool Contains(const char* s) const;
  bool ContainsUppercase() const;
  int Count(char c) const;
  bool BeginsWith(const char16_t* s) const;
  bool EndsAt(const char* s) const;
  bool IsNumber() const;
  bool IsFloat() const;

  // Editing in place
  void ToLower();
  void ToUpper();
  void Capitalize(int onlyFirst = 0);
  void ConvertKalmaro();
  void ReplaceAll(char from, char to);
  bool Replace(const char* pattern, const char* with);
  void ReplaceAll(const char* pattern, const char* with);
  void RemoveFirstChar();
  void DeleteChar(int pos);
  void RemoveLastChar();
  void CutTrailingCRLF();
  void CutTrailingLF();
  void CutLeadingSpaces();
  void CutTrailingSpaces();
  bool CutFile();
  bool CutPath();
  bool CutExtension();
  bool CutUnderscoredNumber();
  void Reverse();
  void RemoveBackslashes();
  void DoubleAmpersands();
  void Convertenv();
  void MakeID();
  void URLEncode();
  void URLDecode();
  qstring GetSubstring(int from, int to) const;
  qstring GetLine();

  // Conversions
  void ASCII2UC();
  void UC2ASCII();
  void Q2UC();
  void UC2QC();
  void FromHex();
  bool FromFile(const char* path);
  bool ToFile(const char* path) const;
  // A new buffer (release it with qfree) with ' written as \' and \ as \\.
  char* EscapeQuotes() const;

  // The 8-bit text, or "<unicodestr-nyi>" for a UCS-2 string; never null.
  const char* cstr() const;
  // The UCS-2 text; null for an 8-bit string.
  const char16_t* GetWide() const { return wtext; }
  bool IsWide() const { return (flags & kWide) != 0; }
  // Size of the held buffer in characters, terminator included; 0 when none is held.
  int GetCapacity() const { return capacity; }

 private:
  static constexpr int kWide = 1;

  int flags = 0;
  char* text = nullptr;
  char16_t* wtext = nullptr;
  int capacity = 0;
};

#endif  // NAXO_CORE_QSTRING_H
