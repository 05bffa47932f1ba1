/*
 * Draws the payout slip and the shift-close slip as PDF bytes. ShiftSlipLayout turns captions and
 * values into rows of a SlipDocumentWriter, in the order of the calls, until finish() yields the
 * document. The shift-close payload is first lower-cased at every depth, so the helpers find its
 * keys whatever case the ERP used; the camel-case spelling in the code serves as the label key at
 * the same time. Values that do not fit their format are printed as they came, and standard
 * exceptions raised while drawing become ShiftSlipPrintingException.
 */
#include "features/shift/data/slips/shift_slip_pdf_builder.h"

#include "core/printing/slip_document_writer.h"
#include "core/support/decimal.h"
#include "features/shift/domain/slips/shift_slip_printer.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cmath>
#include <exception>
#include <optional>

namespace valtora {

namespace {

const QColor ruleColour = QColor::fromRgbF(0.38f, 0.38f, 0.38f);
// The width of each of the three figure columns; the label column gets what is left of the line.
constexpr qreal tableFigureWidth = 43;

// The slip's elements, with the sizes the slips are drawn in.
class ShiftSlipLayout {
public:
    ShiftSlipLayout(const PageFormat& format, const QString& title, const ShiftSlipLabels& labels)
        : writer_(format, title), labels_(labels)
    {
    }

    // Ends with a rule of its own, so the callers go straight on to the first pair.
    void heading(const QString& title, const QString& subtitle)
    {
        writer_.text(title, SlipTextStyle{13, true, 0}, Qt::AlignHCenter, 4);
        writer_.text(subtitle, SlipTextStyle{11, true, 0}, Qt::AlignHCenter);
        rule();
    }

    void rule() { writer_.rule(0.6, ruleColour, 4, 4); }

    // The caption of a label key at the left, the value at the right.
    void pair(const QString& key, const QString& value) { captionPair(labels_.text(key), value); }

    // For a caption that is already text. Two equal columns with a gap of 6: at a width of 200
    // each is 97 wide and the value column runs from 103 to 200.
    void captionPair(const QString& caption, const QString& value)
    {
        const SlipTextStyle style{8, false, 0};
        const qreal half = (writer_.width() - 6) / 2;
        writer_.row({SlipDocumentWriter::Cell{caption, style, 0, half, Qt::AlignLeft},
                     SlipDocumentWriter::Cell{value, style, half + 6, half, Qt::AlignRight}},
                    0, 2);
    }

    // Takes a label key, not a text, and draws the rule that separates it from the part above.
    void section(const QString& key)
    {
        rule();
        writer_.text(labels_.text(key), SlipTextStyle{9, true, 0}, Qt::AlignLeft, 4);
    }

    // At a width of 200 the label column is 200 - 3 * 43 = 71 wide, and the figures start at 71,
    // 114 and 157, the last one ending at the right edge. `caption` turns on the style flag that
    // the headings use.
    void tableRow(const std::array<QString, 4>& cells, bool caption)
    {
        const SlipTextStyle style{7, caption, 0};
        const qreal first = writer_.width() - 3 * tableFigureWidth;
        QList<SlipDocumentWriter::Cell> row{SlipDocumentWriter::Cell{cells[0], style, 0, first, Qt::AlignLeft}};
        for (int i = 1; i < 4; ++i) {
            row.append(SlipDocumentWriter::Cell{cells[size_t(i)], style, first + (i - 1) * tableFigureWidth,
                                                tableFigureWidth, Qt::AlignRight});
        }
        writer_.row(row, 0, 2);
    }

    QByteArray finish() { return writer_.finish(); }

private:
    SlipDocumentWriter writer_;
    // Only a reference: the labels belong to the document, which must outlive the layout.
    const ShiftSlipLabels& labels_;
};

// Declared ahead because it and lowerCaseKeys() call each other to reach every depth.
QJsonValue normalized(const QJsonValue& value);

// Keys that differ only in case fall together, and the one visited later replaces the earlier.
QJsonObject lowerCaseKeys(const QJsonObject& object)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key().toLower(), normalized(it.value()));
    return result;
}

// Only keys are lowered; text values keep their case, since they are printed.
QJsonValue normalized(const QJsonValue& value)
{
    if (value.isObject()) return lowerCaseKeys(value.toObject());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(normalized(item));
        return array;
    }
    return value;
}

// A lower-cased key of a normalised object; a missing key or a null value counts as absent.
std::optional<QJsonValue> field(const QJsonObject& object, const char* key)
{
    // Lowered here so that callers can pass the camel-case name they also use for the label.
    const QJsonValue value = object.value(QString::fromLatin1(key).toLower());
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return value;
}

// Something missing or of another type gives an empty object, which the builder takes as a section
// to leave out.
QJsonObject objectAt(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QString::fromLatin1(key).toLower());
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Elements that are no objects are passed over, so the callers can read each row by key.
QList<QJsonObject> rowsAt(const QJsonObject& payload, const char* key)
{
    QList<QJsonObject> rows;
    const QJsonValue value = payload.value(QString::fromLatin1(key).toLower());
    if (!value.isArray()) return rows;
    for (const QJsonValue& row : value.toArray()) {
        if (row.isObject()) rows.append(row.toObject());
    }
    return rows;
}

// None for NaN and the infinities, which have no decimal form; amountText() then prints the value
// as it came.
std::optional<QString> fixedTwoPlaces(double number)
{
    if (!std::isfinite(number)) return std::nullopt;
    return QString::fromStdString(Decimal::fromDouble(number).toFixed(2));
}

// The slip exception is caught first so that it passes unchanged; other standard exceptions are
// replaced by it.
template <typename Build> ShiftSlipPdf guarded(Build build)
{
    try {
        return build();
    } catch (const ShiftSlipPrintingException&) {
        throw;
    } catch (const std::exception&) {
        throw ShiftSlipPrintingException();
    }
}

} // namespace

// Used for drawing and returned again with the bytes, so the print job is told the same page that
// was drawn.
PageFormat ShiftSlipPdfBuilder::payoutFormat()
{
    return PageFormat::roll(76, 150, 2);
}

PageFormat ShiftSlipPdfBuilder::shiftCloseFormat()
{
    return PageFormat::roll(76, 297, 2);
}

// Also called by the printer for the job and printer names. Normalising twice changes nothing.
QJsonObject ShiftSlipPdfBuilder::normalizedPayload(const QJsonObject& payload)
{
    return lowerCaseKeys(payload);
}

// Gives a text for every JSON type, with null and a missing value empty, so a cell can be filled
// without checking first.
QString ShiftSlipPdfBuilder::valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QString();
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers (counts) print without a decimal part.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
            // The limit of 1e15 keeps the cast in range and below 2^53, where doubles still hold
            // every whole number. 12.0 prints as "12".
            return QString::number(qint64(number));
        }
        // 15 significant digits drop the noise of binary fractions: 0.30000000000000004 prints as
        // "0.3".
        return QString::number(number, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // A nested value where a plain one was expected shows up on the slip as compact JSON
        // instead of leaving a blank.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QString ShiftSlipPdfBuilder::amountText(const QJsonValue& value)
{
    if (value.isDouble()) {
        if (const auto text = fixedTwoPlaces(value.toDouble())) return *text;
    } else if (value.isString()) {
        bool parsed = false;
        const double number = value.toString().trimmed().toDouble(&parsed);
        if (parsed) {
            if (const auto text = fixedTwoPlaces(number)) return *text;
        }
    }
    return valueText(value);
}

// A time with a zone is shown in local time: 16:00Z prints as 18:00 on a machine at +02:00. Text
// that is no ISO time is printed unchanged, not dropped.
QString ShiftSlipPdfBuilder::dateTimeText(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODate);
        if (moment.isValid()) return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return valueText(value);
}

// A tender without an entry in the table keeps the ERP's own spelling, so an unknown one still
// gets a readable line.
QString ShiftSlipPdfBuilder::tenderCaption(const QJsonValue& value, const ShiftSlipLabels& labels)
{
    const QString text = valueText(value);
    const QString name = text.toLower();
    // The names on the left must be lower case, as the lookup uses the lowered text; the right
    // side holds label keys. "Pay Out" and "Payout" lead to the same label.
    static const QHash<QString, QString> keys{
        {QStringLiteral("cash"), QStringLiteral("cash")},
        {QStringLiteral("card"), QStringLiteral("card")},
        {QStringLiteral("cheque"), QStringLiteral("cheque")},
        {QStringLiteral("voucher"), QStringLiteral("voucher")},
        {QStringLiteral("credit note"), QStringLiteral("creditNote")},
        {QStringLiteral("eft"), QStringLiteral("eft")},
        {QStringLiteral("pay out"), QStringLiteral("payout")},
        {QStringLiteral("payout"), QStringLiteral("payout")},
        {QStringLiteral("debtor"), QStringLiteral("debtorSales")},
        {QStringLiteral("banking total (cash+cheque-payout)"), QStringLiteral("bankingTotal")},
    };
    const auto key = keys.constFind(name);
    return key == keys.constEnd() ? text : labels.text(*key);
}

// Every pair is drawn even when its value is empty, so a payout without a supplier still shows
// that line.
ShiftSlipPdf ShiftSlipPdfBuilder::buildPayout(const PayoutSlipDocument& document)
{
    return guarded([&document] {
        const ShiftSlipLabels& labels = document.labels;
        ShiftSlipLayout slip(payoutFormat(), document.payout.payoutNo, labels);
        slip.heading(document.shift.branchName, labels.text(QStringLiteral("payoutTitle")));
        slip.pair(QStringLiteral("payoutNumber"), document.payout.payoutNo);
        slip.pair(QStringLiteral("shiftNo"), document.shift.shiftNo);
        slip.pair(QStringLiteral("terminalNo"), QString::number(document.terminal.terminalNo));
        slip.pair(QStringLiteral("cashier"), document.employee.displayName);
        slip.pair(QStringLiteral("printTime"),
                  document.printedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        slip.rule();
        // Any type other than purchase is printed as an expense.
        const bool purchase = document.payout.type == PayoutType::purchase;
        slip.pair(QStringLiteral("type"),
                  labels.text(purchase ? QStringLiteral("purchase") : QStringLiteral("expense")));
        // Wrapped as a JSON value to share the two-decimal format: 250 prints as "250.00".
        slip.pair(QStringLiteral("amount"), amountText(QJsonValue(document.payout.amount.toDouble())));
        slip.pair(QStringLiteral("reference"), document.reference.trimmed());
        slip.pair(QStringLiteral("supplier"), document.supplier.trimmed());
        return ShiftSlipPdf{slip.finish(), payoutFormat()};
    });
}

// The shift number and the end time are required and are checked before drawing starts. Each other
// part is left out when the payload has nothing for it, so the slip grows with what the ERP sent.
ShiftSlipPdf ShiftSlipPdfBuilder::buildShiftClose(const ShiftCloseSlipDocument& document)
{
    const QJsonObject payload = normalizedPayload(document.payload);
    const QJsonObject header = objectAt(payload, "header");
    // Direct lookups in the normalised payload need the lower-case key; "shiftNo" would find
    // nothing here.
    const QString shiftNo = valueText(header.value(QStringLiteral("shiftno")));
    if (shiftNo.isEmpty() || valueText(header.value(QStringLiteral("enddatetime"))).isEmpty()) {
        throw ShiftSlipPrintingException();
    }

    return guarded([&] {
        const ShiftSlipLabels& labels = document.labels;
        ShiftSlipLayout slip(shiftCloseFormat(), shiftNo, labels);
        slip.heading(valueText(header.value(QStringLiteral("branchname"))),
                     labels.text(QStringLiteral("shiftCloseTitle")));
        slip.pair(QStringLiteral("shiftNo"), shiftNo);
        // The order of this list is the order on the slip. Each name is both the payload key,
        // lowered by field(), and the label key.
        for (const char* key : {"terminalNo", "cashier", "startDateTime", "endDateTime", "printTime"}) {
            const auto value = field(header, key);
            if (!value) continue;
            const QString name = QString::fromLatin1(key);
            // The ending decides the format, so a new time field has to end in "Time" with this
            // capital to be printed as a date.
            slip.pair(name, name.endsWith(QLatin1String("Time")) ? dateTimeText(*value) : valueText(*value));
        }

        const QJsonObject sales = objectAt(payload, "sales");
        // A section caption is drawn only for an object that has content, which avoids a caption
        // with nothing to show.
        if (!sales.isEmpty()) {
            slip.section(QStringLiteral("sales"));
            for (const char* key :
                 {"totalSales", "nonDebtorSales", "debtorSales", "cashSales", "totalReturns", "vatReceived"}) {
                if (const auto value = field(sales, key)) slip.pair(QString::fromLatin1(key), amountText(*value));
            }
        }

        const QList<QJsonObject> reconciliation = rowsAt(payload, "reconciliation");
        if (!reconciliation.isEmpty()) {
            slip.section(QStringLiteral("reconciliation"));
            slip.tableRow({QString(), labels.text(QStringLiteral("expected")), labels.text(QStringLiteral("actual")),
                           labels.text(QStringLiteral("difference"))},
                          true);
            // A missing figure gives an empty cell, so the remaining figures stay in their
            // columns.
            for (const QJsonObject& row : reconciliation) {
                slip.tableRow({tenderCaption(row.value(QStringLiteral("label")), labels),
                               amountText(row.value(QStringLiteral("expected"))),
                               amountText(row.value(QStringLiteral("actual"))),
                               amountText(row.value(QStringLiteral("difference")))},
                              false);
            }
        }

        const QJsonObject general = objectAt(payload, "generalInfo");
        if (!general.isEmpty()) {
            slip.section(QStringLiteral("generalInfo"));
            // These are printed as plain counts, 12 and not "12.00". A new count has to be added
            // both here and to the list below, otherwise it is printed as an amount.
            static const QStringList counts{QStringLiteral("totalPayoutCount"), QStringLiteral("creditNoteCount"),
                                            QStringLiteral("ibtOut"),           QStringLiteral("ibtIn"),
                                            QStringLiteral("transactionCount"), QStringLiteral("itemsSold")};
            for (const char* key : {"totalDiscounts", "totalPayouts", "totalPayoutCount", "laybyPayments",
                                    "debtorPayments", "vouchersSold", "creditNotesIssued", "creditNoteCount", "ibtOut",
                                    "ibtIn", "transactionCount", "itemsSold"}) {
                const auto value = field(general, key);
                if (!value) continue;
                const QString name = QString::fromLatin1(key);
                slip.pair(name, counts.contains(name) ? valueText(*value) : amountText(*value));
            }
        }

        // The terminal's own figure: card refunds paid out by releases, which the ERP never recorded.
        if (const auto& paidOut = document.cardRefundsPaidOut) {
            slip.section(QStringLiteral("cardRefundsPaidOut"));
            slip.pair(QStringLiteral("cardRefundsPaidOutCount"), QString::number(paidOut->count));
            // Stays decimal throughout, without a detour through a double. Halves are rounded away
            // from zero, so 10.005 prints as "10.01".
            slip.pair(QStringLiteral("amount"),
                      QString::fromStdString(paidOut->amount.roundedHalfAwayFromZero(2).toFixed(2)));
        }

        const QList<QJsonObject> breakdown = rowsAt(payload, "paymentBreakdown");
        if (!breakdown.isEmpty()) {
            slip.section(QStringLiteral("paymentBreakdown"));
            for (const QJsonObject& row : breakdown) {
                const QString caption = tenderCaption(row.value(QStringLiteral("paytype")), labels);
                const QString amount = amountText(row.value(QStringLiteral("amount")));
                // The tender is already translated or is the ERP's own text, so it must not go
                // through the label lookup of pair().
                slip.captionPair(caption, amount);
            }
        }
        return ShiftSlipPdf{slip.finish(), shiftCloseFormat()};
    });
}

} // namespace valtora
