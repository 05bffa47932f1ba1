/*
 * Checks how a list of connection kinds becomes one online flag: some kind other than none must be
 * in it. A scripted source hands PlatformConnectivityStatus a fixed list, and await turns the
 * coroutine's task into a plain result. The last test asks the real platform source instead and so
 * relies on nothing but a non-empty answer.
 */
#include "core/connectivity/platform_connectivity_status.h"

#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTest>

using namespace valtora;
using valtora::test::await;

namespace {

class ScriptedConnections final : public NetworkConnectionSource {
public:
    explicit ScriptedConnections(std::vector<NetworkConnectionKind> kinds) : kinds_(std::move(kinds)) {}
    QCoro::Task<std::vector<NetworkConnectionKind>> currentConnections() override
    {
        co_return std::vector<NetworkConnectionKind>(kinds_); // a copy: QCoro moves from a returned lvalue
    }

private:
    std::vector<NetworkConnectionKind> kinds_;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<valtora::NetworkConnectionKind>)

class TestConnectivityStatus : public QObject {
    Q_OBJECT

private slots:
    void onlineWhenAnyConnectionIsReported_data()
    {
        using K = NetworkConnectionKind;
        QTest::addColumn<std::vector<NetworkConnectionKind>>("kinds");
        QTest::addColumn<bool>("online");
        QTest::newRow("no connection") << std::vector{K::none} << false;
        // The element type is spelt out because an empty list gives the compiler nothing to deduce
        // it from.
        QTest::newRow("nothing reported") << std::vector<K>{} << false;
        QTest::newRow("only a virtual network") << std::vector{K::vpn} << true;
        QTest::newRow("only another kind") << std::vector{K::other} << true;
        QTest::newRow("ethernet") << std::vector{K::ethernet} << true;
        // A none entry does not cancel a real connection beside it.
        QTest::newRow("none beside wifi") << std::vector{K::none, K::wifi} << true;
    }

    void onlineWhenAnyConnectionIsReported()
    {
        QFETCH(std::vector<NetworkConnectionKind>, kinds);
        QFETCH(bool, online);
        // The status object shares ownership of the source through the pointer.
        PlatformConnectivityStatus status(std::make_shared<ScriptedConnections>(kinds));
        QCOMPARE(await(status.isOnline()), online);
    }

    void thePlatformSourceAnswersWithoutADesktopSession()
    {
        // Whatever this machine's network is, the platform source answers at least one kind.
        QtNetworkConnectionSource source;
        QVERIFY(!await(source.currentConnections()).empty());
    }
};

QTEST_GUILESS_MAIN(TestConnectivityStatus)
#include "tst_connectivity_status.moc"
