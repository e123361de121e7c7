/*
 * Reads the picture list and steps through it in a circle by the clock given to the constructor.
 */
#include "apps/tovik/uslideshow.h"

#include <cstdlib>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsplit.h"

bool USlideShow::Load(const char* path) {
  QFile file(path, QFile::READ);
  if (!file.IsOpen()) return false;
  std::vector<Item> read;
  int lines = 0;
  for (qstring line; !file.IsEOF();) {
    file.GetLine(&line);
    lines++;
    const char* text = line.cstr();
    if (!*text || *text == ';') continue;
    QSplit words(text);
    if (words.GetCount() != 2) continue;
    Item item;
    item.name = words.GetArg(0);
    item.durationMs = atoi(words.GetArg(1).cstr());
    read.push_back(item);
  }
  qdbg("USlideShow: %d lines in %s\n", lines, path);
  // Replaced only after the whole file is read; the next Step then starts again at picture 0.
  items = std::move(read);
  running = false;
  index = 0;
  return true;
}

bool USlideShow::Step() {
  if (items.empty()) return false;
  if (!running) {
    running = true;
    start = now();
    index = 0;
    return true;
  }
  // Strictly greater: 1000 ms moves on at 1001. A late call still advances one picture, and a
  // single-picture show returns true with index 0 again.
  if (now() - start > items[static_cast<size_t>(index)].durationMs) {
    start = now();
    index = (index + 1) % GetCount();
    return true;
  }
  return false;
}
