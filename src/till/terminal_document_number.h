#pragma once

// The numbers a terminal gives its own documents: a prefix, the branch code, the terminal number,
// a separator and a counter of the terminal's `branch_terminal` row, padded with zeros to six
// digits ("INVMAIN2Z000041", "PAYMAIN2Z-000041"). A counter above 999999 keeps all its digits.

#include <QString>
#include <QtGlobal>

namespace valtora {

struct TerminalDocumentKind {
    const char* prefix;
    const char* separator;
};

namespace TerminalDocumentKinds {
inline constexpr TerminalDocumentKind invoice{"INV", "Z"}; // sale invoices, lay-bys and debtor sales
inline constexpr TerminalDocumentKind quotation{"QTE", "Z-"};
inline constexpr TerminalDocumentKind payment{"PAY", "Z-"}; // tender rows
inline constexpr TerminalDocumentKind shift{"SFT", "Z-"};
inline constexpr TerminalDocumentKind payout{"POT", "Z-"};
inline constexpr TerminalDocumentKind returnInvoice{"INV", "Z-"};
} // namespace TerminalDocumentKinds

// A stored counter as it numbers a document: zero or less (a counter that was never set, or
// unreadable) counts as 1.
qint64 positiveSequence(qint64 storedCounter);

// The document number; `branchCode` is trimmed, `counter` is used as given (see positiveSequence).
QString terminalDocumentNumber(const TerminalDocumentKind& kind, const QString& branchCode, qint64 terminalNo,
                               qint64 counter);

} // namespace valtora
