/*
 * Empties a layout by taking its first item until none is left.
 */
#include "ui/widgets/layout_items.h"

#include <QLayout>
#include <QLayoutItem>
#include <QWidget>

namespace valtora {

void clearLayoutItems(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        // takeAt gives up ownership, so the item is deleted here.
        delete item;
    }
}

} // namespace valtora
