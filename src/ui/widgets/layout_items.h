#pragma once

// Lists a page draws again whole (a history, the captured tenders) live in a layout of their own.

class QLayout;

namespace valtora {

// Takes every item out of `layout`; their widgets go with deleteLater, so that a click being
// handled on one of them ends first.
void clearLayoutItems(QLayout* layout);

} // namespace valtora
