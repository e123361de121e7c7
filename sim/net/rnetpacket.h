// RNetPacket: one race message taken apart and checked before anything acts on it. Every
// datagram comes from another machine: fields past the end, NaN or infinite floats, grid
// positions and counts out of range, over-long texts and car states whose length matches no
// wheel count make the whole message invalid. Handlers read only the decoded fields.
#pragma once

#include "naxo/core/qstring.h"

class QNMessage;

enum RMessageType {
  RMT_REQUEST_NEW_CAR = 0,
  RMT_NEW_CAR = 1,
  RMT_CAR_STATE = 4,
  RMT_CLOSE_CONNECTION = 5,
  RMT_REMOVE_CAR = 6,
  RMT_REQUEST_CARS = 7,
  RMT_CAR_POSE = 8,
  RMT_TIME_REQUEST = 9,
  RMT_TIME_REPLY = 10,
  RMT_LAP_ORDER = 11,
  RMT_CHAT = 12,
  RMT_COMMAND = 13,
  RMT_CAR_VELOCITY = 14,
  RMT_NEXT_GRID = 15,
  RMT_CLIENT_STATUS = 16,
  RMT_OBJECT_ID_BATCH = 17,
  RMT_CLOCK_REQUEST = 19,
  RMT_CLOCK_REPLY = 20,
  RMT_ROUND_TRIP_REQUEST = 21,
  RMT_ROUND_TRIP_REPLY = 22,
  RMT_SHARED_VARIABLES = 23,
};

struct RNetPacket {
  static constexpr int kMaxGrid = 50;
  static constexpr int kMaxWheels = 8;
  static constexpr int kWheelFloats = 5;
  // Chat lines and commands: the longest text taken.
  static constexpr int kMaxText = 255;
  // Bytes of a car state after its type, without the wheels.
  static constexpr int kCarStateFixed = 4 + 13 * 4 + 3 * 4 + 1 + 4 + 4;
  static constexpr int kLapOrderBytes = 404;

  int type = -1;
  int time = 0;
  // 0 and 1: the car asked for or announced; 1 refused: text is the reason.
  bool accepted = false;
  qstring car, driver, player, setup, text;
  int owner = -1;
  int objectId = 0;
  int grid = 0;
  // 9, 10, 16, 17, 19 to 22: the ints of the message in order.
  int ints[3] = {0, 0, 0};
  // 15: the next grid's object ids.
  int count = 0;
  int objectIds[kMaxGrid] = {};
  // 4: the car state; 8 and 14 use position, velocity, orientation and spin too.
  float position[3] = {}, orientation[4] = {1, 0, 0, 0}, velocity[3] = {}, acceleration[3] = {};
  float spin[3] = {};
  int wheels = 0;
  float wheel[kMaxWheels][kWheelFloats] = {};
  float rpm = 0, throttle = 0, brake = 0, torque = 0;
  unsigned char bits = 0;
  int raceFlags = 0;
  // 23: where the records start in the message's payload and how many bytes they take.
  int recordsOffset = 0, recordsLength = 0;
};

// Decodes the message (rewound to its header) into `out`. False, with a debug line saying
// why, for a message that must be dropped.
bool RNetDecode(QNMessage* message, RNetPacket* out);
// True for the types that clients send to the server; everything else that reaches the server
// is dropped there.
bool RNetIsClientToServer(int type);
