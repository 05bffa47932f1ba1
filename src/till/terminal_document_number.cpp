/*
 * Formats document numbers purely from the values passed in; the stored counter is neither read
 * nor advanced here.
 */
#include "till/terminal_document_number.h"

namespace valtora {

qint64 positiveSequence(qint64 storedCounter)
{
    return storedCounter <= 0 ? 1 : storedCounter;
}

QString terminalDocumentNumber(const TerminalDocumentKind& kind, const QString& branchCode, qint64 terminalNo,
                               qint64 counter)
{
    // The counter is not corrected here: 0 gives "000000", but through positiveSequence first,
    // "000001".
    return QLatin1String(kind.prefix) + branchCode.trimmed() + QString::number(terminalNo) +
           QLatin1String(kind.separator) + QString::number(counter).rightJustified(6, u'0');
}

} // namespace valtora
