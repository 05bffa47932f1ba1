#include "money/data/card_terminal/kavo_card_payment_terminal.h"

#include "money/data/card_terminal/kavo_connection.h"
#include "money/data/card_terminal/kavo_xml_codec.h"
#include "money/domain/card_terminal_exception.h"

#include <optional>
#include <utility>

namespace valtora {

namespace {

// What an operation needs of the terminal object, copied so that no coroutine reads the terminal
// after its first suspension.
struct Endpoint {
    quint16 port;
    std::chrono::milliseconds connectTimeout;
    std::chrono::milliseconds responseTimeout;
};

enum class PaymentKind { purchase, refund };

// The device's address as the ERP holds it: a host alone uses the terminal's port; "host:port"
// names its own, as a stand-in on a port the system assigned does. An IPv6 address (more than one
// colon) is a host alone.
std::pair<QString, quint16> hostAndPort(const QString& address, quint16 defaultPort)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0 || address.indexOf(QLatin1Char(':'), colon + 1) >= 0) return {address, defaultPort};
    const QString host = address.left(colon).trimmed();
    bool number = false;
    const uint port = address.mid(colon + 1).trimmed().toUInt(&number);
    if (host.isEmpty() || !number || port == 0 || port > 65535) throw CardTerminalException();
    return {host, quint16(port)};
}

// One operation on its own connection. With an id (purchase, refund) a late reply is followed by
// a status query for that id; without one (settlement) it is a failure.
QCoro::Task<CardPaymentEvidence> transact(Endpoint endpoint, QString host, QString request,
                                          std::optional<QString> transactionId)
{
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty()) throw CardTerminalException();
    const std::pair<QString, quint16> target = hostAndPort(trimmed, endpoint.port);

    // Released (closed) on every way out of this frame, after success and after failure alike.
    const KavoConnection::Handle connection =
        co_await KavoConnection::open(target.first, target.second, endpoint.connectTimeout);
    const QString idSent = transactionId.value_or(QString());
    std::optional<QString> reply;
    try {
        reply = co_await connection->exchange(request.toUtf8(), endpoint.responseTimeout);
    } catch (const KavoReplyTimeoutException&) {
        if (!transactionId) throw;
    }
    if (!reply) {
        const QString status = KavoXmlCodec::queryStatusRequest(*transactionId);
        reply = co_await connection->exchange(status.toUtf8(), endpoint.responseTimeout);
    }
    co_return KavoXmlCodec::parseResponse(*reply, idSent);
}

QCoro::Task<CardPaymentEvidence> pay(Endpoint endpoint, PaymentKind kind, Decimal amount, QString host,
                                     QString transactionId)
{
    const QString id = KavoXmlCodec::terminalTransactionId(transactionId);
    const QString request = kind == PaymentKind::purchase ? KavoXmlCodec::purchaseRequest(amount, id)
                                                          : KavoXmlCodec::refundRequest(amount, id);
    co_return co_await transact(endpoint, std::move(host), request, id);
}

QCoro::Task<CardPaymentEvidence> askStatus(Endpoint endpoint, QString host, QString transactionId)
{
    const QString id = KavoXmlCodec::terminalTransactionId(transactionId);
    // Without an id to fall back on, a late answer to the question itself is a failure: the
    // operation's fate stays unknown to the caller.
    CardPaymentEvidence evidence =
        co_await transact(endpoint, std::move(host), KavoXmlCodec::queryStatusRequest(id), std::nullopt);
    if (evidence.transactionId.isEmpty()) evidence.transactionId = id;
    co_return evidence;
}

QCoro::Task<bool> settle(Endpoint endpoint, QString host)
{
    const CardPaymentEvidence evidence =
        co_await transact(endpoint, std::move(host), KavoXmlCodec::settlementRequest(), std::nullopt);
    co_return evidence.result.toUpper() == QLatin1String("SUCCESS") &&
        (evidence.isoResponseCode.isEmpty() || evidence.isoResponseCode == QLatin1String("00"));
}

} // namespace

KavoCardPaymentTerminal::KavoCardPaymentTerminal(quint16 port, std::chrono::milliseconds connectTimeout,
                                                 std::chrono::milliseconds responseTimeout)
    : port_(port), connectTimeout_(connectTimeout), responseTimeout_(responseTimeout)
{
}

QCoro::Task<CardPaymentEvidence> KavoCardPaymentTerminal::purchase(Decimal amount, QString host,
                                                                   QString transactionId) const
{
    return pay(Endpoint{port_, connectTimeout_, responseTimeout_}, PaymentKind::purchase, std::move(amount),
               std::move(host), std::move(transactionId));
}

QCoro::Task<CardPaymentEvidence> KavoCardPaymentTerminal::refund(Decimal amount, QString host,
                                                                 QString transactionId) const
{
    return pay(Endpoint{port_, connectTimeout_, responseTimeout_}, PaymentKind::refund, std::move(amount),
               std::move(host), std::move(transactionId));
}

QCoro::Task<CardPaymentEvidence> KavoCardPaymentTerminal::queryStatus(QString host, QString transactionId) const
{
    return askStatus(Endpoint{port_, connectTimeout_, responseTimeout_}, std::move(host), std::move(transactionId));
}

QCoro::Task<bool> KavoCardPaymentTerminal::closeBatch(QString host) const
{
    return settle(Endpoint{port_, connectTimeout_, responseTimeout_}, std::move(host));
}

std::chrono::milliseconds KavoCardPaymentTerminal::paymentTimeLimit() const
{
    return connectTimeout_ + 2 * responseTimeout_;
}

std::chrono::milliseconds KavoCardPaymentTerminal::statusQueryTimeLimit() const
{
    return connectTimeout_ + responseTimeout_;
}

} // namespace valtora
