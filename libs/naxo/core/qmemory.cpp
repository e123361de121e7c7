/*
 * Offers two sets of allocation calls that share one live count. The plain calls add nothing to
 * the heap block and just count it, while the Mq calls wrap the data in a header and guard bytes
 * and link it into a live list, which the checks and reports walk. A block must go back through
 * its own set: Mqfree refuses a pointer that is not on the live list, and qfree would hand the
 * heap an address inside a wrapped block.
 */
#include "naxo/core/qmemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtrace.h"

namespace {

// Header of a debug block. The head guard sits directly in front of the data,
// and the header is a multiple of the heap's alignment so that the caller's
// data is as aligned as any heap block.
struct MqBlock {
  MqBlock* prev;  // newer block in the live list
  MqBlock* next;  // older block in the live list, or next in the freed list
  int32_t size;
  int32_t serial;
  uint16_t flags;
  int16_t line;
  uint32_t spare0;
  const char* file;
  uint32_t spare1;
  char head[4];
};
// The fields add up to 48 with 8-byte pointers: 16 for the links, then four groups of 8. The
// layout must be adjusted if a field is added.
static_assert(sizeof(MqBlock) == 48);
static_assert(offsetof(MqBlock, head) + 4 == sizeof(MqBlock));
static_assert(sizeof(MqBlock) % alignof(std::max_align_t) == 0);

// Arrays of four without a terminator, so sizeof gives the 4 bytes that are written and compared.
constexpr char kHeadGuard[4] = {'H', 'E', 'A', 'D'};
constexpr char kTailGuard[4] = {'T', 'R', 'A', 'L'};
// 48 + 4 = 52 bytes on top of each request: 10 bytes of data take 62 from the heap.
constexpr size_t kGuardedExtra = sizeof(MqBlock) + sizeof kTailGuard;
constexpr unsigned char kFreedFill = 0xFA;
constexpr unsigned char kNewFill = 0xCC;
constexpr int kDumpBytes = 60;

struct MemoryState {
  // Strings and buffers are made on every thread (the simulation's too), so
  // the live count is atomic; the debug lists stay main-thread only.
  std::atomic<int> count{0};
  int bytes = 0;
  int nextSerial = 0;
  int breakSerial = 0;
  MqBlock* live = nullptr;
  MqBlock* freed = nullptr;
  int freedCount = 0;
  int freedBytes = 0;
  int options = 0;
  int baselineCount = 0;
  int baselineBytes = 0;
};

// Initialised at compile time, so allocations made by constructors of globals elsewhere find it
// ready.
constinit MemoryState g_mem;

MqBlock* HeaderOf(const void* data) {
  return reinterpret_cast<MqBlock*>(const_cast<char*>(static_cast<const char*>(data)) -
                                    sizeof(MqBlock));
}

unsigned char* DataOf(MqBlock* block) {
  return reinterpret_cast<unsigned char*>(block) + sizeof(MqBlock);
}

// Compares addresses without reading the candidate, so it can be asked about a pointer that was
// never a block.
bool IsListed(const MqBlock* list, const MqBlock* block) {
  for (const MqBlock* b = list; b; b = b->next)
    if (b == block) return true;
  return false;
}

void PrintLabel(MqBlock* block, bool withColon) {
  char text[512];
  int used =
      snprintf(text, sizeof text, "%s(%d): %s(%d) [serial %d]%s", block->file ? block->file : "?",
               block->line, (block->flags & MQ_NEW) ? "new" : "qcalloc", block->size, block->serial,
               withColon ? ":" : "");
  if (used < 0) text[0] = '\0';
  qdbg("%s\n", text);
  qtrace_print_source_line(block->file, block->line);

  const unsigned char* data = DataOf(block);
  used = snprintf(text, sizeof text, "%p  : ", static_cast<const void*>(data));
  if (used < 0) used = 0;
  int shown = block->size < kDumpBytes ? block->size : kDumpBytes;
  // Stops while one byte is left for the terminator.
  for (int i = 0; i < shown && used + 1 < static_cast<int>(sizeof text); i++) {
    // Unsigned, so that bytes from 128 up turn into dots like control characters.
    unsigned char c = data[i];
    text[used++] = (c < 32 || c >= 127) ? '.' : static_cast<char>(c);
  }
  text[used] = '\0';
  qdbg("%s\n", text);
}

// Checks and reports one block; true when a guard is damaged.
bool CheckBlock(MqBlock* block) {
  bool headBad = memcmp(block->head, kHeadGuard, sizeof kHeadGuard) != 0;
  // The tail guard is found through the stored size, so this relies on an intact header.
  bool tailBad = memcmp(DataOf(block) + block->size, kTailGuard, sizeof kTailGuard) != 0;
  if (!headBad && !tailBad) return false;
  PrintLabel(block, true);
  if (headBad) qdbg("  ^^^ Bytes trashed in front of allocation!\n");
  if (tailBad) qdbg("  ^^^ Bytes trashed behind end of allocation!\n");
  qtrace_print_source_line(block->file, block->line);
  QHexDump(block->head, 16);
  return true;
}

void ReportFreedList() {
  if (!(g_mem.options & MQ_KEEP_FREED)) return;
  qdbg("Freed allocations:\n");
  for (MqBlock* b = g_mem.freed; b; b = b->next) {
    PrintLabel(b, true);
    CheckBlock(b);
  }
}

}  // namespace

void* qmalloc(size_t size) {
  // Counted even when malloc returns null; qfree takes one off for a null too, so such a pair
  // stays balanced.
  g_mem.count++;
  return malloc(size);
}

void* qcalloc(size_t size) {
  g_mem.count++;
  return calloc(1, size);
}

char* qstrdup(const char* text) {
  // A null text allocates nothing, and its null is never freed: not counted.
  if (!text) return nullptr;
  g_mem.count++;
  size_t length = strlen(text) + 1;
  char* copy = static_cast<char*>(calloc(1, length));
  if (copy) memcpy(copy, text, length);
  return copy;
}

void qfree(void* block) {
  g_mem.count--;
  free(block);
}

int QGetAllocationCount() {
  return g_mem.count;
}
int QGetAllocatedMemory() {
  return g_mem.bytes;
}

void* Mqalloc(int size, const char* file, int line, int flags) {
  // A break serial of 0 means none is set. The test comes before the allocation, while nextSerial
  // is still the number this block would get.
  if (g_mem.breakSerial != 0 && g_mem.breakSerial == g_mem.nextSerial)
    qerr("Malloc break set with MqbreakAlloc(%d)", g_mem.breakSerial);
  if (size <= 0) {
    qdbg("# Bad allocation length (%d) in '%s', line %d\n", size, file ? file : "", line);
    qtrace_print_source_line(file, line);
    return nullptr;
  }
  // Widened before the addition, so that a size near the int limit does not overflow as an int.
  auto* block = static_cast<MqBlock*>(malloc(static_cast<size_t>(size) + kGuardedExtra));
  if (!block) {
    qdbg("# Allocation failed; %d bytes in '%s', line %d\n", size, file ? file : "", line);
    qtrace_print_source_line(file, line);
    return nullptr;
  }
  memset(block, 0, sizeof(MqBlock));
  block->size = size;
  block->serial = g_mem.nextSerial;
  block->flags = static_cast<uint16_t>(flags);
  block->line = static_cast<int16_t>(line);
  // The pointer is kept, not the text, so the file name must outlive the block, as a string
  // literal does.
  block->file = file;
  memcpy(block->head, kHeadGuard, sizeof kHeadGuard);
  unsigned char* data = DataOf(block);
  memcpy(data + size, kTailGuard, sizeof kTailGuard);
  block->prev = nullptr;
  // New blocks go in at the front, which makes the reports list the newest first.
  block->next = g_mem.live;
  if (g_mem.live) g_mem.live->prev = block;
  g_mem.live = block;
  // MQ_ZERO takes precedence over MQ_NEW; with neither flag the data stays as malloc left it.
  if (flags & MQ_ZERO)
    memset(data, 0, static_cast<size_t>(size));
  else if (flags & MQ_NEW)
    memset(data, kNewFill, static_cast<size_t>(size));
  // Counts the caller's bytes without the 52 extra. Failed requests return earlier, so they use up
  // no serial.
  g_mem.bytes += size;
  g_mem.count++;
  g_mem.nextSerial++;
  return data;
}

void* Mqcalloc(int size, const char* file, int line) {
  return Mqalloc(size, file, line, MQ_ZERO);
}

char* Mqstrdup(const char* text, const char* file, int line) {
  if (!text) return nullptr;
  size_t length = strlen(text) + 1;
  // Mqalloc takes an int, so a longer text is refused before the cast.
  if (length > static_cast<size_t>(INT32_MAX)) return nullptr;
  auto* copy = static_cast<char*>(Mqalloc(static_cast<int>(length), file, line, 0));
  if (copy) memcpy(copy, text, length);
  return copy;
}

void Mqfree(void* data, const char* file, int line) {
  // Only blocks on the live list are freed: a null pointer, a foreign pointer
  // or a second free is reported instead of corrupting the lists.
  MqBlock* block = data ? HeaderOf(data) : nullptr;
  if (!block || !IsListed(g_mem.live, block)) {
    qerr("Mqfree(%p) in %s:%d", data, file ? file : "", line);
    return;
  }
  // Checked before the data is overwritten or released, while the label can still show its
  // contents.
  CheckBlock(block);
  g_mem.bytes -= block->size;
  g_mem.count--;
  // A block without a newer neighbour is the list head, so the head itself has to move on.
  if (block->prev)
    block->prev->next = block->next;
  else
    g_mem.live = block->next;
  if (block->next) block->next->prev = block->prev;

  if (g_mem.options & MQ_KEEP_FREED) {
    // The kept block stays allocated and is filled with a known byte, which lets MqCheckAll notice
    // later writes. It has already left the live totals and is counted in the freed ones instead.
    memset(DataOf(block), kFreedFill, static_cast<size_t>(block->size));
    block->prev = nullptr;
    block->next = g_mem.freed;
    g_mem.freed = block;
    g_mem.freedCount++;
    g_mem.freedBytes += block->size;
    qdbg("> qfree: keep freed (%d)\n", g_mem.freedBytes);
  } else {
    free(block);
  }
}

void MqbreakAlloc(int serial) {
  g_mem.breakSerial = serial;
}

void MqSetOptions(int options) {
  g_mem.options = options;
}

bool MqCheckBlock(const void* block) {
  // The header is read straight from the bytes in front, without a list search, so a non-null
  // pointer must come from Mqalloc.
  return block && CheckBlock(HeaderOf(block));
}

bool MqCheckAll() {
  bool damaged = false;
  for (MqBlock* b = g_mem.live; b; b = b->next)
    damaged |= CheckBlock(b);
  for (MqBlock* b = g_mem.freed; b; b = b->next) {
    damaged |= CheckBlock(b);
    const unsigned char* data = DataOf(b);
    for (int i = 0; i < b->size; i++) {
      // Each changed byte gets its own report: three overwritten bytes print three labels.
      if (data[i] == kFreedFill) continue;
      PrintLabel(b, true);
      qdbg("  ^^^ Memory modified after having been freed!\n");
      damaged = true;
    }
  }
  return damaged;
}

int QMemoryReport(int flags, const char* label) {
  // Read once, so the printed figure, the new baseline and the result agree even if other threads
  // allocate meanwhile.
  const int count = g_mem.count.load();
  if (count == 0 && g_mem.freedCount == 0) {
    qdbg("### Naxo Memory Report - no allocations (release mode?) ###\n");
    return 0;
  }
  qdbg("### Naxo Memory Report (%s) ###\n", label ? label : "-");
  qdbg("Number of allocations: %d, total allocated memory: %d\n", count, g_mem.bytes);
  if (g_mem.options & MQ_KEEP_FREED)
    qdbg("Number of freed allocations: %d, total memory involved: %d\n", g_mem.freedCount,
         g_mem.freedBytes);

  // Bit 1 lists blocks not shown before and wins over bit 2, which lists all; otherwise blocks are
  // marked as shown without a listing.
  if (flags & 1) {
    qdbg("%d new allocations found for %d bytes (release mode only tracks totals)\n",
         count - g_mem.baselineCount, g_mem.bytes - g_mem.baselineBytes);
    for (MqBlock* b = g_mem.live; b; b = b->next) {
      if (!(b->flags & MQ_SHOWN)) {
        PrintLabel(b, false);
        b->flags |= MQ_SHOWN;
      }
      CheckBlock(b);
    }
    ReportFreedList();
  } else if (flags & 2) {
    qdbg("All allocations:\n");
    for (MqBlock* b = g_mem.live; b; b = b->next) {
      PrintLabel(b, true);
      b->flags |= MQ_SHOWN;
      CheckBlock(b);
    }
    ReportFreedList();
  } else {
    for (MqBlock* b = g_mem.live; b; b = b->next) {
      b->flags |= MQ_SHOWN;
      CheckBlock(b);
    }
  }

  qdbg("%s\n", "#####################################################################");
  MqCheckAll();
  // The next report counts from here: a baseline of 100 and a count of 103 give 3 new allocations.
  // The early return above leaves the baseline as it was.
  g_mem.baselineCount = count;
  g_mem.baselineBytes = g_mem.bytes;
  return count;
}
