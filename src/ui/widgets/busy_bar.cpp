/*
 * Builds a parentless bar, owned by the caller, whose 0 to 0 range makes Qt show it as busy.
 */
#include "ui/widgets/busy_bar.h"

#include <QProgressBar>

namespace valtora {

QProgressBar* busyBar(const QString& key)
{
    auto* bar = new QProgressBar;
    bar->setObjectName(key);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace valtora
