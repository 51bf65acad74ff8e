// The sysop's review of the newspaper while callers on other nodes add to it:
// real SLEDIT and forty real SL2 callers on one network-mode game.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/editor_testing.h"
#include "gamedb/text.h"

namespace starlane::testing {
namespace {

std::string CallerLast(int i) {
  return std::string("P") + static_cast<char>('a' + i % 26) + static_cast<char>('a' + i / 26);
}

// A caller who will find the game full and add its line to the news, at
// the alias question that comes first.
std::unique_ptr<Visit> RefusedCaller(const GameDirectory& game, int i) {
  VisitOptions o;
  o.first = "Late";
  o.last = CallerLast(i);
  auto v = std::make_unique<Visit>(game, o);
  EXPECT_TRUE(v->See("Do you wish to use an Alias? ([Y]/N) ")) << v->Shown();
  return v;
}

std::string RefusalOf(int i) { return "Late " + NameCase(CallerLast(i)) + ": New player not allowed - game full."; }

void Finish(Visit& v) {
  EXPECT_TRUE(v.See("I'm sorry but the game is full.")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
}

// Forty callers add lines while the sysop lists the news and deletes the
// list: every line is either in the list the sysop saw (and gone) or still
// in the file, never lost and never both.
TEST(EditorNews, LinesAddedWhileTheListIsDeletedAreKept) {
  GalaxyOptions options = WithAliases(1);
  options.network = true;
  GameDirectory game(options);
  game.AddPlayer(2, "Only Pilot", game.Today());
  constexpr int kBefore = 15;
  constexpr int kCallers = 40;
  {
    std::vector<std::unique_ptr<Visit>> early;
    for (int i = 0; i < kBefore; ++i) early.push_back(RefusedCaller(game, i));
    for (auto& v : early) v->Type("n");
    for (auto& v : early) Finish(*v);
  }

  Visit editor(game, Sledit());
  ASSERT_TRUE(editor.Answer("Password please: ", kEditorPassword));
  ASSERT_TRUE(editor.See("Here's a list of the messages to SL sysop:"));
  while (true) {
    const auto seen = editor.SeeOneOf({"[ENTER] to continue, [E] to end ", "Delete this list (Y/[N])? "});
    ASSERT_TRUE(seen.has_value()) << editor.Shown();
    if (*seen == 1) break;
    editor.Type("");
  }
  const std::string listed = editor.Shown();

  // The rest add their lines at the moment the sysop answers.
  std::vector<std::unique_ptr<Visit>> late;
  for (int i = kBefore; i < kCallers; ++i) late.push_back(RefusedCaller(game, i));
  for (std::size_t i = 0; i < late.size(); ++i) {
    late[i]->Type("n");
    if (i == late.size() / 2) editor.Type("Y");
  }
  for (auto& v : late) Finish(*v);
  ASSERT_TRUE(AtMenu(editor));
  ExitToDos(editor);

  const std::string news = game.ReadFile("SLMESG.DAT");
  for (int i = 0; i < kCallers; ++i) {
    const bool inList = listed.find(RefusalOf(i)) != std::string::npos;
    const bool inFile = news.find(RefusalOf(i)) != std::string::npos;
    EXPECT_NE(inList, inFile) << RefusalOf(i) << (inList ? " listed and still in the file" : " lost");
    if (i < kBefore) {
      EXPECT_TRUE(inList) << RefusalOf(i);
    }
  }
  EXPECT_NE(news.find("  *** Editor entered ***"), std::string::npos) << news;
}

}  // namespace
}  // namespace starlane::testing
