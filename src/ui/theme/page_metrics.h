#pragma once

namespace valtora::page_metrics {

// Space between the window's edge and the top bar, and between the bar and the page body.
inline constexpr int margin = 20;

} // namespace valtora::page_metrics
