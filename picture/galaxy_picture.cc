/*
 * Turns a game's galaxy into an SVG picture in two separate steps. ReadGalaxyPicture gathers
 * places from the text map and the rest from the game records into a GalaxyPicture, and
 * DrawGalaxySvg works from that value alone. Drawing owns the Graphviz context and graph;
 * attributes are declared on it first, because nodes and edges are then set through the returned
 * symbols. Territory circles, sectors, warps and the legend are added in that order, and Svg
 * renders the result. Graphviz chooses no positions here: each node is pinned to a place worked
 * out by this code.
 */
#include "picture/galaxy_picture.h"

#include <dlfcn.h>
#include <gvc.h>
#include <gvplugin.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>

#include "gamedb/clock.h"
#include "gamedb/errors.h"
#include "gamedb/teams.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

// The leak checker of the sanitizer build, when there is one.
extern "C" void __lsan_disable() __attribute__((weak));
// Both are weak, so a program without the leak checker still links. Their addresses are then null,
// which LeakCheckPause tests before each call.
extern "C" void __lsan_enable() __attribute__((weak));

namespace starlane {
namespace {

// Points per character and per line of the text map: a sector stands where
// its number stands in NEWMAP.SL2.
constexpr double kPointsPerCharacter = 10.0;
constexpr double kPointsPerLine = 16.0;
// Grid rows start three lines apart and no gap follows the last one, so 10 rows would take 3 * 10
// - 2 = 28 lines. Position uses this to turn the map the right way up.
constexpr int kMapLines = 3 * kGridRows - 2;

constexpr const char* kFont = "Helvetica,Arial,sans-serif";
// Indexed by port class, which ReadGalaxyPicture clamps to 0-3 so that it fits.
constexpr std::array<const char*, 4> kPortColours = {"#ffd54f", "#81d4fa", "#a5d6a7", "#f8bbd0"};
constexpr const char* kUnionColour = "#1565c0";
constexpr const char* kCabalColour = "#c62828";
constexpr const char* kPirateColour = "#000000";
constexpr const char* kPlayerColour = "#6a1b9a";
constexpr std::array<const char*, 10> kTeamColours = {"#ff9800", "#4caf50", "#2196f3", "#e91e63", "#9c27b0",
                                                      "#009688", "#795548", "#cddc39", "#3f51b5", "#f44336"};

// Teams count from 1 and the colours repeat after ten: team 1 has index 0, and so has team 11.
const char* TeamColour(int team) { return kTeamColours[static_cast<std::size_t>(team - 1) % kTeamColours.size()]; }

// Names come from records and files: the picture shows their printable
// ASCII; a backslash would start one of Graphviz's label escapes.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += u < 32 || u > 126 ? '?' : c == '\\' ? '/' : c;
  }
  return out;
}

// For names that go into the legend's table, where '<' or '&' would be read as markup. Plain
// labels and tooltips take Printable alone.
std::string Html(const std::string& text) { return XmlEscaped(Printable(text)); }

// Always gives one decimal, so 35 becomes "35.0"; Position joins two of these into a Graphviz
// point.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// --- reading ---

std::vector<std::string> MapLines(const FileOptions& files) {
  files.TraceOpening(kMapFile);
  auto lines = ReadTextLines(files.PathOf(kMapFile));
  if (!lines) ThrowFileError(ENOENT, "Open", kMapFile);
  // The move is needed because *lines is not itself a local variable: a plain return would copy
  // every line.
  return std::move(*lines);
}

}  // namespace

// Fills a picture with the map, warps, ports, planets and Cabal sectors. With live set it adds
// fighters, mines, owners, and the names of planets, players and teams; without it those fields
// keep their defaults, and the drawing code tests picture.live before using them. Throws when the
// text map cannot be read.
GalaxyPicture ReadGalaxyPicture(const FileOptions& files, const GameData& data, bool live) {
  GalaxyPicture picture;
  picture.live = live;
  // One reading serves both the date and the time, so the title cannot mix two moments around
  // midnight.
  const ClockReading now = ReadClock();
  picture.title =
      std::string(live ? "Starlane galaxy on " : "Starlane galaxy made on ") + DateText(now) + " at " + TimeText(now);
  const auto cells = MapCells(ReadMapText(MapLines(files)));
  const RecordMap& map = data.Map();
  const GeneralRecord general = data.GetGeneral();
  picture.headquarters = general.CabalHQ;
  picture.secondary = general.CabalSecondary;
  for (int i = 1; i <= 6; ++i) {
    // A zero entry names no sector and is left out, so hangOuts may hold fewer than six.
    if (general.CabalBase(i) != 0) picture.hangOuts.push_back(general.CabalBase(i));
  }

  const std::vector<SectorRecord> sectors = data.GetSectors();
  const RecordRun ports = data.GetRecords(map.PortRecordNumber(1), map.PortCount());
  std::vector<PlanetRecord> planets;
  if (live) planets = data.GetPlanets();
  // The records may count more sectors than the picture has room for; the smaller number bounds
  // the loop. Sectors beyond it keep their defaults.
  const int sectorCount = std::min(map.SectorCount(), kSectorCount);
  for (int s = 1; s <= sectorCount; ++s) {
    // Sectors, cells and planets are indexed by their own number, starting at 1. The port run is
    // different: it starts at index 0, so port 1 is entry 0.
    const SectorRecord& r = sectors[static_cast<std::size_t>(s)];
    PictureSector& p = picture.sectors[static_cast<std::size_t>(s)];
    p.cell = cells[static_cast<std::size_t>(s)];
    for (int d = 1; d <= 6; ++d) p.warps[static_cast<std::size_t>(d - 1)] = r.Warp(d);
    if (map.IsPort(r.Port)) {
      const std::size_t i = static_cast<std::size_t>(r.Port - 1);
      // The class is later an index into kPortColours, so a value outside 0-3 in the record is
      // forced into that range.
      p.portClass = std::clamp<int>(ports.Int(i, 1), 0, 3);
      p.portName = TrimRight(ports.Text(i, 0, 33));
    }
    if (map.IsPlanet(r.Planet)) {
      p.planet = r.Planet;
      // The planet records were only loaded for a live picture; otherwise the vector is empty and
      // must not be indexed.
      if (live) {
        const PlanetRecord& planet = planets[static_cast<std::size_t>(r.Planet)];
        p.planetOwner = planet.Owner;
        p.planetName = planet.TrimmedName();
      }
    }
    if (live) {
      p.fighters = r.Fighters;
      p.fighterOwner = r.FighterOwner;
      p.mine = r.Mine;
    }
  }
  if (!live) return picture;

  const std::vector<PlayerRecord> players = data.GetPlayers();
  // The record number is the key, because fighterOwner, planetOwner and mine refer to players by
  // it. Players start at 2; as a planet's owner, 1 stands for the editor.
  for (int n = 2; n <= map.lastPlayerRecord; ++n) {
    const PlayerRecord& r = players[static_cast<std::size_t>(n)];
    if (r.InUse()) picture.players[n] = PicturePlayer{r.TrimmedName(), r.Team};
  }
  // A game without a team file simply has no teams in the picture.
  if (RecordFile::Exists(files, kTeamFile)) {
    const int teams = TeamCount(files);
    for (int t = 1; t <= teams; ++t) {
      const TeamRecord team = GetTeam(files, t);
      // A team without a captain is left out. If a mine still names it, OwnerOf shows its number
      // without a name.
      if (team.Captain != 0) picture.teams[t] = TrimRight(team.TeamName);
    }
  }
  return picture;
}

namespace {

// --- drawing ---

// Graphviz's plugin `name` ("core", "neato_layout") from the plugin folder
// beside its library. Only these two are loaded: the text layout plugin
// that the full set would bring (and its font and thread libraries) is not
// needed, since the labels' sizes are estimated from the font's metrics.
gvplugin_library_t* Plugin(const std::string& name) {
  Dl_info info{};
  // Asks the dynamic linker which file holds a known Graphviz function, so the plugin folder
  // follows whichever library is in use.
  if (dladdr(reinterpret_cast<void*>(&gvContextPlugins), &info) == 0 || info.dli_fname == nullptr) {
    throw std::runtime_error("Graphviz's library was not found");
  }
  std::string folder = info.dli_fname;
  // With the library at /usr/lib/libgvc.so.6 this gives /usr/lib/graphviz/. A path without a slash
  // gives "graphviz/", since npos + 1 wraps to 0.
  folder = folder.substr(0, folder.rfind('/') + 1) + "graphviz/";
  void* library = nullptr;
  for (const char* suffix : {".so.6", ".so"}) {
    // The versioned name is tried first, the plain one after it. The handle is never closed,
    // because the plugin table returned below lies inside the library and Graphviz goes on using
    // it.
    library = dlopen((folder + "libgvplugin_" + name + suffix).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) throw std::runtime_error("Graphviz's " + name + " plugin was not found in " + folder);
  auto* plugin = static_cast<gvplugin_library_t*>(dlsym(library, ("gvplugin_" + name + "_LTX_library").c_str()));
  if (plugin == nullptr) throw std::runtime_error("Graphviz's " + name + " plugin cannot be used");
  return plugin;
}

// Graphviz's layout keeps a few allocations it never frees (a parsed
// label's parts, the layout mode); in the sanitizer build the leak checker
// leaves alone what is allocated while a drawing is made.
class LeakCheckPause {
 public:
  LeakCheckPause() {
    if (__lsan_disable != nullptr) __lsan_disable();
  }
  ~LeakCheckPause() {
    if (__lsan_enable != nullptr) __lsan_enable();
  }
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// One graph with its attribute symbols; frees what Graphviz made.
class Drawing {
 public:
  // No built-in plugins and no loading on demand: the context knows just what is added here. The
  // core plugin brings the SVG output and neato_layout brings the "nop" layout that Svg asks for.
  Drawing() : context_(gvContextPlugins(nullptr, 0)) {
    if (context_ == nullptr) throw std::runtime_error("Graphviz could not be started");
    gvAddLibrary(context_, Plugin("core"));
    gvAddLibrary(context_, Plugin("neato_layout"));
    // Directed, so that an edge keeps its from and to ends, which one-way warps need for their
    // arrows.
    graph_ = agopen(const_cast<char*>("galaxy"), Agdirected, nullptr);
  }
  ~Drawing() {
    // The order matters: the layout data hangs on the graph and needs the context, so it goes
    // first, then the graph, then the context. laidOut_ keeps gvFreeLayout from running when no
    // layout was completed.
    if (laidOut_) gvFreeLayout(context_, graph_);
    agclose(graph_);
    gvFreeContext(context_);
  }
  // A copy would free the same graph and context a second time.
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  Agraph_t* Graph() { return graph_; }
  void GraphAttribute(const char* name, const std::string& value) { agattr(graph_, AGRAPH, C(name), C(value)); }
  // Declares an attribute along with the value each node has until Set overrides it. The returned
  // symbol is the handle that Set needs, so declaring comes before setting.
  Agsym_t* NodeAttribute(const char* name, const char* fallback) {
    return agattr(graph_, AGNODE, C(name), C(fallback));
  }
  Agsym_t* EdgeAttribute(const char* name, const char* fallback) {
    return agattr(graph_, AGEDGE, C(name), C(fallback));
  }

  // The 1 asks for creation when the name is new; a known name returns the existing node.
  // Different kinds of node therefore need different names, such as "5" for a sector and "t5" for
  // its territory.
  Agnode_t* Node(const std::string& name) { return agnode(graph_, C(name), 1); }
  // The edge has no name, so each call makes another one, even between the same two nodes.
  // DrawGalaxySvg merges the warps into pairs beforehand.
  Agedge_t* Edge(Agnode_t* from, Agnode_t* to) { return agedge(graph_, from, to, nullptr, 1); }
  // Graphviz keeps its own copy of the value, so a temporary string may be passed.
  static void Set(void* object, Agsym_t* attribute, const std::string& value) { agxset(object, attribute, C(value)); }
  void SetHtml(void* object, Agsym_t* attribute, const std::string& html) {
    // Marks the string as HTML-like, so that the table is laid out instead of being shown as text.
    // The graph's strings are reference counted: agxset takes its own reference, and the one made
    // here is given back afterwards.
    char* text = agstrdup_html(graph_, C(html));
    agxset(object, attribute, text);
    agstrfree(graph_, text);
  }

  std::string Svg() {
    // "nop": every node stays at its pinned position; the warps are drawn
    // as straight lines between them.
    if (gvLayout(context_, graph_, "nop") != 0) throw std::runtime_error("Graphviz could not lay out the galaxy");
    laidOut_ = true;
    char* data = nullptr;
    unsigned int length = 0;
    if (gvRenderData(context_, graph_, "svg", &data, &length) != 0 || data == nullptr) {
      throw std::runtime_error("Graphviz could not draw the galaxy as SVG");
    }
    // Copied by length before Graphviz's buffer is freed.
    std::string svg(data, length);
    gvFreeRenderData(data);
    return svg;
  }

 private:
  // Graphviz's functions take char* even for text they do not change. The pointer is only good
  // while the string lives, so it is used within the same call and not kept.
  static char* C(const std::string& text) { return const_cast<char*>(text.c_str()); }
  static char* C(const char* text) { return const_cast<char*>(text); }

  GVC_t* context_;
  Agraph_t* graph_;
  bool laidOut_ = false;
};

// Handles of the declared attributes. DrawGalaxySvg fills them before it makes the first node, and
// AddSector sets values through them.
struct Symbols {
  Agsym_t* pos;
  Agsym_t* label;
  Agsym_t* id;
  Agsym_t* cls;
  Agsym_t* shape;
  Agsym_t* style;
  Agsym_t* fill;
  Agsym_t* colour;
  Agsym_t* penwidth;
  Agsym_t* peripheries;
  Agsym_t* tooltip;
  Agsym_t* width;
  Agsym_t* height;
  Agsym_t* fixedsize;
  Agsym_t* fontsize;
  Agsym_t* edgeDir;
  Agsym_t* edgeId;
  Agsym_t* edgeClass;
  Agsym_t* edgeTooltip;
};

std::string Position(const MapCell& cell) {
  return Number(cell.position * kPointsPerCharacter) + "," + Number((kMapLines + 1 - cell.line) * kPointsPerLine) + "!";
}

// Who holds a sector or owns a mine or planet, in the node's few letters
// and in the tooltip.
struct Owner {
  std::string key;   // "C", "Pi", "#5", "T3", "ed"
  std::string name;  // "the Cabal", "John Smith", ...
  // Set for a team's mine and for a player who belongs to a team; 0 makes HolderColour use the
  // common player colour.
  int team = 0;
};

// Turns an owner number from the records into text. Special numbers are tested before the player
// lookup: kTeamMineBase + 3 is team 3, with key "T3", and 5 is player record 5, with key "#5". A
// number without a player in the picture gives "?" and keeps the number in the name.
Owner OwnerOf(const GalaxyPicture& picture, int owner) {
  if (owner == kCabal) return {"C", "the Cabal", 0};
  if (owner == kPirates || owner < 0) return {"Pi", "pirates", 0};
  if (owner >= kTeamMineBase) {
    const int team = owner - kTeamMineBase;
    const auto at = picture.teams.find(team);
    return {"T" + std::to_string(team),
            "team " + std::to_string(team) + (at == picture.teams.end() ? "" : " " + at->second), team};
  }
  const auto at = picture.players.find(owner);
  if (at == picture.players.end()) return {"?", "an unknown owner (" + std::to_string(owner) + ")", 0};
  return {"#" + std::to_string(owner), at->second.name, at->second.team};
}

// Players of one team share its colour, the same one that shades their territory.
const char* HolderColour(const GalaxyPicture& picture, int owner) {
  if (owner == kCabal) return kCabalColour;
  if (owner < 0) return kPirateColour;
  const Owner o = OwnerOf(picture, owner);
  return o.team > 0 ? TeamColour(o.team) : kPlayerColour;
}

bool IsHangOut(const GalaxyPicture& picture, int s) {
  return std::find(picture.hangOuts.begin(), picture.hangOuts.end(), s) != picture.hangOuts.end();
}

// Collects one sector's look in local strings and writes them to the node at the end. Later cases
// override earlier ones for shape and frame, while classes and tooltip only grow, so a Cabal
// sector within 1-7 keeps its "union" class. Sector 12 with a planet of player 5 and a mine of
// team 3 is labelled "12", "P #5" and "M T3" on three lines.
void AddSector(Drawing& drawing, const Symbols& y, const GalaxyPicture& picture, int s, Agnode_t* node) {
  const PictureSector& p = picture.sectors[static_cast<std::size_t>(s)];
  std::string label = std::to_string(s);
  std::string classes = "sector";
  std::string tooltip = "Sector " + std::to_string(s);
  std::string style = "filled";
  int peripheries = 1;
  std::string shape = "ellipse";
  std::string colour = "#424242";
  std::string penwidth = "1";

  if (s >= 1 && s <= 7) {
    shape = "box";
    colour = kUnionColour;
    penwidth = "2.5";
    classes += " union";
    tooltip += ", the Union";
  }
  if (s == picture.headquarters) {
    shape = "doubleoctagon";
    colour = kCabalColour;
    penwidth = "2";
    classes += " cabal-hq";
    tooltip += ", the Cabal's headquarters";
    // The attribute is written for every sector and overrides the shape's own outline count, so
    // leaving 1 here would take away the second octagon. A planet raises it to 3.
    peripheries = 2;
  } else if (s == picture.secondary) {
    shape = "octagon";
    colour = kCabalColour;
    penwidth = "2";
    classes += " cabal-secondary";
    tooltip += ", the Cabal's secondary force";
  } else if (IsHangOut(picture, s)) {
    shape = "hexagon";
    colour = kCabalColour;
    penwidth = "2";
    classes += " cabal-hangout";
    tooltip += ", a Cabal hang-out";
  }
  if (p.portClass >= 0) {
    // Set only for ports; other sectors keep the white fill declared as the default.
    drawing.Set(node, y.fill, kPortColours[static_cast<std::size_t>(p.portClass)]);
    classes += " port" + std::to_string(p.portClass);
    tooltip += "; class " + std::to_string(p.portClass) + " port " + Printable(p.portName);
  }
  if (p.planet != 0) {
    ++peripheries;
    classes += " planet";
    tooltip += "; planet " + std::to_string(p.planet);
    if (picture.live) {
      tooltip += " " + Printable(p.planetName);
      // Owner 1 means made in the editor, and 0 or less is shown as "-". Only numbers from 2 up
      // reach OwnerOf, here and in the tooltip.
      const std::string owner = p.planetOwner == 1   ? "ed"
                                : p.planetOwner <= 0 ? "-"
                                                     : OwnerOf(picture, p.planetOwner).key;
      label += "\nP " + owner;
      if (p.planetOwner == 1) {
        tooltip += " (made in the editor)";
      } else if (p.planetOwner > 1) {
        tooltip += " (" + Printable(OwnerOf(picture, p.planetOwner).name) + ")";
      }
    }
  }
  if (picture.live && p.fighters != 0 && p.fighterOwner != 0) {
    const Owner o = OwnerOf(picture, p.fighterOwner);
    label += "\n" + std::to_string(p.fighters) + " " + o.key;
    // The holder's colour replaces the Union or Cabal frame colour, but the shape stays, so the
    // kind of sector can still be told.
    colour = HolderColour(picture, p.fighterOwner);
    penwidth = "3";
    classes += " held";
    tooltip += "; " + std::to_string(p.fighters) + " fighters of " + Printable(o.name);
  }
  if (picture.live && p.mine != 0) {
    const Owner o = OwnerOf(picture, p.mine);
    label += "\nM " + o.key;
    // Added to "filled" rather than replacing it, or the port colour would be lost.
    style += ",dashed";
    classes += " mine";
    tooltip += "; a mine of " + Printable(o.name);
  }
  drawing.Set(node, y.pos, Position(p.cell));
  drawing.Set(node, y.label, label);
  // Ids start with "s" for sectors, "t" for territory and "w" for warps, which keeps them distinct
  // in the SVG.
  drawing.Set(node, y.id, "s" + std::to_string(s));
  drawing.Set(node, y.cls, classes);
  drawing.Set(node, y.shape, shape);
  drawing.Set(node, y.style, style);
  drawing.Set(node, y.colour, colour);
  drawing.Set(node, y.penwidth, penwidth);
  drawing.Set(node, y.peripheries, std::to_string(peripheries));
  drawing.Set(node, y.tooltip, tooltip);
}

// The team of the player holding sector s, 0 for none.
int TerritoryTeam(const GalaxyPicture& picture, const PictureSector& p) {
  // Only fighters of a player mark territory; planets and mines do not count. A player without a
  // team gives 0 as well.
  if (!picture.live || p.fighters == 0 || p.fighterOwner < 2) return 0;
  const auto at = picture.players.find(p.fighterOwner);
  return at == picture.players.end() ? 0 : at->second.team;
}

// One legend row. The text goes in as markup, so names must have passed through Html first.
std::string Swatch(const std::string& fill, const std::string& text) {
  return "<TR><TD BGCOLOR=\"" + fill + "\" WIDTH=\"28\"> </TD><TD ALIGN=\"LEFT\">" + text + "</TD></TR>";
}

// Builds the legend as a Graphviz HTML-like table. The rows about fighters, owners and mines
// appear only in a live picture.
std::string Legend(const GalaxyPicture& picture) {
  std::string rows = "<TR><TD COLSPAN=\"2\"><B>" + Html(picture.title) + "</B></TD></TR>";
  rows += Swatch("#ffffff", "sector without a port (its number on it; 1000 is 000 on the text map)");
  for (int k = 0; k < 4; ++k) {
    rows += Swatch(kPortColours[static_cast<std::size_t>(k)], "class " + std::to_string(k) + " port");
  }
  rows += Swatch(kUnionColour, "box with a blue frame: the Union, sectors 1-7");
  rows += Swatch(kCabalColour, "double octagon: the Cabal's headquarters");
  rows += Swatch(kCabalColour, "octagon: the Cabal's secondary force");
  rows += Swatch(kCabalColour, "hexagon: a Cabal hang-out");
  rows += Swatch("#ffffff", "double outline: a planet");
  rows += Swatch("#ffffff", "line: a warp both ways; arrow: a one-way warp");
  if (picture.live) {
    rows += Swatch("#ffffff", "second line: fighters and who holds them (frame in their colour)");
    rows += Swatch("#ffffff", "P: a planet and its owner (ed: made in the editor); M: a mine (dashed)");
    rows += Swatch(kCabalColour, "C: the Cabal");
    rows += Swatch(kPirateColour, "Pi: pirates");
    // Collects each owner from 2 up who holds fighters, a planet or a mine, so players who hold
    // nothing get no row. The set removes repeats and sorts by number. Team mines are kept out
    // because teams have rows of their own.
    std::set<int> named;
    for (int s = 1; s <= kSectorCount; ++s) {
      const PictureSector& p = picture.sectors[static_cast<std::size_t>(s)];
      if (p.fighters != 0 && p.fighterOwner >= 2) named.insert(p.fighterOwner);
      if (p.planet != 0 && p.planetOwner >= 2) named.insert(p.planetOwner);
      if (p.mine >= 2 && p.mine < kTeamMineBase) named.insert(p.mine);
    }
    for (const auto& [team, name] : picture.teams) {
      rows += Swatch(TeamColour(team), "T" + std::to_string(team) + ": team " + std::to_string(team) + " " +
                                           Html(name) + " (its territory shaded)");
    }
    for (const int n : named) {
      const Owner o = OwnerOf(picture, n);
      rows += Swatch(HolderColour(picture, n),
                     Html(o.key + ": " + o.name + (o.team > 0 ? ", team " + std::to_string(o.team) : "")));
    }
  }
  return "<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"2\" CELLPADDING=\"3\" BGCOLOR=\"#ffffff\">" + rows +
         "</TABLE>";
}

}  // namespace

std::string DrawGalaxySvg(const GalaxyPicture& picture) {
  // Declared before the Drawing so that it is destroyed after it: the checker stays paused while
  // Graphviz cleans up too.
  const LeakCheckPause pause;
  Drawing drawing;
  drawing.GraphAttribute("splines", "false");
  // All nodes are drawn before any edge, so the territory circles cannot cover the warps. Among
  // themselves, nodes are drawn in the order they were made.
  drawing.GraphAttribute("outputorder", "nodesfirst");
  drawing.GraphAttribute("bgcolor", "#fafafa");
  drawing.GraphAttribute("fontname", kFont);
  drawing.GraphAttribute("id", "galaxy");
  Symbols y{};
  y.pos = drawing.NodeAttribute("pos", "");
  y.label = drawing.NodeAttribute("label", "");
  y.id = drawing.NodeAttribute("id", "");
  y.cls = drawing.NodeAttribute("class", "");
  y.shape = drawing.NodeAttribute("shape", "ellipse");
  y.style = drawing.NodeAttribute("style", "filled");
  y.fill = drawing.NodeAttribute("fillcolor", "#ffffff");
  y.colour = drawing.NodeAttribute("color", "#424242");
  y.penwidth = drawing.NodeAttribute("penwidth", "1");
  y.peripheries = drawing.NodeAttribute("peripheries", "1");
  y.tooltip = drawing.NodeAttribute("tooltip", "");
  // In inches, and only a minimum while fixedsize is false: a sector grows with its label. The
  // territory circles turn fixedsize on and stay 1.1 inches wide.
  y.width = drawing.NodeAttribute("width", "0.5");
  y.height = drawing.NodeAttribute("height", "0.3");
  y.fixedsize = drawing.NodeAttribute("fixedsize", "false");
  drawing.NodeAttribute("fontname", kFont);
  y.fontsize = drawing.NodeAttribute("fontsize", "9");
  drawing.NodeAttribute("margin", "0.02,0.01");
  y.edgeDir = drawing.EdgeAttribute("dir", "none");
  y.edgeId = drawing.EdgeAttribute("id", "");
  y.edgeClass = drawing.EdgeAttribute("class", "");
  y.edgeTooltip = drawing.EdgeAttribute("tooltip", "");
  drawing.EdgeAttribute("color", "#9e9e9e");
  drawing.EdgeAttribute("arrowsize", "0.6");

  // The teams' territory first, so that it lies under the sectors.
  for (int s = 1; s <= kSectorCount; ++s) {
    const PictureSector& p = picture.sectors[static_cast<std::size_t>(s)];
    const int team = TerritoryTeam(picture, p);
    // Column 0 marks a sector without a place on the text map; it gets no node.
    if (p.cell.column == 0 || team == 0) continue;
    Agnode_t* halo = drawing.Node("t" + std::to_string(s));
    drawing.Set(halo, y.pos, Position(p.cell));
    drawing.Set(halo, y.shape, "circle");
    drawing.Set(halo, y.width, "1.1");
    drawing.Set(halo, y.fixedsize, "true");
    drawing.Set(halo, y.style, "filled");
    // The two added digits are the opacity: "#ff9800" becomes "#ff980055", and hex 55 is 85 of
    // 255, about a third.
    drawing.Set(halo, y.fill, std::string(TeamColour(team)) + "55");
    drawing.Set(halo, y.colour, "transparent");
    drawing.Set(halo, y.cls, "territory team" + std::to_string(team));
    drawing.Set(halo, y.id, "t" + std::to_string(s));
  }

  // Indexed by sector number; an entry stays null when the sector is off the map, which the warp
  // loop tests.
  std::array<Agnode_t*, kSectorCount + 1> nodes{};
  for (int s = 1; s <= kSectorCount; ++s) {
    if (picture.sectors[static_cast<std::size_t>(s)].cell.column == 0) continue;
    nodes[static_cast<std::size_t>(s)] = drawing.Node(std::to_string(s));
    AddSector(drawing, y, picture, s, nodes[static_cast<std::size_t>(s)]);
  }

  // One line per linked pair; an arrow where the warp runs one way.
  std::map<std::pair<int, int>, std::pair<bool, bool>> pairs;  // (low, high) -> (low->high, high->low)
  // Both directions of a warp meet under one key. If 3 leads to 8 and 8 to 3, the key (3, 8) has
  // both flags set; if only 8 leads to 3, just the second is set.
  for (int s = 1; s <= kSectorCount; ++s) {
    for (const int w : picture.sectors[static_cast<std::size_t>(s)].warps) {
      // Drops numbers outside the galaxy, which would index past nodes below, and warps from a
      // sector to itself.
      if (w < 1 || w > kSectorCount || w == s) continue;
      auto& links = pairs[{std::min(s, w), std::max(s, w)}];
      (s < w ? links.first : links.second) = true;
    }
  }
  for (const auto& [pair, links] : pairs) {
    const auto [low, high] = pair;
    const bool both = links.first && links.second;
    // At least one flag is set, since an entry is made only when a warp is found. With both set
    // the line runs from low to high, as "3-8" with id "w3_8"; with only the second, it runs from
    // high to low, as "8->3" with id "w8_3".
    const int from = links.first ? low : high;
    const int to = links.first ? high : low;
    Agnode_t* a = nodes[static_cast<std::size_t>(from)];
    Agnode_t* b = nodes[static_cast<std::size_t>(to)];
    if (a == nullptr || b == nullptr) continue;  // a sector off the map
    Agedge_t* edge = drawing.Edge(a, b);
    const std::string name = std::to_string(from) + (both ? "-" : "->") + std::to_string(to);
    drawing.Set(edge, y.edgeId, "w" + std::to_string(from) + "_" + std::to_string(to));
    drawing.Set(edge, y.edgeClass, both ? "warp twoway" : "warp oneway");
    drawing.Set(edge, y.edgeDir, both ? "none" : "forward");
    drawing.Set(edge, y.edgeTooltip, "warp " + name);
  }

  Agnode_t* legend = drawing.Node("legend");
  drawing.Set(legend, y.shape, "plaintext");
  drawing.Set(legend, y.style, "");
  drawing.Set(legend, y.id, "legend");
  drawing.Set(legend, y.cls, "legend");
  drawing.Set(legend, y.fontsize, "11");
  drawing.SetHtml(legend, y.label, Legend(picture));
  drawing.Set(legend, y.pos,
              Number((kMapPadWidth + 30) * kPointsPerCharacter) + "," + Number((kMapLines - 8) * kPointsPerLine) + "!");
  return drawing.Svg();
}

// Takes the finished text, so a drawing that throws has not touched the file at path.
void WriteGalaxySvg(const std::string& path, const std::string& svg) { ReplaceFileBytes(path, svg); }

}  // namespace starlane
