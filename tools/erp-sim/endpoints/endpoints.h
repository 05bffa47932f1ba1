#pragma once

namespace valtora::erpsim {

class ErpSimShifts;
class ErpSimulator;

// Each API area registers its endpoints through ErpSimulator::route in a file of its own here.

// POST /api/native-apps/refresh: the device session.
void addSessionEndpoints(ErpSimulator& simulator);
// GET /api/ping and POST /api/echo: endpoints of the stand-in only, for testing clients.
void addTestEndpoints(ErpSimulator& simulator);

// POST /api/shift/close and /api/slip-print/print-shift-close, served from `shifts`.
void addShiftEndpoints(ErpSimulator& simulator, ErpSimShifts& shifts);

} // namespace valtora::erpsim
