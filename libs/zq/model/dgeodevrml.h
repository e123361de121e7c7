// VRML 2.0 import (IndexedFaceSet shapes with Material and ImageTexture) and
// export of a model. The file is outside input: lists are read as the
// sequence of their numbers (commas are white space, as in VRML 97), every
// index is checked against its table, and a file that names something
// outside them is refused with a message.
#pragma once

#include <cstddef>
#include <string>

class DGeob;
class DGeode;

// VRML tokens: white space and commas separate them, '#' starts a comment,
// brackets and braces are tokens of their own, a quoted string is one token
// (with \" and \\ escapes). Tokens are cut at kTokenSize - 1 bytes.
class DVrmlTokens {
 public:
  static constexpr size_t kTokenSize = 256;
  bool Open(const char* path);
  void SetText(std::string t) {
    text = std::move(t);
    pos = 0;
  }
  bool Next(std::string* token);
  // Whether the last token was a quoted string.
  bool WasQuoted() const { return quoted; }
  size_t Tell() const { return pos; }
  void Seek(size_t at) { pos = at < text.size() ? at : text.size(); }

 private:
  std::string text;
  size_t pos = 0;
  bool quoted = false;
};

// Reads materials and shapes into an empty model.
bool ImportVRML(DGeode* model, const char* path);
// One shape's geometry, up to the next "Shape" or the end of the text.
bool DGeobImportVRML(DGeob* geob, DVrmlTokens* tokens);

enum {
  VRML_COMPAT = 1,  // CR LF line ends and the extra wrapper per mesh
  VRML_APPEND = 2,  // append to the file, without the header
};
// Writes the model as VRML 2.0; `name` gives the mesh names.
bool DGeodeExportVRML(const DGeode* model, const char* name, const char* path, int flags);
