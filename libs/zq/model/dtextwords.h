// DTextWords: the words of a text model file held in memory, as the model
// importers read them: white space separates words, a double-quoted word may
// hold blanks. Words longer than kWordSize - 1 bytes are cut.
#pragma once

#include <string>

// The whole file as bytes; false when it cannot be opened or read.
bool DReadWholeFile(const char* path, std::string* out);

class DTextWords {
 public:
  static constexpr int kWordSize = 256;

  // Reads the whole file; false when it cannot be opened.
  bool Open(const char* path);
  void SetText(std::string text) {
    data = std::move(text);
    pos = 0;
  }

  // The next word, or false at the end of the text.
  bool Next(std::string* word);
  // The next word read as a number; false at the end or when it is not one.
  bool NextInt(int* value);
  bool NextFloat(float* value);
  bool AtEnd();
  size_t Tell() const { return pos; }
  void Seek(size_t at) { pos = at < data.size() ? at : data.size(); }

 private:
  std::string data;
  size_t pos = 0;
};
