// Counting wrappers around the C heap, through which library code allocates
// its plain buffers, and a debug allocator that guards, numbers and lists its
// blocks. QMemoryReport shows the outstanding allocations. A block is freed by
// the family that allocated it (qfree or Mqfree). No locking: main thread.
#pragma once

#include <cstddef>

void* qmalloc(size_t size);
void* qcalloc(size_t size);
// Zero-filled copy of the text with its terminator; counts up even when the
// heap fails. A null text gives null and is not counted.
char* qstrdup(const char* text);
// Counts down even for a null pointer, so callers free only what they hold.
void qfree(void* block);

int QGetAllocationCount();
int QGetAllocatedMemory();  // bytes of live debug blocks

// Flags of Mqalloc.
enum { MQ_ZERO = 1, MQ_NEW = 2, MQ_SHOWN = 8 };
// Options of the debug allocator (MqSetOptions).
enum { MQ_KEEP_FREED = 4 };

void* Mqalloc(int size, const char* file, int line, int flags);
void* Mqcalloc(int size, const char* file, int line);
char* Mqstrdup(const char* text, const char* file, int line);
void Mqfree(void* block, const char* file, int line);
void MqbreakAlloc(int serial);
void MqSetOptions(int options);
// True when the guards of the debug block (its data address) are damaged.
bool MqCheckBlock(const void* block);
// Checks every live and every kept freed block; true when any is damaged.
bool MqCheckAll();

// Flags: 1 lists the blocks new since the last report, 2 lists all blocks.
// Prints through qdbg and returns the allocation count.
int QMemoryReport(int flags, const char* label);
