// DaqLibrary: the data-acquisition board's vendor library, loaded at run time from a configured
// absolute path, with its ten entry points. Loading is counted: the first Load opens the file,
// the last Unload closes it. The project builds a simulated board library for the tests.
#pragma once

#include <cstdint>

struct DaqEntryPoints {
  int (*cbDConfigPort)(int board, int port, int direction);
  int (*cbDeclareRevision)(float* revision);
  int (*cbErrHandling)(int reporting, int handling);
  int (*cbAIn)(int board, int channel, int range, uint16_t* value);
  int (*cbAInScan)(int board, int lowChannel, int highChannel, long count, long* rate, int range,
                   void* buffer, int options);
  int (*cbDIn)(int board, int port, uint16_t* value);
  int (*cbStopIOBackground)(int board, int function);
  int (*cbGetErrMsg)(int code, char* message);
  int (*cbFlashLED)(int board);
  int (*cbAOut)(int board, int channel, int range, uint16_t value);
};

enum { DAQ_FIRSTPORTA = 10, DAQ_FIRSTPORTB = 11, DAQ_DIGITALIN = 2, DAQ_AIFUNCTION = 1 };
// The vendor's message buffer size.
constexpr int kDaqErrMsgLength = 80;

// Loads the library at path (a second Load only counts). The path must be absolute and name a
// regular file; false otherwise or when an entry point is missing (the caller reports it).
bool daqLoad(const char* path);
// One Load less; the last closes the library.
void daqUnload();
// The entry points while loaded, else null.
const DaqEntryPoints* daqEntries();
int daqUseCount();
