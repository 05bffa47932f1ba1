#pragma once

namespace valtora::erpsim {

class ErpSimulator;

// The server's own endpoints; each area registers its endpoints from its own folder.

// POST /api/native-apps/refresh: the device session.
void addSessionEndpoints(ErpSimulator& simulator);
// GET /api/ping and POST /api/echo: endpoints of the stand-in only, for testing clients.
void addTestEndpoints(ErpSimulator& simulator);

} // namespace valtora::erpsim
