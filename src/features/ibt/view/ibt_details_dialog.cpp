/*
 * Fills a modal dialog from one transfer: a heading, four captioned facts and a table of lines,
 * all inside a scroll area with the Close button below it. Everything is read from the record in
 * the constructor and the record is not kept, so later changes to it do not appear in an open
 * dialog.
 */
#include "features/ibt/view/ibt_details_dialog.h"

#include "features/ibt/view/ibt_view_parts.h"
#include "ui/widgets/data_table.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// The dialog's texts belong to the transfer screen's translations.

namespace valtora {

using namespace local_ibt_page;

// The record only has to live through this call. It must already carry its lines: one loaded
// without them, as the history list is, gives a table with headings and no rows.
IbtDetailsDialog::IbtDetailsDialog(const IbtRecord& record, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ibt_details_dialog"));
    const QString title =
        QCoreApplication::translate("valtora::LocalIbtPage", "IBT details") + QStringLiteral(" - ") + record.ibtNo;
    setWindowTitle(title);
    setModal(true);
    resize(820, 520);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* heading = plainLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    // The size is relative to the label's own font, so a 10 point font becomes 13 here and 8.5 for
    // the captions below.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* details = new QHBoxLayout;
    const QString status = record.confirmed ? QCoreApplication::translate("valtora::LocalIbtPage", "Confirmed")
                                            : QCoreApplication::translate("valtora::LocalIbtPage", "Pending");
    // The list is deduced from its elements, so every pair must have the same type; a pair holding
    // anything but two strings would not compile. The bindings refer into this temporary list,
    // which lives until the loop ends.
    for (const auto& [label, value] :
         {std::pair{QCoreApplication::translate("valtora::LocalIbtPage", "From"), record.branchFromName},
          std::pair{QCoreApplication::translate("valtora::LocalIbtPage", "To"), record.branchToName},
          std::pair{QCoreApplication::translate("valtora::LocalIbtPage", "Reference"), record.reference},
          std::pair{QCoreApplication::translate("valtora::LocalIbtPage", "Status"), status}}) {
        auto* detail = new QWidget;
        auto* column = new QVBoxLayout(detail);
        column->setContentsMargins(0, 0, 0, 0);
        auto* caption = plainLabel(label);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        caption->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(caption);
        auto* shown = plainLabel(orDash(value));
        shown->setWordWrap(true);
        column->addWidget(shown);
        // Equal stretch gives the four blocks the same share of the width, and long values wrap
        // inside theirs.
        details->addWidget(detail, 1);
    }
    layout->addLayout(details);
    QList<DataTableRow> rows;
    for (const IbtLine& line : record.lines) {
        // The first cell is the line number stored in the record, not the position in the loop.
        // The RFID cell shows the tag's numeric id, whereas the create tab shows the tag text. The
        // cells must keep the order of the six headings below.
        rows.append(DataTableRow{{QString::number(line.line), line.description, line.ean, quantityText(line.quantity),
                                  line.rfidTagId ? QString::number(*line.rfidTagId) : QStringLiteral("-"),
                                  QStringLiteral("R ") + money(line.totalAt)},
                                 false,
                                 {}});
    }
    auto* table = new DataTable({{QCoreApplication::translate("valtora::LocalIbtPage", "Line"), true},
                                 {QCoreApplication::translate("valtora::LocalIbtPage", "Description")},
                                 {QStringLiteral("EAN")},
                                 {QCoreApplication::translate("valtora::LocalIbtPage", "Quantity"), true},
                                 {QStringLiteral("RFID")},
                                 {QCoreApplication::translate("valtora::LocalIbtPage", "Line total"), true}},
                                rows, 760);
    table->setObjectName(QStringLiteral("ibt_details_lines"));
    layout->addWidget(table);
    layout->addStretch();
    auto* scroller = new QScrollArea;
    // Lets the content follow the dialog's width; otherwise it would keep its own size when the
    // dialog is resized.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroller);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("ibt_details_close"));
    // Close has the reject role, so the box emits rejected, never accepted, and the dialog always
    // ends as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

} // namespace valtora
