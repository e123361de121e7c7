// QInfo: a settings file (the main ini, car.ini, track files, controls and
// every other configuration file). The file is read whole into a tree of named
// nodes at construction, answers typed lookups by dotted path with a default at
// every call (and an optional fallback tree for missing keys), accepts changes,
// and is written back by the destructor when changed. The object owns its tree
// and its fallback. Not thread-safe: settings live on the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "naxo/core/qinfoiterator.h"
#include "naxo/core/qinfonode.h"
#include "naxo/core/qobject.h"

class QRect;
class qstring;

class QInfo : public QObject {
public:
  // Flag bits. QUIET and REPORT_FALLBACK come from the constructor; the others
  // are kept by the object.
  enum {
    MODIFIED = 1,       // changed since reading or writing
    FILE_READ = 2,      // the file could be opened when reading
    QUIET = 4,          // no warning when the file cannot be opened
    REPORT_FALLBACK = 8 // log values found only in the fallback tree
  };
  // Open groups of the reader, the top level included.
  static constexpr int kMaxLevel = 10;
  // Longest name the reader takes as one token, and longest comment (values are
  // kept whole).
  static constexpr int kMaxToken = 1023;
  // Size of the buffer shared by GetStringStatic and GetHostStatic (terminator
  // included).
  static constexpr int kStaticSize = 1024;

  // Reads the file at once; a missing file gives an empty, usable tree.
  explicit QInfo(const char *path, int openFlags = 0);
  // Writes the tree back to its own path when it was changed.
  ~QInfo() override;
  QInfo(const QInfo &) = delete;
  QInfo &operator=(const QInfo &) = delete;

  const char *GetClassName() const override { return "QInfo"; }

  // Null path: writes to the object's own path when modified (true at once
  // otherwise). Another path is always written; only a write of the object's
  // own file clears the modified flag.
  bool Write(const char *path = nullptr);
  // The node at a dotted path in this tree only, following "~" inheritance; a
  // null or empty path gives the top node. Deleted nodes are found too.
  QInfoNode *FindNode(const char *path) const;

  bool IsModified() const { return (flags & MODIFIED) != 0; }
  bool FileExists() const { return (flags & FILE_READ) != 0; }
  const char *GetPath() const { return filePath; }
  // Prints the tree to standard output.
  void Dump() const;

  // Lookups. A found key's text is returned unchanged ("?" for a key without
  // value); a missing key gives the default (the empty text for a null default)
  // and false. Out buffers are always terminated within their size; longer
  // values are cut.
  template <std::size_t N>
  bool GetString(const char *path, char (&out)[N], const char *def) const {
    return GetString(path, out, static_cast<int>(N), def);
  }
  bool GetString(const char *path, char *out, int outSize,
                 const char *def) const;
  bool GetString(const char *path, qstring *out, const char *def) const;
  // Into the buffer shared with GetHostStatic, valid until the next call of
  // either.
  const char *GetStringStatic(const char *path, const char *def) const;

  // Integers and booleans go through Eval; floats through atof.
  int GetInt(const char *path, int def) const;
  int GetInt(const qstring &path, int def) const;
  bool GetBool(const char *path, bool def) const;
  bool GetBool(const qstring &path, bool def) const;
  float GetFloat(const char *path, float def) const;
  float GetFloat(const qstring &path, float def) const;
  // A value outside min..max (a physical quantity or a count a file cannot sensibly hold) is
  // refused with a warning naming the file and key, and the default is used.
  float GetFloatInRange(const char* path, float def, float min, float max) const;
  int GetIntInRange(const char* path, int def, int min, int max) const;
  // Up to n pieces split at blanks and commas. Entries without a piece get
  // `missing`; a missing key sets all n entries to 0 and gives false.
  bool GetInts(const char *path, int n, int *out, int missing = 0) const;
  // Entries without a piece (or all, for a missing key) come from `defaults`,
  // or 0 when it is null; `out` may be `defaults` itself. Always true.
  bool GetFloats(const char *path, int n, float *out,
                 const float *defaults) const;
  bool GetFloats(const qstring &path, int n, float *out,
                 const float *defaults) const;
  // x, y, width, height; all 0 when missing. Always true.
  bool GetRect(const char *path, QRect *out) const;
  // Two or three integers; all 0 when missing. Always true.
  bool GetPair(const char *path, int (&out)[2]) const;
  bool GetTriple(const char *path, int (&out)[3]) const;

  // A host address: "+N" and "+N+M" rewrite the last (and third) byte of the
  // local address within its group of ten, "/G+O" the last byte within groups
  // of G; anything else is returned as it is. Starts the network layer when
  // needed.
  template <std::size_t N>
  bool GetHost(const char *path, char (&out)[N], const char *def) const {
    return GetHost(path, out, static_cast<int>(N), def);
  }
  bool GetHost(const char *path, char *out, int outSize, const char *def) const;
  bool GetHost(const char *path, qstring *out, const char *def) const;
  const char *GetHostStatic(const char *path, const char *def) const;

  // In this tree or in the fallback tree (not the fallback's own); deleted
  // nodes count.
  bool PathExists(const char *path) const;
  // This tree only; deleted nodes are neither.
  bool IsTree(const char *path) const;
  bool IsLeaf(const char *path) const;
  // Members of the node, comments and deleted members included; 0 when it does
  // not resolve.
  int GetChildCount(const char *path) const;
  // Takes ownership of the fallback tree consulted for missing keys (a previous
  // one is deleted).
  void SetFallback(QInfo *fallbackInfo);

  // Setters create missing groups along the path in this tree (inherited
  // members are not searched). They fail, without a message, when a group would
  // have to take the value or a key sits where a group is needed. The modified
  // flag is set only when something changes.
  bool SetString(const char *path, const char *value);
  bool SetString(const char *path, const qstring &value);
  bool SetInt(const char *path, int value);
  bool SetFloat(const char *path, float value);
  bool SetFloat(const qstring &path, float value);
  // Marks the node deleted (it stays found by FindNode and PathExists, but is
  // no key and is not written). False when the path does not resolve or names
  // the top node.
  bool Delete(const char *path);
  // Sorts the members of every group by name (byte order), reporting through
  // qdbg.
  void Sort();

private:
  void Read();
  // Gives every large group of the subtree its index by name.
  static void IndexGroups(QInfoNode* top);
  void WriteNode(std::string &out, const QInfoNode *node, int depth);
  // The found key's text (or "?"), searching the fallback chain; null when
  // missing everywhere.
  const char *LookUp(const char *path) const;
  const QInfoNode *FindKey(const char *path) const;

  char *filePath = nullptr;
  QInfoNode *root = nullptr;
  int flags = 0;
  std::unique_ptr<QInfo> fallback;
  int line = 0;
};
