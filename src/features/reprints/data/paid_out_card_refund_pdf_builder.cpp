/*
 * Turns one paid-out card refund job into a roll slip in a single top-to-bottom pass. The payload
 * and its header are folded to lower-case keys, then the required values are read and checked
 * together. The writer is created only after that check, so a job that fails has nothing drawn.
 * The order of the writer calls is the order on paper, and the class holds no state between calls.
 */
#include "features/reprints/data/paid_out_card_refund_pdf_builder.h"

#include "core/printing/slip_document_writer.h"
#include "core/support/decimal.h"
#include "features/reprints/data/reprint_payload_keys.h"

#include <QColor>

namespace valtora {

namespace {

const QColor ruleColour = QColor::fromRgbF(0.38f, 0.38f, 0.38f);

// Holds a label key rather than the label itself; the text is looked up in the job's labels when
// the row is written.
struct Caption {
    const char* key;
    QString value;
};

} // namespace

PageFormat PaidOutCardRefundPdfBuilder::pageFormat()
{
    return PageFormat::roll(76, 150, 2);
}

QCoro::Task<ReprintPdf> PaidOutCardRefundPdfBuilder::build(ReprintJob job, ReprintLabels labels)
{
    if (job.kind != ReprintKind::paidOutCardRefund) reprint_payload::invalid();
    const ReprintPayload payload = reprint_payload::map(&job.payload);
    const ReprintPayload header = reprint_payload::map(reprint_payload::entry(payload, "header"));
    const auto at = [&header](const char* key) { return reprint_payload::textAt(header, key); };

    const QString transactionId = at("transactionid");
    const QString laybyNo = at("laybyno");
    // A filled lay-by number decides the case: it is printed, under the lay-by caption, even when
    // the header also has an invoice number. Without it the invoice number is needed, or the check
    // below fails the job.
    const bool layby = !laybyNo.isEmpty();
    const QString documentNo = layby ? laybyNo : at("invoiceno");
    const std::optional<Decimal> amount = Decimal::parse(at("amount").toStdString());
    const std::optional<QDateTime> date = reprintrules::readDate(at("date"));
    if (transactionId.isEmpty() || documentNo.isEmpty() || !amount || !date) reprint_payload::invalid();

    const PageFormat format = pageFormat();
    SlipDocumentWriter writer(format, labels.text(QStringLiteral("paidOutCardRefundTitle")) + QLatin1Char(' ') +
                                          transactionId);
    const SlipTextStyle small{8, false, 0};
    // Two equal columns with 6 units between them: a width of 206 gives 100 each, the value column
    // starting at 106.
    const qreal half = (writer.width() - 6) / 2;
    const auto pair = [&](const QString& caption, const QString& value) {
        writer.row({SlipDocumentWriter::Cell{caption, small, 0, half, Qt::AlignLeft},
                    SlipDocumentWriter::Cell{value, small, half + 6, half, Qt::AlignRight}},
                   0, 2);
    };
    const auto rule = [&writer] { writer.rule(0.6, ruleColour, 4, 4); };

    writer.text(at("branchname"), SlipTextStyle{13, true, 0}, Qt::AlignHCenter, 4);
    writer.text(labels.text(QStringLiteral("paidOutCardRefundTitle")), SlipTextStyle{11, true, 0}, Qt::AlignHCenter);
    rule();
    // The time is converted to the zone of the machine that prints, so the same job can show
    // another hour on a terminal set to another zone.
    const QList<Caption> till{{"shiftNo", at("shiftno")},
                              {"terminalNo", at("terminalno")},
                              {"cashier", at("cashier")},
                              {"paidOutAt", date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}};
    for (const Caption& caption : till)
        pair(labels.text(QString::fromLatin1(caption.key)), caption.value);
    rule();
    pair(labels.text(layby ? QStringLiteral("paidOutLaybyNo") : QStringLiteral("paidOutInvoiceNo")), documentNo);
    // Rounded before formatting, with halves going away from zero: 12.345 prints 12.35 and -12.345
    // prints -12.35.
    pair(labels.text(QStringLiteral("amount")), QString::fromStdString(amount->roundedHalfAwayFromZero(2).toFixed(2)));
    // The ids go on lines of their own, across the whole width: they are printed whole, never cut.
    for (const Caption& caption : QList<Caption>{{"cardTransactionId", transactionId}, {"paidOutCommandId", at("commandid")}}) {
        writer.text(labels.text(QString::fromLatin1(caption.key)), small, Qt::AlignLeft, 1);
        writer.text(caption.value, SlipTextStyle{8, true, 0}, Qt::AlignLeft, 3);
    }
    rule();
    pair(labels.text(QStringLiteral("releasedBy")), at("supervisor"));
    writer.text(labels.text(QStringLiteral("releaseReason")), small, Qt::AlignLeft, 1);
    writer.text(at("reason"), small, Qt::AlignLeft, 3);
    rule();
    writer.text(labels.text(QStringLiteral("paidOutCardRefundNote")), SlipTextStyle{7, false, 0}, Qt::AlignLeft);
    co_return ReprintPdf{writer.finish(), format};
}

} // namespace valtora
