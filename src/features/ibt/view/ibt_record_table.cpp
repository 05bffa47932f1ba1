/*
 * Turns transfers into table rows whose last cell holds live buttons, and reports clicks through
 * the callbacks it was given. It keeps nothing between calls: a changed list needs a new table,
 * which the caller places in its own layout.
 */
#include "features/ibt/view/ibt_record_table.h"

#include "features/ibt/view/ibt_view_parts.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/data_table.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace valtora {

// The table's texts belong to the transfer screen's translations.
DataTable* ibtRecordTable(const QList<IbtRecord>& records, QObject* context,
                          const std::function<void(const IbtRecord&)>& onView,
                          const std::function<void(const QString&)>& onConfirm)
{
    QList<DataTableRow> rows;
    for (const IbtRecord& record : records) {
        auto* actions = new QWidget;
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* viewButton = new QPushButton(QCoreApplication::translate("valtora::LocalIbtPage", "View"));
        viewButton->setObjectName(QStringLiteral("ibt_view_") + record.ibtNo);
        // The record and the callback are copied into the handler, because both are references
        // that may be gone by the time the button is clicked. `context` ends the connection when
        // it is destroyed.
        QObject::connect(viewButton, &QPushButton::clicked, context, [onView, record] { onView(record); });
        buttons->addWidget(viewButton);
        // An empty std::function tests false, so a caller that leaves out `onConfirm` gets rows
        // with View alone.
        if (onConfirm) {
            auto* confirmButton = new QPushButton(QCoreApplication::translate("valtora::LocalIbtPage", "Confirm"));
            confirmButton->setObjectName(QStringLiteral("ibt_confirm_") + record.ibtNo);
            QObject::connect(confirmButton, &QPushButton::clicked, context,
                             [onConfirm, number = record.ibtNo] { onConfirm(number); });
            buttons->addWidget(confirmButton);
        }
        const QString status = record.confirmed ? QCoreApplication::translate("valtora::LocalIbtPage", "Confirmed")
                                                : QCoreApplication::translate("valtora::LocalIbtPage", "Pending");
        // The eight cells must keep the order of the eight headers below, the last of which is
        // blank above the buttons. The date is converted to local time first, as in filterHistory:
        // 22:30 UTC already belongs to the next day at UTC+2.
        rows.append(DataTableRow{{record.ibtNo, formatPosDay(record.date.toLocalTime()), record.branchFromName,
                                  record.branchToName, QString::number(record.lineCount),
                                  QStringLiteral("R ") + local_ibt_page::money(record.totalAt), status, actions},
                                 false,
                                 {}});
    }
    return new DataTable({{QCoreApplication::translate("valtora::LocalIbtPage", "IBT number")},
                          {QCoreApplication::translate("valtora::LocalIbtPage", "Date")},
                          {QCoreApplication::translate("valtora::LocalIbtPage", "From")},
                          {QCoreApplication::translate("valtora::LocalIbtPage", "To")},
                          {QCoreApplication::translate("valtora::LocalIbtPage", "Lines"), true},
                          {QCoreApplication::translate("valtora::LocalIbtPage", "Sale total"), true},
                          {QCoreApplication::translate("valtora::LocalIbtPage", "Status")},
                          {QString()}},
                         rows, 760);
}

} // namespace valtora
