#include "maint/maintenance.h"

namespace starlane {

void MovePirates(Maintenance& m) {
  m.Show("");
  m.Show(" - The Pirates are now pummeling and pillaging the players...");
}

}  // namespace starlane
