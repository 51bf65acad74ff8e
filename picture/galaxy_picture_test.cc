// The galaxy pictures as the sysop gets them: NEWMAP.SVG written by the real
// SLRI, and the live galaxy written by the real `SLEDIT /SVG=<file>`, read
// back with an XML parser and checked against SLDATA.DAT and NEWMAP.SL2.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "gamedb/teams.h"
#include "gamedb/text_file.h"
#include "picture/galaxy_picture.h"
#include "testing/play_testing.h"

namespace starlane {
namespace {

using testing::GameDirectory;

// One node or edge group of the SVG.
struct Shape {
  std::string id;
  std::string cls;
  std::string text;  // its text lines joined by "\n"
  // Title of the first `a` element below the group that has a non-empty one; xmlGetProp goes by
  // the local name, so a namespaced xlink:title is found as well.
  std::string tooltip;
  // NAN means no shape seen yet, and Collect relies on it to let the first ellipse or polygon win.
  double cx = NAN;  // centre of its first ellipse or polygon
  double cy = NAN;
  // Counts node outlines as well as arrowheads, so the number tells something about arrows on
  // edges alone.
  int polygons = 0;
};

// When the text is XML but its root is not `svg`, parsed stays false and error stays empty.
struct Svg {
  bool parsed = false;
  std::string error;
  std::map<std::string, Shape> nodes;  // by id
  std::map<std::string, Shape> edges;
};

// A missing attribute and an empty one both come back as "". The library's string is allocated for
// the caller, hence the copy and the xmlFree.
std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// The type is tested first because libxml2 names its character data nodes "text" too; by name
// alone, plain character data would pass for an SVG text element.
bool Named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(node->name)) == name;
}

// Goes depth first in document order and adds to the same Shape at each level, so shapes and texts
// nested in inner `g` or `a` elements count for the outer group.
void Collect(xmlNode* node, Shape& shape) {
  for (xmlNode* n = node->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Named(n, "ellipse") && std::isnan(shape.cx)) {
      shape.cx = std::stod(Attribute(n, "cx"));
      shape.cy = std::stod(Attribute(n, "cy"));
    } else if (Named(n, "polygon")) {
      ++shape.polygons;
      if (std::isnan(shape.cx)) {
        std::istringstream points(Attribute(n, "points"));
        // The bounds start inside out so that the first point replaces them. The points "0,0 10,0
        // 10,4 0,4" give the centre (5, 2), and a closing point that repeats the first does not
        // shift it, as it would shift an average.
        double lowX = 1e9, highX = -1e9, lowY = 1e9, highY = -1e9, x = 0, y = 0;
        char comma = 0;
        // Reads "x,y" pairs parted by blanks and stops at the end or at the first pair that does
        // not parse.
        while (points >> x >> comma >> y) {
          lowX = std::min(lowX, x), highX = std::max(highX, x), lowY = std::min(lowY, y), highY = std::max(highY, y);
        }
        shape.cx = (lowX + highX) / 2;
        shape.cy = (lowY + highY) / 2;
      }
    } else if (Named(n, "text")) {
      // The content comes with entities resolved, so a name written as &lt;Baker&gt; is compared
      // as <Baker>. The buffer is ours to free.
      xmlChar* content = xmlNodeGetContent(n);
      if (!shape.text.empty()) shape.text += "\n";
      shape.text += reinterpret_cast<const char*>(content);
      xmlFree(content);
    } else if (Named(n, "a") && shape.tooltip.empty()) {
      shape.tooltip = Attribute(n, "title");
    }
    Collect(n, shape);
  }
}

// Visits `node` and its following siblings, then their children. Groups of other classes, such as
// the one around the whole graph, are passed through to reach the nodes and edges within.
void Walk(xmlNode* node, Svg& svg) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (Named(n, "g")) {
      const std::string cls = Attribute(n, "class");
      // Tested as a prefix because further classes follow the first word, as in "node sector
      // port1".
      if (cls.rfind("node", 0) == 0 || cls.rfind("edge", 0) == 0) {
        Shape shape;
        // The id is the map key: a second group with the same id would replace the first, so the
        // map sizes count distinct ids.
        shape.id = Attribute(n, "id");
        shape.cls = cls;
        Collect(n, shape);
        (cls[0] == 'n' ? svg.nodes : svg.edges)[shape.id] = shape;
        // Collect has already taken in everything below this group, so it is not walked again.
        continue;
      }
    }
    Walk(n->children, svg);
  }
}

// Keeps libxml2 from printing parse errors; ParseSvg fetches the message with xmlGetLastError
// instead.
void SilentErrors(void*, const char*, ...) {}

Svg ParseSvg(const std::string& text) {
  Svg svg;
  xmlSetGenericErrorFunc(nullptr, SilentErrors);
  // XML_PARSE_NONET forbids network access, whatever the document type line refers to.
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    const xmlError* error = xmlGetLastError();
    svg.error = error != nullptr && error->message != nullptr ? error->message : "not XML";
    return svg;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  svg.parsed = root != nullptr && Named(root, "svg");
  if (svg.parsed) Walk(root, svg);
  // Shapes hold copies of their strings, so nothing in `svg` points into the freed document.
  xmlFreeDoc(doc);
  return svg;
}

// Compares whole words, so "team1" is not found in a shape of class "team12".
bool HasClass(const Shape& shape, const std::string& cls) {
  std::istringstream words(shape.cls);
  std::string word;
  while (words >> word) {
    if (word == cls) return true;
  }
  return false;
}

// Linked pairs (low, high) of the sector records -> (low warps to high, high to low).
std::map<std::pair<int, int>, std::pair<bool, bool>> LinkedPairs(const GameData& data) {
  std::map<std::pair<int, int>, std::pair<bool, bool>> pairs;
  const std::vector<SectorRecord> sectors = data.GetSectors();
  for (int s = 1; s <= kSectorCount; ++s) {
    for (int d = 1; d <= 6; ++d) {
      const int w = sectors[static_cast<std::size_t>(s)].Warp(d);
      // Drops empty directions, numbers outside the galaxy and warps from a sector to itself; none
      // of these counts as a link.
      if (w < 1 || w > kSectorCount || w == s) continue;
      // A new entry starts with both flags false and one is set at once, so no pair has neither. A
      // warp 9 to 5 sets `second` of the pair (5, 9), and a warp 5 to 9 sets `first`; repeated
      // warps change nothing.
      auto& link = pairs[{std::min(s, w), std::max(s, w)}];
      (s < w ? link.first : link.second) = true;
    }
  }
  return pairs;
}

// What SLRI drew of the galaxy it made.
class NewGalaxyPicture : public ::testing::Test {
 protected:
  // The galaxy is made and its picture parsed once for the whole suite, so the tests sharing them
  // must leave both unchanged.
  static void SetUpTestSuite() {
    game_ = new GameDirectory();
    svg_ = new Svg(ParseSvg(game_->ReadFile(kNewGalaxyPicture)));
  }
  static void TearDownTestSuite() {
    delete svg_;
    delete game_;
  }
  static GameDirectory* game_;
  static Svg* svg_;
};
GameDirectory* NewGalaxyPicture::game_ = nullptr;
Svg* NewGalaxyPicture::svg_ = nullptr;

TEST_F(NewGalaxyPicture, IsSvgWithOneNodePerSectorNumberedOnIt) {
  ASSERT_TRUE(svg_->parsed) << svg_->error;
  // The count finds surplus sector nodes, while the lookup by id below finds missing ones.
  int sectors = 0;
  for (const auto& [id, node] : svg_->nodes) sectors += HasClass(node, "sector") ? 1 : 0;
  EXPECT_EQ(sectors, kSectorCount);
  for (int s = 1; s <= kSectorCount; ++s) {
    const auto at = svg_->nodes.find("s" + std::to_string(s));
    ASSERT_NE(at, svg_->nodes.end()) << "sector " << s;
    EXPECT_EQ(at->second.text, std::to_string(s)) << "a new galaxy's node shows its number alone";
  }
}

TEST_F(NewGalaxyPicture, OneEdgePerLinkedPairWithArrowsOnlyWhereOneWay) {
  ASSERT_TRUE(svg_->parsed) << svg_->error;
  const auto pairs = LinkedPairs(game_->Data());
  // Together with the lookups below, equal sizes rule out surplus edges, such as a two-way warp
  // drawn once from either end.
  EXPECT_EQ(svg_->edges.size(), pairs.size());
  int oneWay = 0;
  for (const auto& [pair, link] : pairs) {
    const auto [low, high] = pair;
    if (link.first && link.second) {
      // A two-way edge is named with the lower sector first, a one-way edge in the direction of
      // travel: if 9 warps to 5 but not back, its id is w9_5.
      const auto at = svg_->edges.find("w" + std::to_string(low) + "_" + std::to_string(high));
      ASSERT_NE(at, svg_->edges.end()) << low << "-" << high;
      EXPECT_TRUE(HasClass(at->second, "twoway")) << at->second.cls;
      EXPECT_EQ(at->second.polygons, 0) << "no arrowhead on a two-way warp " << at->first;
      continue;
    }
    ++oneWay;
    const int from = link.first ? low : high;
    const int to = link.first ? high : low;
    const auto at = svg_->edges.find("w" + std::to_string(from) + "_" + std::to_string(to));
    ASSERT_NE(at, svg_->edges.end()) << "one-way warp " << from << " -> " << to;
    EXPECT_TRUE(HasClass(at->second, "oneway")) << at->second.cls;
    EXPECT_EQ(at->second.polygons, 1) << "an arrowhead on " << at->first;
  }
  // Without a one-way warp in the galaxy, the arrowhead checks above would pass without having
  // run.
  EXPECT_GT(oneWay, 0) << "the shipped template draws one-way warps";
}

TEST_F(NewGalaxyPicture, MarksEveryPortClassTheUnionAndTheCabal) {
  ASSERT_TRUE(svg_->parsed) << svg_->error;
  const GameData data = game_->Data();
  std::set<int> classes;
  for (int s = 1; s <= kSectorCount; ++s) {
    const Shape& node = svg_->nodes.at("s" + std::to_string(s));
    const SectorRecord sector = data.GetSector(s);
    for (int k = 0; k < 4; ++k) {
      const bool drawn = HasClass(node, "port" + std::to_string(k));
      // The port number is tested first so that GetPort is not asked for record 0 in a sector
      // without a port.
      const bool is = sector.Port != 0 && data.GetPort(sector.Port).Class == k;
      // Compared both ways: a class drawn where the port does not have it fails just like a
      // missing one.
      EXPECT_EQ(drawn, is) << "sector " << s << " class " << k;
      if (is) classes.insert(k);
    }
    EXPECT_EQ(HasClass(node, "union"), s <= 7) << s;
  }
  // Shows that the galaxy has ports of all four classes, so none of the comparisons above held
  // merely because a class was absent.
  EXPECT_EQ(classes, (std::set<int>{0, 1, 2, 3}));
  const GeneralRecord g = data.GetGeneral();
  EXPECT_TRUE(HasClass(svg_->nodes.at("s" + std::to_string(g.CabalHQ)), "cabal-hq"));
  EXPECT_TRUE(HasClass(svg_->nodes.at("s" + std::to_string(g.CabalSecondary)), "cabal-secondary"));
  for (int i = 1; i <= 6; ++i) {
    // A zero entry names no sector, and looking up node "s0" would throw.
    if (g.CabalBase(i) == 0) continue;
    EXPECT_TRUE(HasClass(svg_->nodes.at("s" + std::to_string(g.CabalBase(i))), "cabal-hangout")) << i;
  }
  const std::string& legend = svg_->nodes.at("legend").text;
  for (int k = 0; k < 4; ++k)
    EXPECT_NE(legend.find("class " + std::to_string(k) + " port"), std::string::npos) << legend;
}

// Each sector's node stands where its number stands in NEWMAP.SL2: its
// centre is the number's character position and line, scaled alike for all.
TEST_F(NewGalaxyPicture, MatchesTheTextMapsPositions) {
  ASSERT_TRUE(svg_->parsed) << svg_->error;
  const auto lines = ReadTextLines(game_->Path() + "/NEWMAP.SL2");
  ASSERT_TRUE(lines);
  const std::regex number("[0-9]{3}");
  // Two sectors fix the scale; every other one must agree with it.
  struct Place {
    double column, line, x, y;
  };
  std::vector<Place> places;
  std::set<int> seen;
  // Numbers are taken from the fourteenth line on; any three digits above it would be counted as a
  // sector if the loop began earlier.
  for (std::size_t l = 13; l < lines->size(); ++l) {
    const std::string& line = (*lines)[l];
    for (auto m = std::sregex_iterator(line.begin(), line.end(), number); m != std::sregex_iterator(); ++m) {
      // The map has three digits per sector, so 1000 stands there as "000", while "007" reads as
      // 7.
      const int sector = std::stoi(m->str()) == 0 ? 1000 : std::stoi(m->str());
      const Shape& node = svg_->nodes.at("s" + std::to_string(sector));
      places.push_back({static_cast<double>(m->position()), static_cast<double>(l), node.cx, node.cy});
      seen.insert(sector);
    }
  }
  ASSERT_EQ(places.size(), static_cast<std::size_t>(kSectorCount)) << "numbers on the text map";
  // The right number of places and as many distinct sectors mean that none is missing or repeated.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSectorCount));
  const Place& a = places.front();
  const Place& b = places.back();
  // The two reference places must differ in column and in line, or the scales below would divide
  // by zero.
  ASSERT_NE(a.column, b.column);
  ASSERT_NE(a.line, b.line);
  // Picture units per character column. If column 10 lies at x 100 and column 60 at x 600, the
  // scale is 10 and column 30 is expected at x 300.
  const double sx = (b.x - a.x) / (b.column - a.column);
  const double sy = (b.y - a.y) / (b.line - a.line);
  EXPECT_GT(sx, 0);
  EXPECT_GT(sy, 0) << "lines further down the map are further down the picture";
  for (const Place& p : places) {
    EXPECT_NEAR(p.x, a.x + (p.column - a.column) * sx, 0.6) << "column " << p.column << " line " << p.line;
    EXPECT_NEAR(p.y, a.y + (p.line - a.line) * sy, 0.6) << "column " << p.column << " line " << p.line;
  }
}

// The live galaxy from `SLEDIT /SVG=<file>`, with no one at the keyboard.
class LiveGalaxyPicture : public ::testing::Test {
 protected:
  // Runs SLEDIT /SVG=<name> with nothing on its standard input; its exit status.
  std::optional<int> Draw(const std::string& name, std::string* output = nullptr) {
    auto program = testing::StartProgram(game_, "SLEDIT", 0, {"/SVG=" + name}, harness::LineKind::kPipes);
    const auto status = program->WaitExit(std::chrono::seconds(60));
    // Pumped once more after the exit, before the output is read, to pick up what the program
    // wrote last.
    program->Pump(50);
    // Both streams are joined, so a message is found whichever one it went to.
    if (output != nullptr) *output = program->Line().Output() + program->Errors().Output();
    return status;
  }
  // A fresh directory for each test, unlike the suite above, because these tests change records
  // and delete the map.
  GameDirectory game_{testing::GalaxyOptions{10, false, true, true}};
};

TEST_F(LiveGalaxyPicture, ShowsHoldersTerritoryMinesAndPlanetOwners) {
  game_.AddPlayer(2, "Ann Able", game_.Today());
  // The name carries characters special to XML, and \N, which Graphviz replaces with the node's
  // name in a label. The legend must show the former unchanged and the backslash as a slash.
  game_.AddPlayer(3, "Bob <Baker> & \"Co\" \\N", game_.Today());
  game_.AddPlayer(4, "Cy Loner", game_.Today());
  const int team = CreateTeam(game_.Files(), "Red Giants", "pw", 2);
  game_.ChangePlayer(2, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(team); });
  game_.ChangePlayer(3, [&](PlayerRecord& p) { p.Team = static_cast<std::int16_t>(team); });
  game_.ChangeSector(100, [](SectorRecord& s) {
    s.Fighters = 500;
    s.FighterOwner = 2;
  });
  game_.ChangeSector(200, [](SectorRecord& s) {
    s.Fighters = 7;
    s.FighterOwner = 3;
    s.Mine = 3;
  });
  game_.ChangeSector(300, [](SectorRecord& s) {
    s.Fighters = 12;
    s.FighterOwner = 4;
    // Values above kTeamMineBase stand for a team's mine, here team 1 and shown as "M T1"; the
    // plain 3 in sector 200 is player 3's and shown as "M #3".
    s.Mine = kTeamMineBase + 1;
  });
  game_.ChangeSector(400, [](SectorRecord& s) {
    s.Fighters = 40;
    // An owner that is no player: the node shows "Pi" in place of a player number.
    s.FighterOwner = kPirates;
    s.Planet = 5;
  });
  {
    // Confined to this block so that the object is gone before SLEDIT starts.
    GameData data = game_.Data();
    data.UpdatePlanet(5, [](PlanetRecord& p) {
      p.Name = "Pearl";
      p.Owner = 4;
      // Sector and planet refer to each other, so this must match the Planet = 5 set in sector
      // 400.
      p.Sector = 400;
    });
  }

  std::string output;
  ASSERT_EQ(Draw("live.svg", &output), 0) << output;
  const Svg svg = ParseSvg(game_.ReadFile("live.svg"));
  ASSERT_TRUE(svg.parsed) << svg.error << " (a player's name must not break the XML)";

  struct Case {
    int sector;
    std::string line;  // the holder's line on the node
    std::vector<std::string> classes;
  };
  const std::vector<Case> cases = {
      {100, "500 #2", {"held"}},
      {200, "7 #3", {"held", "mine"}},
      {300, "12 #4", {"held", "mine"}},
      {400, "40 Pi", {"held", "planet"}},
  };
  for (const Case& c : cases) {
    const Shape& node = svg.nodes.at("s" + std::to_string(c.sector));
    EXPECT_NE(node.text.find(c.line), std::string::npos) << c.sector << ": " << node.text;
    for (const std::string& cls : c.classes) EXPECT_TRUE(HasClass(node, cls)) << c.sector << " " << cls;
  }
  EXPECT_NE(svg.nodes.at("s200").text.find("M #3"), std::string::npos);
  EXPECT_NE(svg.nodes.at("s300").text.find("M T1"), std::string::npos) << "a team's mine";
  EXPECT_NE(svg.nodes.at("s400").text.find("P #4"), std::string::npos) << "the planet's owner";
  // The node shows the owner's number alone; the planet's name and the owner's name are in the
  // tooltip.
  EXPECT_NE(svg.nodes.at("s400").tooltip.find("Pearl (Cy Loner)"), std::string::npos) << svg.nodes.at("s400").tooltip;
  // Sector 500 was not touched above and serves as the counter-check.
  EXPECT_FALSE(HasClass(svg.nodes.at("s500"), "held"));

  // The team's sectors are shaded; a player without a team shades none.
  for (const int s : {100, 200}) {
    // Territory is drawn as nodes of its own, with the id "t" and the sector number, apart from
    // the sector's "s" node.
    const auto at = svg.nodes.find("t" + std::to_string(s));
    ASSERT_NE(at, svg.nodes.end()) << s;
    EXPECT_TRUE(HasClass(at->second, "team" + std::to_string(team)));
  }
  // Sector 300 is held by a player without a team and sector 400 by the pirates, so neither has a
  // shading node.
  EXPECT_EQ(svg.nodes.count("t300"), 0u);
  EXPECT_EQ(svg.nodes.count("t400"), 0u);

  const std::string& legend = svg.nodes.at("legend").text;
  for (const std::string& text : {std::string("Red Giants"), std::string("#2: Ann Able"),
                                  std::string("#3: Bob <Baker> & \"Co\" /N"), std::string("#4: Cy Loner")}) {
    EXPECT_NE(legend.find(text), std::string::npos) << text << " in\n" << legend;
  }
}

TEST_F(LiveGalaxyPicture, WithoutTheMapNothingIsWritten) {
  std::remove((game_.Path() + "/NEWMAP.SL2").c_str());
  std::string output;
  EXPECT_EQ(Draw("live.svg", &output), 1);
  // A failed run must leave no file behind, not even an empty one.
  EXPECT_FALSE(game_.Exists("live.svg"));
  EXPECT_NE(output.find("NEWMAP.SL2"), std::string::npos) << output;
}

}  // namespace
}  // namespace starlane
