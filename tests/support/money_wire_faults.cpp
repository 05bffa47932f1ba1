/*
 * Turns a drawn fault into a scripted answer of the simulated ERP, and supplies the seeds, UUIDs
 * and client time-out that let a run be repeated. A test hands a fault to scriptWireFault, which
 * pushes at most one entry onto the caller's script. Faults beside the wire push nothing, so the
 * test has to stage those itself.
 */
#include "support/money_wire_faults.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

namespace valtora::test {

using namespace erpsim;

const char* nameOf(MoneyFault fault)
{
    switch (fault) {
    case MoneyFault::none:
        return "none";
    case MoneyFault::lostAfterCommit:
        return "lost answer after commit";
    case MoneyFault::serverErrorBefore:
        return "5xx before commit";
    case MoneyFault::serverErrorAfter:
        return "5xx after commit";
    case MoneyFault::timeOutAfterCommit:
        return "time-out, work done";
    case MoneyFault::timeOutBefore:
        return "time-out, nothing done";
    case MoneyFault::refusal:
        return "refusal";
    case MoneyFault::recordFails:
        return "record fails";
    case MoneyFault::refreshFails:
        return "refresh fails";
    case MoneyFault::connectionClosed:
        return "connection closed, nothing done";
    }
    // Reached only by a value that is no enumerator: every named fault returns from the switch.
    return "?";
}

HttpTimeouts moneyFaultTimeouts()
{
    HttpTimeouts timeouts;
    // Must stay below slowMoneyAnswer: at 1000 ms against 1300 ms the client gives up 300 ms
    // before the slow answer comes. The other time-outs keep their defaults.
    timeouts.receive = std::chrono::milliseconds(1000);
    return timeouts;
}

void scriptWireFault(ErpSimFaultScript& faults, const QString& path, MoneyFault fault, int refusalStatus,
                     const std::function<int(int below)>& draw)
{
    scriptWireFault(faults, Method::Post, path, fault, refusalStatus, draw, slowMoneyAnswer);
}

void scriptWireFault(ErpSimFaultScript& faults, Method method, const QString& path, MoneyFault fault, int refusalStatus,
                     const std::function<int(int below)>& draw, std::chrono::milliseconds slow)
{
    switch (fault) {
    case MoneyFault::none:
    case MoneyFault::recordFails:
    case MoneyFault::refreshFails:
        break;
    case MoneyFault::lostAfterCommit:
        faults.push(method, path, ErpSimFault::commitThenDrop());
        break;
    case MoneyFault::serverErrorBefore:
        // With draw(4) giving 3, the status is 503. Only the two server-error cases call draw, so
        // the other faults leave its sequence where it was.
        faults.push(method, path, ErpSimFault::respond(500 + draw(4)));
        break;
    case MoneyFault::serverErrorAfter:
        faults.push(method, path, ErpSimFault::commitThenRespond(500 + draw(4)));
        break;
    case MoneyFault::timeOutAfterCommit:
        faults.push(method, path, ErpSimFault::delayBy(slow));
        break;
    case MoneyFault::timeOutBefore:
        // The client sees the same time-out as with delayBy as long as `slow` outlasts its wait;
        // the difference is that the work is not done.
        faults.push(method, path, ErpSimFault::delayThenRespond(slow, 504));
        break;
    case MoneyFault::refusal:
        faults.push(method, path, ErpSimFault::respond(refusalStatus));
        break;
    case MoneyFault::connectionClosed:
        faults.push(method, path, ErpSimFault::closeWithoutAnswer());
        break;
    }
}

std::vector<quint32> seedsFromEnvironment(const char* prefix, int countByDefault, const char* countSuffix)
{
    const QString name = QString::fromLatin1(prefix);
    std::vector<quint32> seeds;
    const QByteArray single = qgetenv(qPrintable(name + QStringLiteral("_SEED")));
    if (!single.isEmpty()) {
        seeds.push_back(single.toUInt());
        return seeds;
    }
    const QByteArray countText = qgetenv(qPrintable(name + QLatin1String(countSuffix)));
    const int count = countText.isEmpty() ? countByDefault : countText.toInt();
    int shard = 0;
    int shards = 1;
    const QList<QByteArray> shardText = qgetenv(qPrintable(name + QStringLiteral("_SHARD"))).split('/');
    // Anything but two parts with a positive second one leaves shard 0 of 1, which keeps every
    // seed and keeps the modulo below from dividing by zero.
    if (shardText.size() == 2 && shardText.at(1).toInt() > 0) {
        shard = shardText.at(0).toInt();
        shards = shardText.at(1).toInt();
    }
    for (int i = 1; i <= count; ++i) {
        // Reducing the shard as well lets k run from 1 to n: with 10 seeds, 1/4 takes 1, 5 and 9,
        // while 4/4 becomes remainder 0 and takes 4 and 8.
        if (i % shards == shard % shards) seeds.push_back(static_cast<quint32>(i));
    }
    return seeds;
}

QString uuidFrom(std::mt19937_64& random)
{
    QByteArray bytes(16, Qt::Uninitialized);
    // Takes one draw per byte, 16 in all; another number of draws would shift everything a test
    // draws afterwards from the same generator.
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    // The high four bits become the version, 4, and the low four stay random: 0xab becomes 0x4b.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    // The top two bits become the variant, binary 10: 0xff becomes 0xbf and 0x00 becomes 0x80.
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

} // namespace valtora::test
