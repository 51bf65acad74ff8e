// Helpers of the tests that run the real SLEDIT on a galaxy made by the real
// SLRI (testing/play_testing.h): the sysop's visit, the login with the
// password SLRI was given, and the main menu's four prompts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/play_testing.h"

namespace starlane::testing {

inline constexpr const char* kEditorPassword = "editor secret";  // what the test galaxies were made with

inline std::string SleditPath() { return std::string(STARLANE_BIN_DIR) + "/SLEDIT"; }

// SLEDIT started by the sysop at the keyboard with /L.
inline VisitOptions Sledit() {
  VisitOptions o;
  o.program = SleditPath();
  return o;
}

// Waits for the main menu, whichever of its prompts it picks.
inline bool AtMenu(Visit& v) {
  return v.See("SLEDIT Main functions (?=help)") &&
         v.SeeOneOf({"Well? ", "What now! ", "John say? ", "Speak: "}).has_value();
}

// The password, the newspaper kept, and the main menu.
inline bool LogIn(Visit& v, const std::string& password = kEditorPassword) {
  return v.Answer("Password please: ", password) && v.See("Good guess John!") &&
         v.Answer("Delete this list (Y/[N])? ", "") && AtMenu(v);
}

// Leaves from the main menu to DOS and waits for the end.
inline void ExitToDos(Visit& v) {
  v.Type("X");
  EXPECT_TRUE(v.See("[Exit to DOS]"));
  EXPECT_EQ(v.Exit(), 0);
}

}  // namespace starlane::testing
