// The sysop's page as the hosted game's files give it, on a galaxy made by
// the real SLRI: the nodes a front door holds, today's news, the stored
// rankings, the day's charts, the picture, and nothing written to the game.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "front/front_door.h"
#include "front/node_lock.h"
#include "front/sysop_page.h"
#include "gamedb/daily_figures.h"
#include "gamedb/news.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
using testing::GameDirectory;

// The editor password of the galaxies testing/play_testing.h makes.
constexpr const char* kEditorPassword = "editor secret";

ClockReading Noon() { return testing::FakeNoon(0); }

// Every file of the game directory with its bytes.
std::map<std::string, std::string> Snapshot(const GameDirectory& game) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(game.Path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().string()] = bytes.str();
  }
  return files;
}

// The text of the element with `id`, and how many elements of `name` it holds.
struct Element {
  bool found = false;
  std::string text;
  std::map<std::string, int> counts;
  int Count(const std::string& name) const {
    const auto at = counts.find(name);
    return at == counts.end() ? 0 : at->second;
  }
};

void Count(xmlNode* node, Element& e) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) ++e.counts[reinterpret_cast<const char*>(n->name)];
    Count(n->children, e);
  }
}

xmlNode* FindId(xmlNode* node, const std::string& id) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"));
      const bool match = value != nullptr && id == reinterpret_cast<const char*>(value);
      xmlFree(value);
      if (match) return n;
    }
    if (xmlNode* inner = FindId(n->children, id)) return inner;
  }
  return nullptr;
}

Element ById(const std::string& html, const std::string& id) {
  Element e;
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "utf-8",
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (doc == nullptr) return e;
  if (xmlNode* n = FindId(xmlDocGetRootElement(doc), id)) {
    e.found = true;
    xmlChar* text = xmlNodeGetContent(n);
    e.text = reinterpret_cast<const char*>(text);
    xmlFree(text);
    Count(n->children, e);
  }
  xmlFreeDoc(doc);
  return e;
}

class SysopPage : public ::testing::Test {
 protected:
  SysopPage() {
    game_.AddPlayer(2, "Ann Able", game_.Today());
    game_.AddPlayer(3, "Bob <b>Bold</b> & Co", game_.Today());
    game_.AddPlayer(4, "Cy Third", game_.Today());
    game_.ChangePlayer(2, [](PlayerRecord& p) {
      p.RankValue = 500;
      p.Sector = 77;
    });
    game_.ChangePlayer(3, [](PlayerRecord& p) {
      p.RankValue = 9000;
      p.Team = 1;
    });
    game_.ChangePlayer(4, [](PlayerRecord& p) { p.RankValue = 500; });
  }
  SysopView View() const { return ReadSysopView(game_.Files(), 4, Noon()); }

  GameDirectory game_{testing::GalaxyOptions{10, false, true, true}};
};

// Node 2 is taken by a caller (its lock held, its drop file written) and
// node 1 was used before but is free now: only node 2 is listed, with the
// caller, the call's start and the ship's sector.
TEST_F(SysopPage, NodesInUseAreThoseWhoseLockIsHeld) {
  WriteNodeDropFile(game_.Path(), 1, "Cy Third", 3, 60);
  auto first = NodeLock::TakeFree(game_.Path(), 4);
  auto second = NodeLock::TakeFree(game_.Path(), 4);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(second->Node(), 2);
  WriteNodeDropFile(game_.Path(), 2, "Ann Able", 1, 60);
  first.reset();  // node 1's call ended

  const SysopView view = View();
  ASSERT_EQ(view.nodes.size(), 1u);
  EXPECT_EQ(view.nodes[0].node, 2);
  EXPECT_EQ(view.nodes[0].player, "Ann Able");
  EXPECT_EQ(view.nodes[0].sector, 77);
  EXPECT_EQ(view.nodes[0].since.size(), std::string("01-01-2030 12:00:00").size()) << view.nodes[0].since;

  const Element nodes = ById(SysopPageHtml(view), "nodes");
  ASSERT_TRUE(nodes.found);
  EXPECT_EQ(nodes.Count("tr"), 2) << "the heading and node 2";
  EXPECT_NE(nodes.text.find("Ann Able"), std::string::npos);
  EXPECT_EQ(nodes.text.find("Cy Third"), std::string::npos);
}

// Today's news: the lines stamped today and the unstamped lines after them;
// yesterday's lines and theirs are left out.
TEST_F(SysopPage, NewsIsTodaysLines) {
  const std::string today = NewsStamp(Noon());
  const std::string yesterday = NewsStamp(testing::FakeNoon(-1));
  game_.WriteFile("SLMESG.DAT", yesterday +
                                    ": : Maintenance program ran\r\n"
                                    "  - Old Timer deleted from game\r\n" +
                                    today +
                                    ": : Maintenance program ran\r\n"
                                    "    Cabal report:\r\n" +
                                    today + ": John Smith  *** Editor entered ***\r\n");
  const SysopView view = View();
  EXPECT_EQ(view.news, (std::vector<std::string>{today + ": : Maintenance program ran",
                                                 "    Cabal report:", today + ": John Smith  *** Editor entered ***"}));
  const Element news = ById(SysopPageHtml(view), "news");
  EXPECT_NE(news.text.find("Cabal report:"), std::string::npos);
  EXPECT_EQ(news.text.find("Old Timer"), std::string::npos);
}

// The rankings as the game last stored them, highest first, equal worth in
// record order; a player's name is shown as text, never as markup.
TEST_F(SysopPage, RankingsAreTheStoredOnesAndNamesStayText) {
  const SysopView view = View();
  ASSERT_EQ(view.rankings.size(), 3u) << "free slots are not ranked";
  EXPECT_EQ(view.rankings[0].record, 3);
  EXPECT_EQ(view.rankings[1].record, 2);
  EXPECT_EQ(view.rankings[2].record, 4);
  const std::string html = SysopPageHtml(view);
  const Element rankings = ById(html, "rankings");
  EXPECT_EQ(rankings.Count("tr"), 4);
  EXPECT_EQ(rankings.Count("b"), 0) << "the name's markup is not markup";
  EXPECT_NE(rankings.text.find("Bob <b>Bold</b> & Co"), std::string::npos) << rankings.text;
}

// One chart per figure, each a line through every day of SLDAILY.CSV.
TEST_F(SysopPage, ChartsDrawEveryDayOfTheFigures) {
  EXPECT_EQ(ById(SysopPageHtml(View()), "charts").Count("polyline"), 0) << "no figures yet";
  for (int day = 0; day < 3; ++day) {
    DailyFigures f;
    f.day = game_.Today(day);
    f.date = DateText(testing::FakeNoon(day));
    f.players = 3 + day;
    ASSERT_TRUE(AppendDailyFigures(game_.Files(), f));
  }
  const SysopView view = View();
  ASSERT_EQ(view.figures.size(), 3u);
  const Element charts = ById(SysopPageHtml(view), "charts");
  EXPECT_EQ(charts.Count("polyline"), 9);
  EXPECT_NE(charts.text.find("Players: 5"), std::string::npos) << charts.text;
}

// The page, the refreshed view, the picture and the password check read the
// game and write nothing to it.
TEST_F(SysopPage, ReadingThePageWritesNothing) {
  game_.ChangeSector(77, [](SectorRecord& s) {
    s.Fighters = 9;
    s.FighterOwner = 2;
  });
  const auto before = Snapshot(game_);
  const SysopView view = View();
  const std::string page = SysopPageHtml(view);
  EXPECT_NE(page.find("<main>" + SysopViewHtml(view) + "</main>"), std::string::npos);
  const std::string svg = SysopGalaxySvg(game_.Files());
  EXPECT_NE(svg.find(">9 #2</text>"), std::string::npos) << "the live galaxy";
  EXPECT_FALSE(SysopPasswordMatches(game_.Files(), "wrong"));
  EXPECT_FALSE(SysopPasswordMatches(game_.Files(), std::string(kEditorPassword).substr(1)));
  EXPECT_TRUE(SysopPasswordMatches(game_.Files(), kEditorPassword));
  EXPECT_EQ(Snapshot(game_), before);
  const GameData data = game_.Data();
  EXPECT_EQ(page.find(data.GetGeneral().EditorPassword.substr(1, 20)), std::string::npos) << "no hash on the page";
}

}  // namespace
}  // namespace starlane
