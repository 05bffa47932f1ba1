/*
 * Turns the uploaded invoice, payment and pay-out rows of a shift into one kept summary and
 * answers requests from it. The first close() for a number sums the rows, sets them against the
 * counted amounts in the request and stores the result in closes_. Later closes, closed() and
 * closeSlip() read that stored result, so a row uploaded after the first close leaves the figures
 * as they are. keepClose() puts a ready summary into the same map. The map and the slip printer
 * are read and written under the store's lock.
 */
#include "shift_state.h"

#include "../sync/sync_state.h"

#include <QJsonArray>

#include <cmath>

namespace valtora::erpsim {

namespace {

// Text is trimmed and parsed, so " 12.50 " counts as 12.5. A missing key, a null or text that
// holds no number counts as 0, so one odd field does not stop a close.
double number(const QJsonValue& value)
{
    if (value.isDouble()) return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

// Rounded to cents, as the ERP keeps money.
double cents(double value)
{
    // std::round takes halves away from zero: 0.125 goes to 12.5, then 13, then 0.13, and -0.125
    // ends as -0.13.
    return std::round(value * 100) / 100;
}

} // namespace

// runtime_error holds bytes, so the message goes in as UTF-8 through toStdString(). message()
// reads it back with fromUtf8(), and the two must stay a pair for text outside ASCII to survive.
ErpSimShiftRefusal::ErpSimShiftRefusal(int status, const QString& message)
    : std::runtime_error(message.toStdString()), status_(status)
{
}

// Keeps references to sync and to the mutex inside its store, so both must outlive this object.
// The mutex is mutable in the store, which is why a const sync can hand it out for locking.
ErpSimShifts::ErpSimShifts(const ErpSimSync& sync, Clock clock)
    : sync_(sync), clock_(std::move(clock)), mutex_(sync.store().mutex)
{
}

const ErpSimStore& ErpSimShifts::store() const
{
    return sync_.store();
}

QJsonObject ErpSimShifts::close(const QJsonObject& body)
{
    const QString shiftNo = body.value(QStringLiteral("shiftNo")).toString().trimmed();
    if (shiftNo.isEmpty()) throw ErpSimShiftRefusal(400, QStringLiteral("The shift number is missing."));

    // Held from the lookup to the answer, so two requests for one number cannot both find nothing
    // and each compute a close. It also keeps the three sums below on the same state of the store.
    QMutexLocker lock(&mutex_);
    auto kept = closes_.find(shiftNo);
    if (kept == closes_.end()) {
        // The ERP's figures from what the terminal uploaded for the shift.
        double sales = 0, vat = 0, discount = 0, debtor = 0, layBuy = 0, returns = 0;
        int invoiceCount = 0;
        // The sums stay unrounded in this loop and are rounded once when the summary is built, so
        // that rounding errors do not add up over many invoices.
        for (const auto& row : sync_.rows(QStringLiteral("invoice_header"))) {
            const QJsonObject& p = row.payload;
            if (row.deleted || p.value(QStringLiteral("shift_no")).toString() != shiftNo) continue;
            if (number(p.value(QStringLiteral("void"))) != 0) continue;
            const QString type = p.value(QStringLiteral("type")).toString();
            const double total = number(p.value(QStringLiteral("total_at")));
            // VAT and discount are summed whatever the type, while sales and the invoice count
            // take just the four types tested below.
            vat += number(p.value(QStringLiteral("vat")));
            discount += number(p.value(QStringLiteral("discount")));
            if (type == QLatin1String("INV") || type == QLatin1String("RFD") || type == QLatin1String("DRS") ||
                type == QLatin1String("CNT")) {
                sales += total;
                ++invoiceCount;
            }
            // DRS and RFD totals are added here on top of sales, not in place of it: a DRS of 30
            // puts 30 into both sales and debtor. closeSlip() relies on this when it subtracts
            // debtor from sales.
            if (type == QLatin1String("DRS")) debtor += total;
            if (type == QLatin1String("RFD")) returns += total;
            // The part already paid: a total of 200 with a balance of 150 adds 50. LBY totals stay
            // out of sales.
            if (type == QLatin1String("LBY")) layBuy += total - number(p.value(QStringLiteral("balance")));
        }
        // Keyed by the pay_type as uploaded. Reading a code that no payment used adds it with 0,
        // so the lookups below need no check; a code the summary does not name is summed here but
        // not reported.
        std::map<QString, double> tenders;
        for (const auto& row : sync_.rows(QStringLiteral("invoice_payment"))) {
            if (row.deleted || row.payload.value(QStringLiteral("shift_no")).toString() != shiftNo) continue;
            tenders[row.payload.value(QStringLiteral("pay_type")).toString()] +=
                number(row.payload.value(QStringLiteral("amount")));
        }
        double payOut = 0;
        int payOutCount = 0;
        for (const auto& row : sync_.rows(QStringLiteral("pay_out"))) {
            if (row.deleted || row.payload.value(QStringLiteral("shift_no")).toString() != shiftNo) continue;
            payOut += number(row.payload.value(QStringLiteral("amount")));
            ++payOutCount;
        }
        // An amount the request leaves out reads as 0 and does not refuse the close.
        const auto actual = [&body](const char* key) { return number(body.value(QLatin1String(key))); };
        // DRS totals are part of sales, so adding debtor on this side cancels them. With sales of
        // 100, of which 30 are DRS, 70 counted in cash and no vouchers, this gives 100 and a
        // difference of 0; 65 in cash gives -5. actualPayOut stands in both sums, so it does not
        // move the difference.
        const double counted = actual("actualCash") + actual("actualCard") + actual("actualCreditNote") +
                               actual("actualVoucher") + actual("actualEft") + actual("actualCheque") +
                               actual("actualPayOut") + debtor;
        const double difference = counted - (sales + tenders[QStringLiteral("VCR")] + actual("actualPayOut"));

        Close close;
        // Read once and kept, so that repeated answers and slips show the same end time.
        close.endUtc = clock_();
        // Kept beside the summary, not in it: the close answer does not carry the count, the slip
        // does.
        close.payOutCount = payOutCount;
        // closeSlip() builds the name of a counted amount from the tender's key, "creditNote"
        // giving "actualCreditNote", so the two names of a pair have to change together.
        close.summary = QJsonObject{
            {QStringLiteral("sales"), cents(sales)},
            {QStringLiteral("vat"), cents(vat)},
            {QStringLiteral("discount"), cents(discount)},
            {QStringLiteral("cash"), cents(tenders[QStringLiteral("CA")])},
            {QStringLiteral("card"), cents(tenders[QStringLiteral("CC")])},
            {QStringLiteral("cheque"), cents(tenders[QStringLiteral("CQ")])},
            {QStringLiteral("voucher"), cents(tenders[QStringLiteral("VCR")])},
            {QStringLiteral("creditNote"), cents(tenders[QStringLiteral("CN")])},
            {QStringLiteral("eft"), cents(tenders[QStringLiteral("EFT")])},
            {QStringLiteral("payOut"), cents(payOut)},
            {QStringLiteral("debtor"), cents(debtor)},
            {QStringLiteral("layBuy"), cents(layBuy)},
            {QStringLiteral("returns"), cents(returns)},
            {QStringLiteral("invoiceCount"), invoiceCount},
            {QStringLiteral("difference"), cents(difference)},
            {QStringLiteral("actualCash"), cents(actual("actualCash"))},
            {QStringLiteral("actualCard"), cents(actual("actualCard"))},
            {QStringLiteral("actualCheque"), cents(actual("actualCheque"))},
            {QStringLiteral("actualVoucher"), cents(actual("actualVoucher"))},
            {QStringLiteral("actualCreditNote"), cents(actual("actualCreditNote"))},
            {QStringLiteral("actualEft"), cents(actual("actualEft"))},
            {QStringLiteral("actualPayOut"), cents(actual("actualPayOut"))}};
        kept = closes_.emplace(shiftNo, std::move(close)).first;
    }
    // Reached by the first close and by repeats alike: after three requests closeAnswers() gives
    // 3. Reads through closed() and closeSlip() are not counted.
    ++kept->second.answers;
    return answerOf(shiftNo, kept->second);
}

// Used by close() and closed(), so both answer in the same shape. It takes no lock itself; the
// callers hold it, since the close passed in lives in closes_.
QJsonObject ErpSimShifts::answerOf(const QString& shiftNo, const Close& close) const
{
    return QJsonObject{{QStringLiteral("success"), true},
                       {QStringLiteral("shiftCloseInfo"),
                        QJsonObject{{QStringLiteral("shiftNo"), shiftNo},
                                    {QStringLiteral("enDate"), close.endUtc.toString(Qt::ISODateWithMs)}}},
                       {QStringLiteral("summary"), close.summary}};
}

QJsonObject ErpSimShifts::closeSlip(const QJsonObject& body) const
{
    const QString shiftNo = body.value(QStringLiteral("shiftNo")).toString().trimmed();
    QMutexLocker lock(&mutex_);
    const auto kept = closes_.find(shiftNo);
    if (kept == closes_.end()) throw ErpSimShiftRefusal(404, QStringLiteral("The shift is not closed."));
    const QJsonObject& s = kept->second.summary;
    QJsonArray reconciliation;
    // Slip label and summary key of each tender. The reconciliation and the payment breakdown both
    // walk this list, so they show the tenders in the same order.
    const std::pair<const char*, const char*> tenders[] = {{"Cash", "cash"},      {"Card", "card"},
                                                           {"Cheque", "cheque"},  {"Voucher", "voucher"},
                                                           {"Credit Note", "creditNote"}, {"EFT", "eft"}};
    for (const auto& [label, key] : tenders) {
        const QString actualKey = QStringLiteral("actual") + QString::fromLatin1(key).left(1).toUpper() +
                                  QString::fromLatin1(key).mid(1);
        const double expected = s.value(QLatin1String(key)).toDouble();
        const double actual = s.value(actualKey).toDouble();
        // Counted less expected, so a shortage is negative: 250 expected and 245.50 counted give
        // -4.50. The subtraction can leave a fraction of a cent, hence the rounding of figures
        // already rounded.
        reconciliation.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(label)},
                                          {QStringLiteral("expected"), expected},
                                          {QStringLiteral("actual"), actual},
                                          {QStringLiteral("difference"), cents(actual - expected)}});
    }
    QJsonObject payload{
        {QStringLiteral("header"),
         QJsonObject{{QStringLiteral("shiftNo"), shiftNo},
                     {QStringLiteral("endDateTime"), kept->second.endUtc.toString(Qt::ISODateWithMs)}}},
        {QStringLiteral("sales"),
         QJsonObject{{QStringLiteral("totalSales"), s.value(QStringLiteral("sales"))},
                     {QStringLiteral("nonDebtorSales"),
                      cents(s.value(QStringLiteral("sales")).toDouble() - s.value(QStringLiteral("debtor")).toDouble())},
                     {QStringLiteral("debtorSales"), s.value(QStringLiteral("debtor")).toDouble()},
                     {QStringLiteral("cashSales"), s.value(QStringLiteral("cash")).toDouble()},
                     {QStringLiteral("totalReturns"), s.value(QStringLiteral("returns")).toDouble()},
                     {QStringLiteral("vatReceived"), s.value(QStringLiteral("vat")).toDouble()},
                     {QStringLiteral("vat"), s.value(QStringLiteral("vat"))},
                     {QStringLiteral("discount"), s.value(QStringLiteral("discount"))},
                     {QStringLiteral("returns"), s.value(QStringLiteral("returns"))}}},
        {QStringLiteral("generalInfo"),
         QJsonObject{{QStringLiteral("totalDiscounts"), s.value(QStringLiteral("discount"))},
                     {QStringLiteral("totalPayouts"), s.value(QStringLiteral("payOut"))},
                     {QStringLiteral("totalPayoutCount"), kept->second.payOutCount},
                     {QStringLiteral("laybyPayments"), s.value(QStringLiteral("layBuy"))},
                     {QStringLiteral("transactionCount"), s.value(QStringLiteral("invoiceCount"))}}},
        {QStringLiteral("reconciliation"), reconciliation}};
    // Left out of the slip unless the request holds a true boolean. When asked for, the list is
    // added even if it is empty; tenders with an amount of 0 are skipped.
    if (body.value(QStringLiteral("includePaymentBreakdown")).toBool()) {
        QJsonArray breakdown;
        for (const auto& [label, key] : tenders) {
            const double amount = s.value(QLatin1String(key)).toDouble();
            if (amount != 0)
                breakdown.append(QJsonObject{{QStringLiteral("paytype"), QString::fromLatin1(label)},
                                             {QStringLiteral("amount"), amount}});
        }
        payload.insert(QStringLiteral("paymentBreakdown"), breakdown);
    }
    if (!slipPrinter_.isEmpty()) payload.insert(QStringLiteral("printerNameContains"), slipPrinter_);
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("copies"), 1},
                       {QStringLiteral("payload"), payload}};
}

// Returns a copy built under the lock, so the caller can use it after the lock is released.
std::optional<QJsonObject> ErpSimShifts::closed(const QString& shiftNo) const
{
    QMutexLocker lock(&mutex_);
    const auto kept = closes_.find(shiftNo);
    if (kept == closes_.end()) return std::nullopt;
    return answerOf(shiftNo, kept->second);
}

int ErpSimShifts::closeAnswers(const QString& shiftNo) const
{
    QMutexLocker lock(&mutex_);
    const auto kept = closes_.find(shiftNo);
    return kept == closes_.end() ? 0 : kept->second.answers;
}

void ErpSimShifts::setSlipPrinter(const QString& name)
{
    QMutexLocker lock(&mutex_);
    slipPrinter_ = name;
}

int ErpSimShifts::closedShiftCount() const
{
    QMutexLocker lock(&mutex_);
    return int(closes_.size());
}

// Replaces a close already held under the number and sets its answer count and pay-out count back
// to 0. The number is stored exactly as given, whereas close() and closeSlip() look up the trimmed
// one.
void ErpSimShifts::keepClose(const QString& shiftNo, const QJsonObject& summary, const QDateTime& endUtc)
{
    QMutexLocker lock(&mutex_);
    closes_[shiftNo] = Close{summary, endUtc.toUTC(), 0};
}

// The map orders numbers as text, so "10" comes before "9".
QList<std::pair<QString, QDateTime>> ErpSimShifts::closedShifts() const
{
    QMutexLocker lock(&mutex_);
    QList<std::pair<QString, QDateTime>> closed;
    for (const auto& [shiftNo, close] : closes_) closed.append({shiftNo, close.endUtc});
    return closed;
}

} // namespace valtora::erpsim
