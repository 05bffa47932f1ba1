/*
 * Reads a transfer reprint's payload back into the document from which the transfer slip is
 * rendered. Header, lines and captions are read in turn from objects whose keys have been
 * lower-cased, so lookups use lower-case names. Any unreadable part refuses the whole job instead
 * of leaving a gap on the slip.
 */
#include "features/reprints/data/ibt_reprint_pdf_builder.h"

#include "features/reprints/data/reprint_payload_keys.h"

namespace valtora {

namespace ibt_reprint_pdf_builder {

ReprintPayload map(const ReprintPayload* value)
{
    return reprint_payload::map(value);
}

// Blank text is not the same as absent: it spells no integer and is refused.
std::optional<qint64> optionalInt(const ReprintPayload* value)
{
    if (reprint_payload::absentOrNull(value)) return std::nullopt;
    bool ok = false;
    const qint64 read = reprint_payload::text(value).toLongLong(&ok);
    if (!ok) reprint_payload::invalid();
    return read;
}

IbtSlipLabels labels(const ReprintLabels& labels)
{
    // The map is asked with contains first, because text would print the key itself for a missing
    // label.
    const auto caption = [&labels](const char* key, const char* english) {
        const QString name = QString::fromLatin1(key);
        return labels.contains(name) ? labels.text(name) : QString::fromLatin1(english);
    };
    return IbtSlipLabels{caption("ibtSlipTitle", "INTER-BRANCH TRANSFER"),
                         caption("ibtFrom", "From"),
                         caption("ibtTo", "To"),
                         caption("ibtShift", "Shift"),
                         caption("date", "Date"),
                         caption("reference", "Reference"),
                         caption("ibtQuantity", "Qty"),
                         caption("ibtRfid", "RFID"),
                         caption("lines", "Lines"),
                         caption("totalQuantity", "Total quantity"),
                         caption("ibtSentBy", "Sent by"),
                         caption("ibtReceivedBy", "Received by")};
}

} // namespace ibt_reprint_pdf_builder

IbtSlipDocument IbtReprintPdfBuilder::buildDocument(const ReprintJob& job, const ReprintLabels& labels)
{
    using namespace ibt_reprint_pdf_builder;
    if (job.kind != ReprintKind::ibt) reprint_payload::invalid();
    const ReprintPayload payload = map(&job.payload);
    const ReprintPayload header = map(reprint_payload::entry(payload, "header"));
    const QString ibtNo = reprint_payload::textAt(header, "ibtno");
    const std::optional<QDateTime> date = reprintrules::readDate(reprint_payload::textAt(header, "date"));
    const ReprintPayload* lineList = reprint_payload::entry(payload, "lines");
    // A slip needs a number, a readable date and at least one line; the other header texts may be
    // empty.
    if (ibtNo.isEmpty() || !date || lineList == nullptr || !lineList->is_array() || lineList->empty())
        reprint_payload::invalid();

    QList<IbtLine> lines;
    qint64 position = 0;
    for (const ReprintPayload& element : *lineList) {
        // Counts from 1 and serves as the line number when the row has none of its own.
        ++position;
        const ReprintPayload row = map(&element);
        IbtLine line;
        line.description = reprint_payload::textAt(row, "description");
        line.ean = reprint_payload::textAt(row, "ean");
        // One of the two is enough to identify the item; a row with neither is refused.
        if (line.description.isEmpty() && line.ean.isEmpty()) reprint_payload::invalid();
        const std::optional<Decimal> quantity =
            Decimal::parseLenient(reprint_payload::textAt(row, "quantity").toStdString());
        if (!quantity) reprint_payload::invalid();
        line.quantity = *quantity;
        const std::optional<qint64> tag = optionalInt(reprint_payload::entry(row, "rfidtagid"));
        // A tag of zero or below is treated as no tag, and the field keeps its default.
        if (tag && *tag >= 1) line.rfidTagId = *tag;
        const std::optional<qint64> number = optionalInt(reprint_payload::entry(row, "line"));
        line.line = number && *number >= 1 ? *number : position;
        lines.append(line);
    }
    // An absent count is taken from the rows read. A stated one must match them: a header saying 3
    // above two rows is refused, so a cut-off list is not printed as complete.
    const qint64 lineCount = optionalInt(reprint_payload::entry(header, "linecount")).value_or(lines.size());
    if (lineCount != lines.size()) reprint_payload::invalid();

    IbtRecord record;
    record.ibtNo = ibtNo;
    record.shiftNo = reprint_payload::textAt(header, "shiftno");
    record.branchFromName = reprint_payload::textAt(header, "branchname");
    record.branchToName = reprint_payload::textAt(header, "branchtoname");
    record.date = *date;
    record.lineCount = lineCount;
    record.reference = reprint_payload::textAt(header, "reference");
    record.lines = lines;

    IbtSlipDocument document;
    document.record = record;
    const QString printer = reprint_payload::textAt(payload, "printernamecontains");
    if (!printer.isEmpty()) document.printerName = printer;
    // The full name is needed because the parameter called labels hides the function.
    document.labels = ibt_reprint_pdf_builder::labels(labels);
    return document;
}

} // namespace valtora
