/*
 * Sends text with bytes above 0x7F through the real system clipboard and expects it back
 * unchanged.
 */
#include <gtest/gtest.h>

#include "platform/os/osclipboard.h"
#include "platform/os/oswindow.h"

namespace {

// Needs a window system with a clipboard (Xvfb).
TEST(OsClipboardDisplay, Latin1TextRoundTripsThroughTheSystemClipboard) {
  ASSERT_TRUE(osVideoInit()) << osWindowError();
  // The literal is split because a hex escape takes every hex digit that follows, so \xDF would
  // swallow the e.
  const char* text =
      "Stra\xDF"
      "e 12, \xC5"
      "re \xA9 2026";
  ASSERT_TRUE(osClipboardSetText(text));
  EXPECT_EQ(osClipboardGetText(), text);
  ASSERT_TRUE(osClipboardSetText(""));
  EXPECT_EQ(osClipboardGetText(), "");
}

}  // namespace
