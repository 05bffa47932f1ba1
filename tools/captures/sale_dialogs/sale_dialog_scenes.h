#pragma once

// The sale dialogs as the cashier sees them over the sale screen, in the session's language, at
// 1280 x 800 and 700 x 900: payment capture and collection, the customer picker and form, and the
// discount, duty-free, salesperson, measurement, number, supervisor-code and RFID dialogs. Each
// scene is saved as sale_dialog_<scene>_<width>x<height>_<language>.png.

namespace valtora::capture {

class CaptureSession;

// Saves every scene in the session's current language.
void saveSaleDialogScenes(CaptureSession& session);

} // namespace valtora::capture
