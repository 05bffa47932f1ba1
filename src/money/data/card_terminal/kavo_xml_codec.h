#pragma once

#include "core/support/decimal.h"
#include "money/domain/card_payment_evidence.h"
#include "money/domain/card_terminal_transaction_id.h"

#include <QString>

namespace valtora {

// The card terminal's messages: one XML message framed by STX and ETX, no declaration and nothing
// between the elements. Requests are built to the byte; replies are read leniently (element
// names in any letter case, attributes on tags, elements anywhere inside the message, any of them
// missing), because terminals of different firmware levels format them differently.
//
// Stateless and socket-free, so it can be tested and fuzzed on its own.
class KavoXmlCodec {
public:
    static constexpr qsizetype maxTransactionIdLength = maxCardTerminalTransactionIdLength;

    // The transaction id as the terminal accepts it (cardTerminalTransactionId).
    static QString terminalTransactionId(const QString& id);

    // Request frames. Throw CardTerminalException when the amount, rounded to cents, is not above 0
    // or the trimmed id is empty or longer than 30 characters.
    static QString purchaseRequest(const Decimal& amount, const QString& transactionId);
    static QString refundRequest(const Decimal& amount, const QString& transactionId);
    static QString queryStatusRequest(const QString& transactionId);
    static QString settlementRequest();

    // Reads a reply frame. `idSent` fills the transaction id when the reply carries none (empty for
    // a settlement). Throws CardTerminalException when the text holds no STX before an ETX or the
    // framed text is not a Message.
    static CardPaymentEvidence parseResponse(const QString& reply, const QString& idSent);

    // The five XML characters, "&" first so that nothing is escaped twice.
    static QString escapeXml(const QString& text);
    // The reverse, "&amp;" last so that "&amp;lt;" reads as the text "&lt;".
    static QString unescapeXml(const QString& text);

    // The first element with this name (letter case ignored), trimmed and unescaped; empty when none.
    static QString elementText(const QString& payload, const QString& tag);
};

} // namespace valtora
