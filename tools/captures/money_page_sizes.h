#pragma once

// The windows the money pages are captured in (a desktop till, a small screen, a narrow portrait
// one), each page drawn in the room the dashboard leaves it there: the window less the collapsed
// navigation rail and the top bar. A capture's name ends with the window's size ("_700x900").

#include "ui/widgets/company_top_bar.h"

#include <QList>
#include <QSize>
#include <QString>

namespace valtora::capture {

inline QList<QSize> moneyPageWindows()
{
    return {QSize(1280, 800), QSize(800, 600), QSize(700, 900)};
}

inline QSize sectionRoomIn(QSize window)
{
    constexpr int collapsedRail = 76;
    return {window.width() - collapsedRail, window.height() - CompanyTopBar::barHeight};
}

inline QString windowSuffix(QSize window)
{
    return QStringLiteral("_%1x%2").arg(window.width()).arg(window.height());
}

} // namespace valtora::capture
