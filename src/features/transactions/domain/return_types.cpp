/*
 * Gives the return values their log names, their modified copies and a few derived facts. The
 * copyWith methods work on a copy and leave the original untouched, but they differ in what an
 * omitted argument means. postedCustomerId reads the JSON snapshot that ReturnResult::copyWith
 * stores, so its answer depends on that snapshot having been attached first.
 */
#include "features/transactions/domain/return_types.h"

namespace valtora {

QString toText(ReturnDisposition disposition)
{
    switch (disposition) {
    case ReturnDisposition::refund:
        return QStringLiteral("ReturnDisposition.refund");
    case ReturnDisposition::creditNote:
        return QStringLiteral("ReturnDisposition.creditNote");
    case ReturnDisposition::debtorReturn:
        return QStringLiteral("ReturnDisposition.debtorReturn");
    }
    // Reached only for a value outside the listed enumerators. With no default label, a compiler's
    // switch warning can point out an enumerator that was added without a text.
    return QString();
}

QString toText(ReturnSource source)
{
    switch (source) {
    case ReturnSource::online:
        return QStringLiteral("ReturnSource.online");
    }
    return QString();
}

QString toText(ReturnFailureStage stage)
{
    switch (stage) {
    case ReturnFailureStage::lookup:
        return QStringLiteral("ReturnFailureStage.lookup");
    case ReturnFailureStage::authorisation:
        return QStringLiteral("ReturnFailureStage.authorisation");
    case ReturnFailureStage::reserveNumber:
        return QStringLiteral("ReturnFailureStage.reserveNumber");
    case ReturnFailureStage::onlinePost:
        return QStringLiteral("ReturnFailureStage.onlinePost");
    case ReturnFailureStage::postedSnapshot:
        return QStringLiteral("ReturnFailureStage.postedSnapshot");
    case ReturnFailureStage::localSave:
        return QStringLiteral("ReturnFailureStage.localSave");
    case ReturnFailureStage::refresh:
        return QStringLiteral("ReturnFailureStage.refresh");
    }
    return QString();
}

bool ReturnCustomerDetails::isComplete() const
{
    // Fields holding only spaces count as missing. The phone is required here although fullName()
    // does not use it.
    return !firstName.trimmed().isEmpty() && !surname.trimmed().isEmpty() && !phone.trimmed().isEmpty();
}

QString ReturnCustomerDetails::fullName() const
{
    // The outer trim removes the joining space when one part is blank: a blank first name with
    // "Smith" gives "Smith", and two blanks give an empty string.
    return (firstName.trimmed() + QLatin1Char(' ') + surname.trimmed()).trimmed();
}

ReturnCommand ReturnCommand::copyWith(std::optional<QString> newReturnInvoiceNo,
                                      std::optional<std::set<qint64>> newSelectedLineIds) const
{
    ReturnCommand copy = *this;
    // An omitted argument keeps the current value, so passing none cannot clear the number. An
    // empty set of line ids, by contrast, is a value and does replace the selection.
    if (newReturnInvoiceNo) copy.returnInvoiceNo = std::move(newReturnInvoiceNo);
    if (newSelectedLineIds) copy.selectedLineIds = std::move(*newSelectedLineIds);
    return copy;
}

Decimal ReturnInvoiceLine::vatPercentage() const
{
    // A zero total would be a division by zero, so such a line reports zero.
    if (lineTotalBt.isZero()) return Decimal();
    // The result is a fraction and not a number of percent: VAT of 15 on a total of 100 gives
    // 0.15. Both signs are dropped, so -15 on -100 gives the same.
    return vatAmount.abs().divideExactOrCut(lineTotalBt.abs(), 6);
}

ReturnInvoice ReturnInvoice::copyWith() const
{
    ReturnInvoice copy = *this;
    copy.source = ReturnSource::online;
    return copy;
}

ReturnResult ReturnResult::copyWith(std::optional<nlohmann::ordered_json> snapshot,
                                    std::optional<QString> newCreditNoteNo,
                                    std::optional<ValidatedCreditNote> newIssuedCreditNote) const
{
    ReturnResult copy = *this;
    // Unlike the two arguments below, the snapshot is assigned unconditionally: passing none
    // removes the one already held, after which postedCustomerId() answers 0.
    copy.postedSnapshot = std::move(snapshot);
    if (newCreditNoteNo) copy.creditNoteNo = std::move(newCreditNoteNo);
    if (newIssuedCreditNote) copy.issuedCreditNote = std::move(newIssuedCreditNote);
    copy.source = ReturnSource::online;
    return copy;
}

// Tells two cases apart: 0 when the snapshot names no customer (no snapshot, header or
// customer_id, or a null or blank one), and none when customer_id is present but is not a whole
// number that fits 64 bits. A caller must not treat the two alike.
std::optional<qint64> ReturnResult::postedCustomerId() const
{
    if (!postedSnapshot || !postedSnapshot->is_object()) return 0;
    const auto header = postedSnapshot->find("header");
    if (header == postedSnapshot->end() || !header->is_object()) return 0;
    const auto customer = header->find("customer_id");
    if (customer == header->end() || customer->is_null()) return 0;
    // Strings and numbers are both accepted. A string is read directly because dump() would keep
    // its quotes and the conversion would fail; the number 42 and the string " 42 " both become
    // "42".
    const QString text = customer->is_string() ? QString::fromStdString(customer->get<std::string>()).trimmed()
                                               : QString::fromStdString(customer->dump());
    if (text.isEmpty()) return 0;
    bool whole = false;
    const qint64 id = text.toLongLong(&whole);
    // "42" gives 42, while "42.5", "true" or a number too large for qint64 gives none.
    return whole ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace valtora
