#pragma once

// Pieces the transfer screen and its tabs share: how money, quantities and branches are written, the
// history filter, and the small widgets every tab shows.

#include "core/support/decimal.h"
#include "features/ibt/application/local_ibt_state.h"
#include "ui/widgets/plain_label.h"

#include <QPointer>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace valtora::local_ibt_page {

// Rounded to cents half away from zero, written with exactly two decimals: 12.50, -3.50, 0.00.
QString money(const Decimal& value);

// The history as the filters keep it, in the loaded order.
QList<IbtRecord> filterHistory(const QList<IbtRecord>& history, const QString& search,
                               std::optional<qint64> destination, IbtStatusFilter status, std::optional<QDate> from,
                               std::optional<QDate> to);

QString quantityText(const Decimal& quantity);
// The text, or "-" when it is empty.
QString orDash(const QString& text);
// "Name (CODE)".
QString branchEntry(const IbtBranch& branch);

// A card holding one centred text.
QWidget* emptyCard(const QString& text, const QString& objectName);
// A progress indicator centred in its own box.
QWidget* centredProgress();

// A tab's progress indicator, shown while the page loads, above the tab's body, shown once it has
// loaded.
class LoadingColumn {
public:
    // Lays `tab` out as the indicator above the body and answers the body's column.
    QVBoxLayout* build(QWidget* tab);
    void show(bool loading);

private:
    QWidget* progress_ = nullptr;
    QWidget* body_ = nullptr;
};

// Takes shown content out of the page at once; it is deleted once control returns to the event
// loop (a button of it may be the one whose click is being handled).
void retire(QPointer<QWidget>& content);

} // namespace valtora::local_ibt_page
