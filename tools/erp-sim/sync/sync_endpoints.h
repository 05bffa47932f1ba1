#pragma once

namespace valtora::erpsim {

class ErpSimSync;
class ErpSimulator;

// The synchronisation API under /api/v1 (device session): POST devices/register, GET
// sync/readiness, POST sync/upload, GET sync/summary, sync/changes, sync/branch-history,
// sync/invoice-history, sync/customers and sync/terminal-bootstrap, served from `sync`.
void addSyncEndpoints(ErpSimulator& simulator, ErpSimSync& sync);

} // namespace valtora::erpsim
