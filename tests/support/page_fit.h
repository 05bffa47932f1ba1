#pragma once

// Whether a page fits the room a window gives it, as a person would see it: nothing scrolls
// sideways, and no text is cut. A text is cut when a line of a one-line label, or a word of a
// wrapped one, is wider than the label (by its font's metrics), when a wrapped label is lower than
// its lines, when an elided label shows its ellipsis, or when the label sticks out of a widget
// around it (which clips it). Each problem comes back as a sentence naming the control, so that a
// failure says what a person would have seen.

#include "ui/widgets/company_elided_label.h"
#include "ui/widgets/company_top_bar.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace valtora::test {

// The room a dashboard section gets in a window of `window`: less the collapsed navigation rail
// (76 px) on the left and the top bar above.
inline QSize pageRoomIn(QSize window)
{
    constexpr int collapsedRail = 76;
    return {window.width() - collapsedRail, window.height() - CompanyTopBar::barHeight};
}

// The rows of a fit test: the windows a till's page is seen in (1280x800, 800x600 and 700x900), each
// in English and in Spanish, as the columns "window" and "language".
inline void addWindowAndLanguageRows()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QLocale>("language");
    for (const QSize window : {QSize(1280, 800), QSize(800, 600), QSize(700, 900)}) {
        for (const QLocale& language :
             {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Spanish, QLocale::Spain)}) {
            const QString name = QStringLiteral("%1x%2 %3").arg(window.width()).arg(window.height()).arg(
                QLocale::languageToCode(language.language()));
            QTest::newRow(qPrintable(name)) << window << language;
        }
    }
}

namespace pagefit {

inline QString nameOf(const QWidget* widget)
{
    QString name = widget->objectName();
    for (const QWidget* parent = widget->parentWidget(); name.isEmpty() && parent; parent = parent->parentWidget())
        if (!parent->objectName().isEmpty()) name = QStringLiteral("a child of ") + parent->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// Where `widget` sticks out of a visible widget around it, up to `page`, sideways.
inline QString clippedBy(const QWidget* widget, const QWidget* page)
{
    for (const QWidget* around = widget->parentWidget(); around != nullptr; around = around->parentWidget()) {
        const int left = widget->mapTo(around, QPoint(0, 0)).x();
        if (left < 0 || left + widget->width() > around->width()) return nameOf(around);
        if (around == page) break;
    }
    return {};
}

} // namespace pagefit

// Every scroll area of `page` (itself included) that can scroll sideways, shown or not.
inline QStringList sidewaysScrolling(QWidget& page)
{
    QStringList found;
    QList<QAbstractScrollArea*> areas = page.findChildren<QAbstractScrollArea*>();
    if (auto* self = qobject_cast<QAbstractScrollArea*>(&page)) areas.prepend(self);
    for (QAbstractScrollArea* area : areas) {
        if (!area->isVisibleTo(&page)) continue;
        const QScrollBar* bar = area->horizontalScrollBar();
        if (bar->maximum() > bar->minimum())
            found.append(QStringLiteral("%1 scrolls sideways by %2 px").arg(pagefit::nameOf(area)).arg(bar->maximum()));
    }
    return found;
}

// Every visible text of `page` that is cut (see above).
inline QStringList cutTexts(QWidget& page)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList found;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&page) || label->text().isEmpty() || label->width() <= 0) continue;
        const QFontMetrics metrics(label->font());
        const int room = label->contentsRect().width();
        const QString text = label->text();
        const auto cut = [&](const QString& why) {
            found.append(QStringLiteral("\"%1\" (%2) %3").arg(text.left(60), pagefit::nameOf(label), why));
        };
        if (label->wordWrap()) {
            for (const QString& word : text.split(spaces, Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(word) > room) {
                    cut(QStringLiteral("has the word \"%1\" wider than its %2 px").arg(word).arg(room));
                    break;
                }
            }
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                cut(QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height()));
        } else {
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                if (metrics.horizontalAdvance(line) > room) {
                    cut(QStringLiteral("is %1 px wide in %2 px").arg(metrics.horizontalAdvance(line)).arg(room));
                    break;
                }
            }
        }
        if (const QString around = pagefit::clippedBy(label, &page); !around.isEmpty())
            cut(QStringLiteral("sticks out of %1").arg(around));
    }
    for (const CompanyElidedLabel* label : page.findChildren<CompanyElidedLabel*>()) {
        if (label->isVisibleTo(&page) && label->displayedText() != label->text())
            found.append(QStringLiteral("\"%1\" (%2) is elided").arg(label->text(), pagefit::nameOf(label)));
    }
    return found;
}

// Whether the whole of `control` shows within every scroll area around it (its top, when it is
// taller than the view).
inline bool inSight(const QWidget* control)
{
    for (const QWidget* around = control->parentWidget(); around != nullptr; around = around->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(around);
        if (area == nullptr || !area->viewport()->isAncestorOf(control)) continue;
        const QRect place(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        const QRect view = area->viewport()->rect();
        const QRect needed = place.height() > view.height() ? QRect(place.topLeft(), QSize(place.width(), 1)) : place;
        if (!view.contains(needed)) return false;
    }
    return true;
}

// Lets the layouts settle as they do before a person looks: a change deep in a page (rows made
// again, a tile widened) reaches the scroll area round the page one layout request at a time.
inline void settleLayouts()
{
    for (int pass = 0; pass < 10; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Both of the above, once the layouts settled.
inline QStringList misfits(QWidget& page)
{
    settleLayouts();
    return sidewaysScrolling(page) + cutTexts(page);
}

} // namespace valtora::test
