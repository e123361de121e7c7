/*
 * Loads a library built for the tests and looks up a function and a variable in it, then does the
 * same with a library that does not exist. MessageCapture is set up before the library object, so
 * it also records what the constructor reports.
 */
#include "naxo/core/qdynamiclibrary.h"

#include <gtest/gtest.h>

#include "messagecapture.h"

namespace {

TEST(QDynamicLibraryTest, LoadsTheTestPluginAndItsSymbols) {
  MessageCapture messages;
  QDynamicLibrary lib(TOVIK_TEST_PLUGIN);
  ASSERT_TRUE(lib.IsValid());
  EXPECT_STREQ(lib.GetFileName(), TOVIK_TEST_PLUGIN);
  auto answer = reinterpret_cast<int (*)()>(lib.GetSymbol("qtestplugin_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // A symbol is returned as its address, so a variable is read through the pointer.
  auto* value = static_cast<int*>(lib.GetSymbol("qtestplugin_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 7);
  EXPECT_TRUE(messages.Empty());

  EXPECT_EQ(lib.GetSymbol("no_such_symbol"), nullptr);
  EXPECT_EQ(messages.Count(std::string("err: ** Error: Failed to load symbol(no_such_symbol) "
                                       "from library(") +
                           TOVIK_TEST_PLUGIN + ")\n"),
            1);
}

TEST(QDynamicLibraryTest, MissingLibraryReportsInvalidNotMissingSymbol) {
  MessageCapture messages;
  QDynamicLibrary lib("./no_such_plugin.so");
  EXPECT_FALSE(lib.IsValid());
  EXPECT_EQ(messages.Count("QDynamicLibrary could not load: \"./no_such_plugin.so\"\n"), 1);
  // The lookup is refused before any search, so its message blames the library and the symbol
  // error stays absent.
  EXPECT_EQ(lib.GetSymbol("qtestplugin_answer"), nullptr);
  EXPECT_EQ(messages.Count("QDynamicLibrary: Didn't load symbol 'qtestplugin_answer' because "
                           "library wasn't valid!\n"),
            1);
  EXPECT_EQ(messages.Count("Failed to load symbol"), 0);
}

}  // namespace
