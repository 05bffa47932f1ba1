#pragma once

// The scenes of the back-office operation screens, one function per group of screens; the capture
// program runs each in both languages.

#include "captures/capture_session.h"

namespace valtora::capture {

// The invoice lookup (idle, a page of results, the details dialog, an error) and RFID tag control
// (empty, after actions, a pending refresh, an ERP refusal).
void captureOperationsStoreScenes(CaptureSession& session);

// The sales reports (by category and group, by salesperson, offline), the customer sales report and
// the stock lookup (branch summary, branch details, by EAN, offline).
void captureOperationsReportScenes(CaptureSession& session);

} // namespace valtora::capture
