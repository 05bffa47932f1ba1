#pragma once

namespace valtora::erpsim {

class ErpSimulator;

// Each API area registers its endpoints through ErpSimulator::route in a file of its own here.

// POST /api/native-apps/refresh: the device session.
void addSessionEndpoints(ErpSimulator& simulator);
// GET /api/ping and POST /api/echo: endpoints of the stand-in only, for testing clients.
void addTestEndpoints(ErpSimulator& simulator);

} // namespace valtora::erpsim
