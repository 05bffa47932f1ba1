#pragma once

// The scenes of the back-office operation screens, one function per group of screens; the capture
// program runs each in both languages.

#include "captures/capture_session.h"

namespace valtora::capture {

// The invoice lookup (idle, a page of results, the details dialog, an error) and RFID tag control
// (empty, after actions, a pending refresh, an ERP refusal).
void captureOperationsStoreScenes(CaptureSession& session);

} // namespace valtora::capture
