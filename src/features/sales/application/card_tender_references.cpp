/*
 * Builds the id a card purchase is sent under, the refund id derived from it and the reference
 * text, each from its arguments alone.
 */
#include "features/sales/application/card_tender_references.h"

#include <QStringList>

namespace valtora::card_tender {

QString paymentTransactionId(const QString& transactionUuid, int capturedTenders)
{
    QString cleaned;
    for (const QChar c : transactionUuid) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) cleaned.append(c);
    }
    const QString suffix = QStringLiteral("P") + QString::number(capturedTenders + 1);
    // A UUID keeps 32 characters once its separators go, so "P1" leaves room for 28 of them and
    // "P10" for 27.
    const qsizetype room = 30 - suffix.size();
    if (cleaned.size() > room) cleaned.truncate(room);
    return cleaned + suffix;
}

QString nextPaymentTransactionId(const QString& transactionUuid, int heldTenders, const QSet<QString>& approvedIds)
{
    int captured = heldTenders;
    QString id = paymentTransactionId(transactionUuid, captured);
    // With two tenders held P3 comes first; if P3 was approved before, P4 is tried.
    while (approvedIds.contains(id))
        id = paymentTransactionId(transactionUuid, ++captured);
    return id;
}

QString refundTransactionId(QString purchaseId)
{
    // The suffix stands at the end, so the last P is its own and an earlier one stays.
    const qsizetype at = purchaseId.lastIndexOf(u'P');
    if (at >= 0) purchaseId.replace(at, 1, u'R');
    return purchaseId;
}

QString terminalReference(const CardPaymentEvidence& evidence)
{
    QStringList parts;
    if (!evidence.rrn.isEmpty()) parts.append(QStringLiteral("RRN:") + evidence.rrn);
    if (!evidence.authorizationCode.isEmpty()) parts.append(QStringLiteral("AUTH:") + evidence.authorizationCode);
    if (!evidence.uti.isEmpty()) parts.append(QStringLiteral("UTI:") + evidence.uti);
    if (!evidence.transactionId.isEmpty()) parts.append(QStringLiteral("TXN:") + evidence.transactionId);
    return parts.join(u' ');
}

} // namespace valtora::card_tender
