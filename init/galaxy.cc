/*
 * Carries the galaxy from a random placement to sector records, with the map file as the link
 * between them. The placement's grid only fills in the template's numbers; warps and Cabal
 * locations come from scanning the finished text. The returned scan lets the caller add ports and
 * fighters to the records written here.
 */
#include "init/galaxy.h"

#include <cerrno>

#include "gamedb/errors.h"
#include "gamedb/text_file.h"
#include "init/placement.h"

namespace starlane {

GalaxyScan BuildGalaxy(Console& console, const FileOptions& files, GameData& data, const GalaxyTemplate& galaxy) {
  data.UpdateGeneral(
      [&](GeneralRecord& g) { g.LastSectorRecord = static_cast<std::int16_t>(data.Map().lastSectorRecord); });
  console.Line("INIT-ing 1000 sectors...");
  PlacementResult placement = PlaceSectors([&](int sector) { console.ShowPlacing(sector); });
  console.Placed(kSectorCount);

  std::vector<std::string> map = MapHeader(ReadClock());
  for (std::string& line : FillTemplate(galaxy, placement.grid)) map.push_back(std::move(line));
  files.TraceOpening(kMapFile);
  WriteTextLines(files.PathOf(kMapFile), map);
  console.Line("NEWMAP.SL2 (SysOps Galaxy Map) has been written");

  // Scanning the lines read back, not those in memory, keeps the stored warps in step with the
  // file.
  files.TraceOpening(kMapFile);
  auto written = ReadTextLines(files.PathOf(kMapFile));
  if (!written) ThrowFileError(ENOENT, "Open", kMapFile);
  console.BeginWarpScan();
  GalaxyScan scan =
      ScanMap(ReadMapText(*written), [&](const ScanWindow& window, int total) { console.ShowWindow(window, total); });
  console.WarpScanDone(scan.sectorsFound);

  data.UpdateGeneral([&](GeneralRecord& g) {
    g.CabalHQ = static_cast<std::int16_t>(scan.headquarters);
    g.CabalSecondary = static_cast<std::int16_t>(scan.secondary);
    for (int i = 1; i <= kHangOutCount; ++i) {
      std::size_t k = static_cast<std::size_t>(i - 1);
      // With two hang-outs found, bases 1 and 2 get their sectors and later ones 0.
      g.CabalBase(i) = static_cast<std::int16_t>(k < scan.hangOuts.size() ? scan.hangOuts[k] : 0);
    }
  });
  console.Line("All Warp Routes have");
  console.Line("   been verified!");

  // Each record is written whole from a fresh one, so ports must be assigned afterwards.
  // Directions shift by one: Warp(1) takes warps[s][0].
  for (int s = 1; s <= kSectorCount; ++s) {
    SectorRecord sector;
    for (int d = 1; d <= 6; ++d)
      sector.Warp(d) = scan.warps[static_cast<std::size_t>(s)][static_cast<std::size_t>(d - 1)];
    data.PutSector(s, sector);
  }
  return scan;
}

}  // namespace starlane
