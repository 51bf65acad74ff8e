#include "maint/maintenance.h"

namespace starlane {

void RunCabal(Maintenance& m) {
  m.Show("Cabal Maintenance may take several minutes, Please be patient.");
  m.Show("Moving the Cabal...");
  m.News("    Cabal report:");
}

}  // namespace starlane
