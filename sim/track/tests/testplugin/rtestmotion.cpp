// A motion plug-in for the track tests: each Execute counts in the record's own word.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int Version() {
  return 200;
}

__attribute__((visibility("default"))) void Init() {}

__attribute__((visibility("default"))) void Execute(void** record) {
  record[0] = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(record[0]) + 1);
}
}
