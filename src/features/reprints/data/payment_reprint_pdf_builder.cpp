/*
 * Checks a debtor or lay-by payment payload and lays it out as a slip. PaymentSlip::fromJob comes
 * first: it folds the keys, picks the slip number and tries every amount that will be printed. The
 * PaymentRenderer constructor then collects the optional header and customer rows, which
 * pageFormat counts to estimate the height and render prints. Dates are read in the constructor,
 * so a bad payload fails before any page is drawn. The amounts are read again from the payload at
 * rendering, and both readings go through finiteNumber.
 */
#include "features/reprints/data/payment_reprint_pdf_builder.h"

#include "core/printing/paged_document.h"
#include "core/printing/slip_document_writer.h"
#include "core/support/decimal.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;
namespace blocks = pageblocks;

[[noreturn]] void invalid()
{
    failReprint(ReprintFailure::invalidPayload);
}

// A copy of an object with every key lower-cased; when two keys differ only in case, the later wins.
Json folded(const Json& value)
{
    if (!value.is_object()) invalid();
    // Only this level is folded. Nested objects keep their keys as written, which is why the
    // header and each row are folded separately before they are read.
    Json result = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        result[QString::fromStdString(it.key()).toLower().toStdString()] = it.value();
    }
    return result;
}

// The key is lower-cased here, so callers may write "paymentNo" and still match a folded map. A
// null pointer means the key is absent; a key holding JSON null gives a pointer to that null. The
// pointer refers into the map and is good only while the map lives unchanged.
const Json* entry(const Json& map, const char* key)
{
    const auto found = map.find(QString::fromLatin1(key).toLower().toStdString());
    return found == map.end() ? nullptr : &*found;
}

// An absent key reaches textOf as a null pointer. Callers treat an empty result as nothing to
// print.
QString text(const Json& map, const char* key)
{
    return reprintrules::textOf(entry(map, key));
}

// Absent or null: no rows; a list of objects: the rows, folded; anything else is invalid.
QList<Json> rows(const Json& map, const char* key)
{
    const Json* value = entry(map, key);
    if (value == nullptr || value->is_null()) return {};
    if (!value->is_array()) invalid();
    QList<Json> result;
    for (const Json& element : *value)
        result << folded(element);
    return result;
}

// A JSON number or a text that reads as a floating-point number; finite.
double finiteNumber(const Json& map, const char* key)
{
    // Stricter than text: an absent key, null, a boolean, a list or an object fails the job
    // instead of printing a blank or zero amount.
    const Json* value = entry(map, key);
    if (value == nullptr) invalid();
    double result = NAN;
    if (value->is_number()) {
        result = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        result = reprintrules::textOf(value).toDouble(&ok);
        if (!ok) invalid();
    } else {
        invalid();
    }
    if (!std::isfinite(result)) invalid();
    return result;
}

// Rounded to two decimals from the number's shortest text (2.675 gives 2.68).
QString amountText(double value)
{
    return QString::fromStdString(Decimal::fromDouble(value).toFixed(2));
}

// An ISO-8601 date or date-time printed from its own fields, without any zone conversion.
QString dateText(const QString& written)
{
    QString value = written.trimmed();
    QDate date;
    QTime time(0, 0);
    // The length decides the form. Ten characters are a date alone and print at midnight:
    // "2024-03-05" gives "2024-03-05 00:00". Anything shorter leaves the date invalid and fails
    // below.
    if (value.size() == 10) {
        date = QDate::fromString(value, Qt::ISODate);
    } else if (value.size() > 10) {
        // A blank between date and time is accepted by turning it into the T of the ISO form, so
        // "2024-03-05 14:30:00" prints "2024-03-05 14:30".
        if (value.at(10) == QLatin1Char(' ')) value[10] = QLatin1Char('T');
        QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
        // Read without a zone as UTC, so that no local daylight-saving gap can move the time written.
        if (parsed.isValid() && parsed.timeSpec() == Qt::LocalTime) {
            parsed = QDateTime::fromString(value + QLatin1Char('Z'), Qt::ISODateWithMs);
        }
        if (parsed.isValid()) {
            // The fields are taken as written, so "2024-03-05T14:30:00+02:00" prints 14:30 on a
            // terminal in any zone.
            date = parsed.date();
            time = parsed.time();
        }
    }
    if (!date.isValid()) invalid();
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
}

bool printableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// Empty parts are dropped before joining, so a missing middle name leaves no double blank.
QString joined(const QStringList& parts)
{
    QStringList present;
    for (const QString& part : parts) {
        if (!part.isEmpty()) present << part;
    }
    return present.join(QLatin1Char(' '));
}

// Each key serves twice: as the header field to read and as the label to print. The order is the
// print order, and render relies on the closing balance being third, since it sets that row in
// bold.
QStringList moneyKeys(bool debtor)
{
    return debtor ? QStringList{QStringLiteral("openingBalance"), QStringLiteral("amountPaid"),
                                QStringLiteral("newBalance")}
                  : QStringList{QStringLiteral("amountPaid"), QStringLiteral("totalPaid"),
                                QStringLiteral("remainingBalance")};
}

} // namespace

// Everything that could make the amounts unprintable is found here, so that render can read them
// without meeting a new failure. The kind is checked first because the number, the money fields
// and the allocation check all depend on it.
PaymentSlip PaymentSlip::fromJob(const ReprintJob& job)
{
    if (job.kind != ReprintKind::debtorPayment && job.kind != ReprintKind::laybyPayment) invalid();
    // One to five copies are accepted; zero or six fails the job as an invalid payload.
    if (job.copies < 1 || job.copies > 5) invalid();
    PaymentSlip slip;
    slip.job = job;
    slip.payload = folded(job.payload);
    const Json* header = entry(slip.payload, "header");
    if (header == nullptr) invalid();
    slip.header = folded(*header);

    if (slip.isDebtorSlip()) {
        slip.number = text(slip.header, "receiptno");
    } else {
        const Json* paymentNo = entry(slip.header, "paymentNo");
        // The invoice number stands in only when paymentNo is absent or null. A paymentNo that is
        // present but empty does not fall back, and the job then fails on the empty number.
        slip.number = paymentNo != nullptr && !paymentNo->is_null() ? reprintrules::textOf(paymentNo)
                                                                    : text(slip.header, "invoiceNo");
    }
    if (slip.number.isEmpty()) invalid();

    // The results are dropped: the calls are made for their checks. All three amounts of the kind
    // must be there, so a debtor slip without newBalance fails here.
    for (const QString& key : moneyKeys(slip.isDebtorSlip()))
        finiteNumber(slip.header, key.toLatin1().constData());
    const QList<Json> allocations = rows(slip.payload, "allocations");
    // Allocation amounts are needed only on a debtor slip, the one kind that prints them. On a
    // lay-by slip the list must still have the right shape, which rows has checked above.
    if (slip.isDebtorSlip()) {
        for (const Json& allocation : allocations)
            finiteNumber(allocation, "amountallocated");
    }
    for (const Json& payment : rows(slip.payload, "payments"))
        finiteNumber(payment, "amount");
    // Called for its check only: "lines" that are not a list of objects fail here, before
    // pageFormat counts them.
    rows(slip.payload, "lines");
    return slip;
}

// Builds the rows once, so that pageFormat counts exactly the rows that render prints. Empty
// values get no row. A row added in render alone would not be counted in the height.
PaymentRenderer::PaymentRenderer(PaymentSlip slip, ReprintLabels labels)
    : slip_(std::move(slip)), labels_(std::move(labels))
{
    const Json& header = slip_.header;
    const auto addRow = [this](QList<Row>& into, const char* labelKey, const QString& value) {
        into << Row{labels_.text(QString::fromLatin1(labelKey)), value};
    };
    // Pairs of header field and label key, in print order. The two differ where a field shares a
    // caption with others: companyVatNo, for example, is captioned by vatNumber.
    static const char* const headerKeys[][2] = {{"companyVatNo", "vatNumber"},
                                                {"companyCrn", "companyRegistration"},
                                                {"invoiceNo", "invoiceNo"},
                                                {"paymentNo", "paymentNo"},
                                                {"shiftNo", "shiftNo"},
                                                {"terminalNo", "terminalNo"},
                                                {"branchToName", "destination"},
                                                {"orderNumber", "orderNo"},
                                                {"flightNumber", "flightNumber"},
                                                {"carrier", "carrier"},
                                                {"gender", "gender"},
                                                {"seat", "seat"},
                                                {"destination", "destination"},
                                                {"passengerClass", "passengerClass"}};
    for (const auto& [key, labelKey] : headerKeys) {
        const QString value = text(header, key);
        // A value equal to the slip number is left out, because render already prints that number
        // in a row of its own. On a lay-by slip numbered by its paymentNo, the paymentNo row goes
        // and a different invoiceNo stays.
        if (!value.isEmpty() && value != slip_.number) addRow(headerRows_, labelKey, value);
    }
    for (const char* key : {"date", "startDateTime", "endDateTime", "printTime"}) {
        const QString value = text(header, key);
        // For dates the field name is also the label key. An absent date is skipped, but one that
        // cannot be read fails the job.
        if (!value.isEmpty()) addRow(headerRows_, key, dateText(value));
    }
    // A ready-made cashier name wins; the employee's name parts are joined only when it is empty.
    // The customer below follows the same rule.
    QString cashier = text(header, "cashier");
    if (cashier.isEmpty()) {
        cashier = joined(
            {text(header, "employeefirstname"), text(header, "employeemiddlename"), text(header, "employeesurname")});
    }
    if (!cashier.isEmpty()) addRow(headerRows_, "cashier", cashier);

    QString customer = text(header, "customername");
    if (customer.isEmpty()) customer = joined({text(header, "customerfirstname"), text(header, "customersurname")});
    if (!customer.isEmpty()) addRow(customerRows_, "customer", customer);
    static const char* const customerKeys[][2] = {{"customerNo", "customerNo"},
                                                  {"customerPhone", "phone"},
                                                  {"customerAddress", "address"},
                                                  {"customerVatNo", "vatNumber"},
                                                  {"customerPassport", "passport"}};
    for (const auto& [key, labelKey] : customerKeys) {
        const QString value = text(header, key);
        if (!value.isEmpty()) addRow(customerRows_, labelKey, value);
    }
}

PageFormat PaymentRenderer::pageFormat() const
{
    const qsizetype branchTexts = (text(slip_.header, "branchmessage").isEmpty() ? 0 : 1) +
                                  (text(slip_.header, "branchcondition").isEmpty() ? 0 : 1);
    // An estimate in millimetres: a base of 110 plus an allowance for each row or text. Ten header
    // and customer rows, one payment and three allocations give 110 + 40 + 5 + 15 = 170. The clamp
    // lifts a short slip to 150 and holds a long one at 600. A change to the spacing in render may
    // need a change here.
    const qsizetype height = 110 + 4 * (headerRows_.size() + customerRows_.size()) +
                             12 * rows(slip_.payload, "lines").size() + 5 * rows(slip_.payload, "payments").size() +
                             5 * rows(slip_.payload, "allocations").size() + 12 * branchTexts;
    return PageFormat::millimetres(76, qreal(std::clamp<qsizetype>(height, 150, 600)), 2);
}

// Assembles blocks in print order: heading, number and detail rows, money, allocations, payments,
// barcode, branch texts. It changes no member, so it can be called again with the same result.
QByteArray PaymentRenderer::render() const
{
    const auto label = [this](const char* key) { return labels_.text(QString::fromLatin1(key)); };
    const auto style = [](qreal size, bool bold = false) { return PagedTextStyle{size, bold, Qt::black}; };
    const auto rule = [] { return blocks::column({blocks::gap(3), blocks::rule(0.5, Qt::black), blocks::gap(3)}); };
    const auto row = [&style](const QString& labelText, const QString& value, bool bold = false) {
        return blocks::column({blocks::gap(1),
                               blocks::row({RowPart{blocks::text(labelText, style(8)), 1}, RowPart{nullptr, 0, 6},
                                            RowPart{blocks::text(value, style(8, bold), Qt::AlignRight), 2}}),
                               blocks::gap(1)});
    };
    const auto sectionTitle = [&](const char* key) {
        return blocks::column({blocks::gap(8), blocks::text(label(key), style(10, true)), blocks::gap(4)});
    };

    const PageFormat format = pageFormat();
    // The title names a copy as such, so the document's properties tell it from a first print, as
    // the extra heading line does on the paper.
    const QString title = label(slip_.job.isCopy ? "copy" : "paymentReceipt") + QLatin1Char(' ') + slip_.number;
    const QString author = QString::fromLatin1(documentAuthor);
    PagedDocument document(format, format.marginsPoints(), PagedDocumentInfo{title, author, QString(), author});

    QList<PageBlockPtr> heading;
    const QString branchName = text(slip_.header, "branchname");
    const QString branchAddress = text(slip_.header, "branchaddress");
    if (!branchName.isEmpty()) heading << blocks::text(branchName, style(13, true), Qt::AlignHCenter);
    if (!branchAddress.isEmpty()) heading << blocks::text(branchAddress, style(8), Qt::AlignHCenter);
    heading << blocks::gap(5)
            << blocks::text(label(slip_.isDebtorSlip() ? "debtorPaymentTitle" : "laybyPaymentTitle"), style(11, true),
                            Qt::AlignHCenter);
    if (slip_.job.isCopy) heading << blocks::text(label("copy"), style(11, true), Qt::AlignHCenter);
    heading << rule();
    document.setHeading(blocks::column(heading));

    document.add(row(label("number"), slip_.number, true));
    for (const Row& headerRow : headerRows_)
        document.add(row(headerRow.label, headerRow.value));
    for (const Row& customerRow : customerRows_)
        document.add(row(customerRow.label, customerRow.value));
    document.add(rule());

    const QStringList money = moneyKeys(slip_.isDebtorSlip());
    // Index 2 is the closing balance, newBalance or remainingBalance, and is the one amount in
    // bold.
    for (qsizetype i = 0; i < money.size(); ++i) {
        const QByteArray key = money[i].toLatin1();
        document.add(row(labels_.text(money[i]), amountText(finiteNumber(slip_.header, key.constData())), i == 2));
    }

    const QList<Json> allocations = rows(slip_.payload, "allocations");
    // The section title is added only when there are rows to follow it, so an empty list leaves no
    // bare title. The payments section does the same.
    if (slip_.isDebtorSlip() && !allocations.isEmpty()) {
        document.add(sectionTitle("allocations"), true);
        for (const Json& allocation : allocations) {
            document.add(row(text(allocation, "invoiceno"), amountText(finiteNumber(allocation, "amountallocated"))));
        }
    }
    const QList<Json> payments = rows(slip_.payload, "payments");
    if (!payments.isEmpty()) {
        document.add(sectionTitle("payments"), true);
        for (const Json& payment : payments) {
            document.add(row(text(payment, "description"), amountText(finiteNumber(payment, "amount"))));
            const QString reference = text(payment, "reference");
            // The reference gets a second row under its payment and is left out when empty.
            if (!reference.isEmpty()) document.add(row(label("reference"), reference));
        }
    }
    // The barcode is drawn only when every character lies between 0x20 and 0x7E. A number such as
    // "É12" still prints as text in the number row, but without a barcode.
    if (printableAscii(slip_.number)) {
        document.add(blocks::column({blocks::gap(10), blocks::barcode(slip_.number, 190, 32), blocks::gap(4)}));
    }
    for (const char* key : {"branchmessage", "branchcondition"}) {
        const QString value = text(slip_.header, key);
        if (!value.isEmpty()) {
            document.add(blocks::column({blocks::gap(8), blocks::text(value, style(8), Qt::AlignHCenter)}));
        }
    }
    return document.render();
}

QCoro::Task<ReprintPdf> PaymentReprintPdfBuilder::build(ReprintJob job, ReprintLabels labels)
{
    // The job is checked before the renderer exists, and the renderer takes over the labels.
    const PaymentRenderer renderer(PaymentSlip::fromJob(job), std::move(labels));
    // The format returned comes from the same unchanged renderer that render asks, so it matches
    // the page the PDF was laid out on.
    const PageFormat format = renderer.pageFormat();
    co_return ReprintPdf{renderer.render(), format};
}

} // namespace valtora
