/*
 * Feeds ParsePortList short texts held in memory, so no port file is needed, and checks both the
 * entries it returns and the wording of its errors. One test sends an entry through PortEntryLine
 * and back, which ties the writer's item order to the reader's. ReadPortList is tested only for a
 * missing file.
 */
#include "init/port_list.h"

#include <gtest/gtest.h>

namespace starlane {
namespace {

TEST(ParsePortList, ItemsRunAcrossLinesAndNamesMayBeQuoted) {
  // Three entries: one ending in CRLF and followed by a blank line, one split after its
  // productions, and one whose name is 40 letters long.
  const std::string text =
      "\"Dock, the First\",0,0,0,0,0,0\r\n"
      "\r\n"
      "  Plain Name , 12, 8,5\n"
      "-40,-20,35\n"
      "\"" +
      std::string(40, 'L') + "\",1,2,3,300,-300,+7\n";
  std::vector<PortEntry> entries;
  std::string error;
  ASSERT_TRUE(ParsePortList(text, 3, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Dock, the First");
  EXPECT_EQ(entries[1].name, "Plain Name");
  EXPECT_EQ(entries[1].production, (std::array<int, 3>{12, 8, 5}));
  EXPECT_EQ(entries[1].maxChange, (std::array<int, 3>{-40, -20, 35}));
  // The 40 letters are cut to the 33 a name may have.
  EXPECT_EQ(entries[2].name, std::string(kPortNameWidth, 'L'));
  // Both limits, 300 and -300, are themselves allowed, and a leading plus sign is accepted.
  EXPECT_EQ(entries[2].maxChange, (std::array<int, 3>{300, -300, 7}));
}

TEST(ParsePortList, RefusesShortListsAndBadNumbers) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"too few", "\"A\",1,1,1,1,1,1\n\"B\",1,1,1\n", "holds 1 port entries; 2 are needed"},
      {"not a number", "\"A\",1,1,1,1,1,1\n\"B\",1,x,1,1,1,1\n", "entry 2 (B)"},
      {"production too large", "\"A\",3001,1,1,1,1,1\n\"B\",1,1,1,1,1,1\n", "entry 1 (A)"},
      {"negative production", "\"A\",-1,1,1,1,1,1\n\"B\",1,1,1,1,1,1\n", "entry 1 (A)"},
      {"change too large", "\"A\",1,1,1,1,1,1\n\"B\",1,1,1,1,1,-301\n", "entry 2 (B)"},
      {"fraction", "\"A\",1,1,1.5,1,1,1\n\"B\",1,1,1,1,1,1\n", "entry 1 (A)"},
      {"huge", "\"A\",1,1,1,99999999999,1,1\n\"B\",1,1,1,1,1,1\n", "entry 1 (A)"},
  };
  // Apart from "too few", each text holds two full entries, so only the bad number can make it
  // fail.
  for (const Case& c : cases) {
    std::vector<PortEntry> entries;
    std::string error;
    EXPECT_FALSE(ParsePortList(c.text, 2, &entries, &error)) << c.name;
    EXPECT_NE(error.find("PORTINIT.SL2"), std::string::npos) << c.name << ": " << error;
    // The message must point at the right entry, counted from 1.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(ParsePortList, EntryLineReadsBack) {
  PortEntry e{"Far Reach Works", {10, 20, 5}, {-30, -25, 40}};
  std::vector<PortEntry> entries;
  std::string error;
  ASSERT_TRUE(ParsePortList(PortEntryLine(e), 1, &entries, &error)) << error;
  EXPECT_EQ(entries[0].name, e.name);
  EXPECT_EQ(entries[0].production, e.production);
  EXPECT_EQ(entries[0].maxChange, e.maxChange);
}

TEST(ReadPortList, MissingFileIsNamed) {
  std::vector<PortEntry> entries;
  std::string error;
  EXPECT_FALSE(ReadPortList("/nonexistent/PORTINIT.SL2", &entries, &error));
  EXPECT_NE(error.find("PORTINIT.SL2 was not found"), std::string::npos) << error;
}

}  // namespace
}  // namespace starlane
