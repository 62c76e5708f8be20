#pragma once
// Fills the start-up hooks that belong to the data store.

#include "startup/core/startup_services.h"

namespace tolvan {

// createMissingTables, purgeChangeLog, upgradeDatabase (whose template refreshes call
// services.deployEmbeddedFiles as it is when the upgrade runs), packTable, resyncCounters
// and logAction. Errors of the hooks without a result are shown with Mesaj.
void connectDataStore(StartupServices& services);

}  // namespace tolvan
