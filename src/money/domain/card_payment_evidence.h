#pragma once

#include <QString>

namespace valtora {

// What the card payment terminal answered to a purchase, a refund or a batch settlement, element by
// element. Every field is the element's text as the terminal sent it (empty when it was missing);
// the terminal's own codes mean nothing to the point of sale except the ISO response code "00".
struct CardPaymentEvidence {
    QString transactionId;     // TransactionID, else the id that was sent
    QString result;            // RESULT
    QString isoResponseCode;   // ISO_RESPONSE_CODE
    QString responseCode;      // RESPONSE_CODE
    QString displayText;       // DISPLAY_TEXT
    QString authorizationCode; // AUTH_CODE
    QString maskedPan;         // PAN
    QString rrn;               // RRN
    QString uti;               // UTI
    QString entryMode;         // ENTRY_MODE
    QString terminalId;        // TERMINAL_ID
    QString terminalNo;        // TERMINAL_NO
    QString receiptNo;         // RECEIPT_NO
    QString rawResponse;       // the whole reply frame, framing bytes included

    // The bank approved the transaction. Callers refuse a card tender that is not approved; the
    // terminal client itself returns declined evidence like any other well-formed answer.
    bool approved() const { return isoResponseCode == QLatin1String("00"); }

    bool operator==(const CardPaymentEvidence&) const = default;
};

} // namespace valtora
