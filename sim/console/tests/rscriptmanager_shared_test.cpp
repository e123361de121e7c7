// The script host's shared variables and their packing into network messages.
#include <gtest/gtest.h>

#include "naxo/net/qnmessage.h"
#include "naxo/script/qscripttypeid.h"
#include "sim/console/rscriptmanager.h"
#include "testsupport/warningcapture.h"

namespace {

// When the lookup writes nothing, -999 comes back, a value no test stores, so a missing variable
// can't pass for a real one.
int SharedInt(RScriptManager& m, int id) {
  int v = -999;
  m.GetSharedVariables()->GetVariable(QSCRIPT_TYPE_INT, id, &v);
  return v;
}

TEST(RScriptManagerShared, UnpackCreatesVariablesAndRefusesATypeChange) {
  WarningCapture capture;
  RScriptManager m;
  QNMessage msg;
  // A record is type, id, value, and a -1 in the place of a type ends the list. Rewind puts the
  // read position back to the start before unpacking.
  msg.AddInt(QSCRIPT_TYPE_INT);
  msg.AddInt(5);
  msg.AddInt(42);
  msg.AddInt(QSCRIPT_TYPE_FLOAT);
  msg.AddInt(6);
  msg.AddFloat(1.5f);
  msg.AddInt(-1);
  msg.Rewind();
  m.UnpackSharedVariables(&msg, false);
  ASSERT_EQ(m.GetSharedVariables()->GetRecords().size(), 2u);
  EXPECT_EQ(SharedInt(m, 5), 42);
  float f = 0;
  ASSERT_TRUE(m.GetSharedVariables()->GetVariable(QSCRIPT_TYPE_FLOAT, 6, &f));
  EXPECT_FLOAT_EQ(f, 1.5f);

  // Id 5 already holds an int, so a float record for it must be refused with one warning, and the
  // stored 42 must survive.
  QNMessage again;
  again.AddInt(QSCRIPT_TYPE_FLOAT);
  again.AddInt(5);
  again.AddFloat(1.0f);
  again.AddInt(-1);
  again.Rewind();
  m.UnpackSharedVariables(&again, true);
  EXPECT_EQ(capture.Count("Value type mismatch in shared variable stack. Aborting set."), 1);
  EXPECT_EQ(SharedInt(m, 5), 42);
}

TEST(RScriptManagerShared, PackAllOrOnlyChangedAndReadBack) {
  RScriptManager m;
  QNMessage msg;
  // With no changes the pack returns false and leaves the message at length 0, without even the
  // closing -1.
  EXPECT_FALSE(m.PackSharedVariables(&msg, true)) << "nothing changed yet";
  EXPECT_EQ(msg.GetLength(), 0);

  ASSERT_TRUE(m.SetShared(QSCRIPT_TYPE_INT, 7, 3, false));
  ASSERT_TRUE(m.SetShared(QSCRIPT_TYPE_STRING, 8, qstring("lap"), false));
  // Clearing the change marks after both variables are set means that just id 7 is marked by the
  // next set. The packed message is then one record (int, 7, 4) and the -1, without the string.
  m.GetSharedVariables()->ClearChanged();
  ASSERT_TRUE(m.SetShared(QSCRIPT_TYPE_INT, 7, 4, true));
  ASSERT_TRUE(m.PackSharedVariables(&msg, true));
  msg.Rewind();
  EXPECT_EQ(msg.GetInt(), QSCRIPT_TYPE_INT);
  EXPECT_EQ(msg.GetInt(), 7);
  EXPECT_EQ(msg.GetInt(), 4);
  EXPECT_EQ(msg.GetInt(), -1);

  QNMessage all;
  // Packing with false as the second argument also takes the unchanged string, so an empty peer
  // ends up with both variables.
  ASSERT_TRUE(m.PackSharedVariables(&all, false));
  all.Rewind();
  RScriptManager peer;
  peer.UnpackSharedVariables(&all, false);
  EXPECT_EQ(SharedInt(peer, 7), 4);
  qstring s;
  ASSERT_TRUE(peer.GetSharedVariables()->GetVariable(QSCRIPT_TYPE_STRING, 8, &s));
  EXPECT_STREQ(s.cstr(), "lap");
}

TEST(RScriptManagerShared, CutOrUnknownRecordsStopWithoutReadingPastTheEnd) {
  WarningCapture capture;
  RScriptManager m;
  QNMessage msg;
  msg.AddInt(QSCRIPT_TYPE_INT);
  msg.AddInt(1);
  msg.AddInt(10);
  // The INT meant as the next record's type is used up as this record's id. The 2 then stands
  // where a type is expected and the 20 where an id is, so no variable 2 can be made.
  msg.AddInt(12345);  // an unknown type reads no value: the next int is a type again
  msg.AddInt(QSCRIPT_TYPE_INT);
  msg.AddInt(2);
  msg.AddInt(20);
  msg.AddInt(QSCRIPT_TYPE_STRING);
  msg.AddInt(3);
  // Nothing follows the length, so the string record claims 500 bytes that the message does not
  // hold and must leave no variable behind.
  msg.AddShort(500);  // a string length past the end of the message
  msg.Rewind();
  m.UnpackSharedVariables(&msg, false);
  EXPECT_EQ(SharedInt(m, 1), 10);
  // The unknown type's record is (12345, 10003); reading goes on in step with the list's
  // rule, so neither 2 nor the cut string arrive.
  EXPECT_FALSE(m.GetSharedVariables()->FindVariable(2));
  EXPECT_FALSE(m.GetSharedVariables()->FindVariable(3));
  EXPECT_EQ(m.GetSharedVariables()->GetRecords().size(), 1u);
}

}  // namespace
