/*
 * Loads a plugin made for the tests, calls two of its functions through looked-up symbols, then
 * checks that failed opens and lookups give null and an error text naming what was not found.
 */
#include "platform/os/osdynlib.h"

#include <gtest/gtest.h>

#include <string>

TEST(OsDynLib, LoadsTheTestPluginAndCallsIt) {
  void* lib = osDynLibOpen(OS_TEST_PLUGIN);
  ASSERT_NE(lib, nullptr) << osDynLibError();
  EXPECT_STREQ(osDynLibError(), "");
  // The cast must match the plugin's real signature, as the compiler cannot check it.
  auto add = reinterpret_cast<int (*)(int, int)>(osDynLibSymbol(lib, "osTestPluginAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);
  auto name = reinterpret_cast<const char* (*)()>(osDynLibSymbol(lib, "osTestPluginName"));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name(), "ostestplugin");

  EXPECT_EQ(osDynLibSymbol(lib, "osTestPluginMissing"), nullptr);
  EXPECT_NE(std::string(osDynLibError()).find("osTestPluginMissing"), std::string::npos)
      << osDynLibError();
  // Closed last, because add, name and the string it returns may all lie inside the library.
  osDynLibClose(lib);
}

TEST(OsDynLib, FailuresGiveNullAndTheReason) {
  EXPECT_EQ(osDynLibOpen("/nonexistent/libnothing.so"), nullptr);
  EXPECT_NE(std::string(osDynLibError()).find("libnothing.so"), std::string::npos)
      << osDynLibError();
  EXPECT_EQ(osDynLibOpen(""), nullptr);
  EXPECT_STRNE(osDynLibError(), "");
  EXPECT_EQ(osDynLibOpen(nullptr), nullptr);
  EXPECT_EQ(osDynLibSymbol(nullptr, "x"), nullptr);
  EXPECT_STRNE(osDynLibError(), "");
  osDynLibClose(nullptr);
}
