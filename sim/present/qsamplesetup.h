// The process-wide sound system behind every QSample: set up once from the
// main ini (or with defaults), released at exit or before a reload. Main
// thread only.
#pragma once

class QInfo;
class QSampleChannel;
class SndDevice;

// Output type numbers of the "type" key: 0 auto-detect, 2 no sound, 6, 7, 9
// and 10 (the other systems' outputs, all the default device here), 8 the
// default device. "wav" is -1 (not available); unknown words warn and give 0.
int QSampleOutputType(const char* text);

// info and prefix may be null (defaults). Fatal when sound is on and cannot
// start.
bool QSampleSetup(const QInfo* info, const char* prefix);
bool QSamplesEnabled();
void QSampleRelease();
void QSetStreamBufferSize(int bytes);
int QGetStreamBufferSize();

// The open device, or null when sound is off or not set up.
SndDevice* QSampleDevice();
// Per frame: stream refills and ends, channel fades.
void QSampleUpdate();
// Marks that a sample has played (stream buffer size is fixed from then on).
void QSampleMarkPlayed();

// Fading channels advanced by QSampleUpdate.
void QSampleAddFading(QSampleChannel* channel);
void QSampleRemoveFading(QSampleChannel* channel);

// Names for the speaker test.
const char* QSpeakerModeName(int mode);
int QSpeakerModeChannels(int mode);
const char* QSpeakerName(int speaker);
