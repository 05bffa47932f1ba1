#pragma once

#include "money/domain/card_payment_terminal.h"

#include <QtGlobal>

#include <chrono>

namespace valtora {

// The card payment terminal reached over TCP with STX/ETX-framed XML messages. Each operation
// opens its own connection, makes one exchange (two when the reply is late and the terminal is
// asked for the payment's status), and closes the connection whatever the outcome.
//
// A purchase or refund whose reply does not come in time is never sent again: the terminal may
// have charged the card already. The same transaction id is asked for by QUERY_STATUS on the same
// connection instead, and that answer is the result.
class KavoCardPaymentTerminal final : public CardPaymentTerminal {
public:
    static constexpr quint16 defaultPort = 45001;
    static constexpr std::chrono::milliseconds defaultConnectTimeout{5000};
    static constexpr std::chrono::milliseconds defaultResponseTimeout{30000};

    // The terminal as the branch network has it: port 45001, 5 s to connect, 30 s for a reply.
    KavoCardPaymentTerminal() = default;

    // For tests only: a simulator on another port, and waits short enough to run.
    KavoCardPaymentTerminal(quint16 port, std::chrono::milliseconds connectTimeout,
                            std::chrono::milliseconds responseTimeout);

    quint16 port() const { return port_; }
    std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
    std::chrono::milliseconds responseTimeout() const { return responseTimeout_; }

    QCoro::Task<CardPaymentEvidence> purchase(Decimal amount, QString host, QString transactionId) const override;
    QCoro::Task<CardPaymentEvidence> refund(Decimal amount, QString host, QString transactionId) const override;
    // One QUERY_STATUS exchange on a connection of its own.
    QCoro::Task<CardPaymentEvidence> queryStatus(QString host, QString transactionId) const override;
    QCoro::Task<bool> closeBatch(QString host) const override;
    // To connect, then a reply time-out for the request and one for the status query after it.
    std::chrono::milliseconds paymentTimeLimit() const override;
    // To connect, then one reply time-out.
    std::chrono::milliseconds statusQueryTimeLimit() const override;

private:
    quint16 port_ = defaultPort;
    std::chrono::milliseconds connectTimeout_ = defaultConnectTimeout;
    std::chrono::milliseconds responseTimeout_ = defaultResponseTimeout;
};

} // namespace valtora
