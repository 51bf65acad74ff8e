// Several nodes playing one game at once: real SL2 runs side by side on a
// galaxy made in network mode.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "gamedb/names.h"
#include "gamedb/text.h"
#include "testing/play_testing.h"

namespace starlane::testing {
namespace {

// Four new players arrive together at a game with room for three: each of
// three records goes to exactly one of them and the fourth is turned away.
TEST(Nodes, NewPlayersArrivingTogetherNeverShareARecord) {
  GalaxyOptions options;
  options.players = 3;
  options.network = true;
  GameDirectory game(options);
  // A new player's record is taken after the last question, the local
  // password: all four wait there and then answer at the same moment.
  game.ChangeGeneral([](GeneralRecord& g) { g.LocalPasswordRequired = -1; });
  const std::vector<std::string> firstNames = {"Ann", "Bob", "Cid", "Dee"};

  std::vector<std::unique_ptr<Visit>> visits;
  for (const std::string& first : firstNames) {
    VisitOptions o;
    o.first = first;
    o.last = "Pilot";
    visits.push_back(std::make_unique<Visit>(game, o));
    ASSERT_TRUE(visits.back()->See("Enter A password you'll use to log-on (8 chars max)? ")) << visits.back()->Shown();
  }
  for (auto& v : visits) v->Type("secret");

  std::set<std::string> welcomed;
  std::vector<std::string> refused;
  for (std::size_t i = 0; i < visits.size(); ++i) {
    Visit& v = *visits[i];
    const auto seen = v.SeeOneOf({"Do you want instructions (Y/[N])? ", "I'm sorry but the game is full."});
    ASSERT_TRUE(seen.has_value()) << v.Shown();
    const std::string name = firstNames[i] + " Pilot";
    if (*seen == 1) {
      refused.push_back(name);
      EXPECT_TRUE(v.See("Returning to DOS...")) << v.Shown();
      EXPECT_EQ(v.Exit(), 0);
      continue;
    }
    welcomed.insert(name);
    v.Type("n");
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(v.Answer(kMainPrompt, "Q")) << v.Shown();
    ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
    EXPECT_TRUE(v.See("Returning to DOS...")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
  }

  EXPECT_EQ(welcomed.size(), 3u);
  ASSERT_EQ(refused.size(), 1u);
  std::set<std::string> stored;
  for (int record = 2; record <= 4; ++record) {
    const PlayerRecord p = game.Player(record);
    EXPECT_EQ(p.NameLength, static_cast<int>(TrimRight(p.Name).size())) << record;
    EXPECT_EQ(p.Sector, 1) << record;
    stored.insert(TrimRight(p.Name));
  }
  EXPECT_EQ(stored, welcomed);

  const std::string news = game.ReadFile("SLMESG.DAT");
  for (const std::string& name : welcomed) EXPECT_NE(news.find(name + "("), std::string::npos) << news;
  EXPECT_NE(news.find(refused[0] + ": New player not allowed - game full."), std::string::npos) << news;
}

// One ship, one session: a second node is turned away while the first plays,
// and a node that dies (kill -9, no way out run) leaves the ship free.
TEST(Nodes, AShipPlaysOnOneNodeAtATime) {
  GalaxyOptions options;
  options.network = true;
  GameDirectory game(options);
  game.AddPlayer(2, "John Smith", game.Today() - 1);

  Visit first(game);
  ASSERT_TRUE(first.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << first.Shown();
  ASSERT_TRUE(first.See(kMainPrompt)) << first.Shown();

  Visit second(game);
  ASSERT_TRUE(second.See("Your ship is already in the game on another node.")) << second.Shown();
  EXPECT_TRUE(second.See("Returning to DOS...")) << second.Shown();
  EXPECT_EQ(second.Exit(), 0);
  EXPECT_EQ(second.Shown().find("You have been on today."), std::string::npos) << second.Shown();
  EXPECT_EQ(game.Player(2).OnLine, -1) << "the refused node cleared the playing node's on-line mark";

  first.Kill();
  Visit third(game);
  ASSERT_TRUE(third.See("You have been on today.")) << third.Shown();
  ASSERT_TRUE(third.See(kMainPrompt)) << third.Shown();
  third.Type("Q");
  ASSERT_TRUE(third.Answer("Are you sure ([Y]/N)? ", "")) << third.Shown();
  EXPECT_EQ(third.Exit(), 0);
  EXPECT_EQ(game.Player(2).OnLine, 0);
}

// Two callers choose one alias at the same moment: one of them gets it, the
// other is turned away and asked again at the next visit, never a second
// record under the same name.
TEST(Nodes, OneAliasChosenOnTwoNodesAtOnceGoesToOne) {
  GalaxyOptions options = WithAliases();
  options.network = true;
  GameDirectory game(options);
  game.ChangeGeneral([](GeneralRecord& g) { g.LocalPasswordRequired = -1; });
  std::vector<std::unique_ptr<Visit>> visits;
  for (const std::string first : {"Ann", "Bob"}) {
    VisitOptions o;
    o.first = first;
    o.last = "Pilot";
    visits.push_back(std::make_unique<Visit>(game, o));
    Visit& v = *visits.back();
    ASSERT_TRUE(v.Answer("Do you wish to use an Alias? ([Y]/N) ", "Y")) << v.Shown();
    ASSERT_TRUE(v.Answer("Enter the FULL name of your Alias? ", "Red Baron")) << v.Shown();
    ASSERT_TRUE(v.Answer("Is this correct (Y/[N])? ", "Y")) << v.Shown();
    ASSERT_TRUE(v.See("Enter A password you'll use to log-on (8 chars max)? ")) << v.Shown();
  }
  for (auto& v : visits) v->Type("secret");
  int kept = 0;
  for (auto& v : visits) {
    const auto seen =
        v->SeeOneOf({"Do you want instructions (Y/[N])? ", "that name was just taken by another player."});
    ASSERT_TRUE(seen.has_value()) << v->Shown();
    if (*seen == 0) {
      ++kept;
      v->Type("n");
      ASSERT_TRUE(v->Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v->Shown();
      ASSERT_TRUE(v->Answer(kMainPrompt, "Q")) << v->Shown();
      ASSERT_TRUE(v->Answer("Are you sure ([Y]/N)? ", "")) << v->Shown();
    }
    EXPECT_TRUE(v->See("Returning to DOS...")) << v->Shown();
    EXPECT_EQ(v->Exit(), 0);
  }
  EXPECT_EQ(kept, 1);
  int records = 0;
  for (int p = 2; p <= 11; ++p) {
    const PlayerRecord r = game.Player(p);
    if (r.InUse()) {
      ++records;
      EXPECT_EQ(TrimRight(r.Name), "Red Baron");
    }
  }
  EXPECT_EQ(records, 1);
  const std::string names = game.ReadFile("SLNAME.DAT");
  EXPECT_EQ(names.find("Red Baron"), names.rfind("Red Baron")) << "the refused caller's alias was removed";
}

// Ten new callers turned away at once by a full alias game: each one's name
// goes into SLNAME.DAT and is taken out again by a rebuild of the file,
// while the others do the same. Every alias of the players in the game
// still maps afterwards, and a returning player reaches his ship.
TEST(Nodes, TenRefusedCallersAtOnceLeaveEveryAliasMapped) {
  GalaxyOptions options = WithAliases(5);
  options.network = true;
  GameDirectory game(options);
  const std::vector<std::pair<std::string, std::string>> players = {{"Ann Able", "Red Baron"},
                                                                    {"Bob Baker", "Blue Max"},
                                                                    {"Cid Cole", "Star Gazer"},
                                                                    {"Dee Dunn", "Sky Pilot"},
                                                                    {"Eve East", "Night Owl"}};
  for (std::size_t i = 0; i < players.size(); ++i) {
    game.AddPlayer(static_cast<int>(i) + 2, players[i].second, game.Today());
    AddName(game.Files(), players[i].first, players[i].second);
  }
  const std::vector<std::string> callers = {"Fay", "Gus", "Hal", "Ivy", "Jon", "Kim", "Lou", "Max", "Ned", "Oda"};
  std::vector<std::unique_ptr<Visit>> visits;
  for (const std::string& first : callers) {
    VisitOptions o;
    o.first = first;
    o.last = "Late";
    visits.push_back(std::make_unique<Visit>(game, o));
    ASSERT_TRUE(visits.back()->See("Do you wish to use an Alias? ([Y]/N) ")) << visits.back()->Shown();
  }
  // All at once: each records its name, finds the game full and removes it.
  for (auto& v : visits) v->Type("n");
  for (auto& v : visits) {
    EXPECT_TRUE(v->See("I'm sorry but the game is full.")) << v->Shown();
    EXPECT_TRUE(v->See("Returning to DOS...")) << v->Shown();
    EXPECT_EQ(v->Exit(), 0);
  }
  for (const auto& [real, alias] : players) EXPECT_EQ(LookUpAlias(game.Files(), real), alias) << real;
  for (const std::string& first : callers) EXPECT_FALSE(LookUpAlias(game.Files(), first + " Late")) << first;
  EXPECT_EQ(LookUpAlias(game.Files(), "Dummy"), "Dummy");

  VisitOptions back;
  back.first = "Cid";
  back.last = "Cole";
  Visit v(game, back);
  ASSERT_TRUE(v.See("Welcome Star Gazer!")) << v.Shown();
  ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
  EXPECT_EQ(v.Shown().find("Do you wish to use an Alias?"), std::string::npos) << v.Shown();
  v.Type("Q");
  ASSERT_TRUE(v.Answer("Are you sure ([Y]/N)? ", "")) << v.Shown();
  EXPECT_EQ(v.Exit(), 0);
}

// A ship destroyed while its pilot plays, by a player on another node or by
// the Cabal or the pirates of a maintenance run (which leaves the record as
// below): the next command cycle says who did it and ends the visit.
TEST(Nodes, AShipDestroyedInPlaySaysByWhom) {
  const struct {
    int killer;
    const char* notice;
  } cases[] = {
      {3, "You have been attacked and killed by a currently active player!"},
      {kCabal, "You have been attacked and killed by the Cabal!"},
      {kPirates, "You have been attacked and killed by pirates!"},
  };
  for (const auto& c : cases) {
    GalaxyOptions options;
    options.network = true;
    GameDirectory game(options);
    game.AddPlayer(2, "John Smith", game.Today() - 1);
    game.AddPlayer(3, "Bob Baker", game.Today() - 1);
    Visit v(game);
    ASSERT_TRUE(v.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << v.Shown();
    ASSERT_TRUE(v.See(kMainPrompt)) << v.Shown();
    game.ChangePlayer(2, [&](PlayerRecord& p) {
      p.Fighters = 0;
      p.KilledBy = static_cast<std::int16_t>(c.killer);
      p.Sector = 0;
      if (c.killer == kCabal) p.AttackedBy = kCabal;
    });
    v.Type("?");
    ASSERT_TRUE(v.See(c.notice)) << c.killer << "\n" << v.Shown();
    EXPECT_TRUE(v.See("Returning to DOS...")) << v.Shown();
    EXPECT_EQ(v.Exit(), 0);
    const std::string shown = v.Shown();
    EXPECT_EQ(shown.find("You have been attacked and killed by"), shown.rfind("You have been attacked and killed by"))
        << c.killer << ": one notice";
    EXPECT_EQ(game.Player(2).OnLine, 0) << c.killer;
  }
}

}  // namespace
}  // namespace starlane::testing
