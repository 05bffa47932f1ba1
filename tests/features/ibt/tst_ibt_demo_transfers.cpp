// The demo's transfer side as a person at the Rosebank till meets it, through the real ERP transfer
// client: supervisor codes, a tag and a product the airport does not carry, the history and the
// transfer awaiting confirmation.

#include "ibt_wire.h"

#include "features/ibt/domain/local_ibt_exceptions.h"
#include "support/await.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/ibt/demo_transfers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

TerminalRegistration rosebankTill()
{
    // Branch 1 has to agree with setDeviceBranch(1) and with the sourceBranchId of the send at the
    // end of the test, so that every step speaks for the same branch.
    return TerminalRegistration{.id = 1, .branchId = 1, .branchName = QStringLiteral("Rosebank"), .terminalNo = 1};
}

} // namespace

class TestIbtDemoTransfers : public QObject {
    Q_OBJECT

private slots:
    void theDemoServesTransfersAtRosebank()
    {
        IbtWire wire;
        // The catalogue is seeded first because the transfers are built from its result. What both
        // calls return serves as the expected values later, so the history and pending checks need
        // no literal numbers.
        const auto catalogue = erpsim::seedDemoCatalogue(wire.erp.sync());
        const auto transfers = erpsim::seedDemoTransfers(wire.ibt(), wire.erp.sync(), catalogue);
        wire.ibt().setDeviceBranch(1);
        HttpOnlineIbtRepository& erp = *wire.repository;

        // The send and confirm functions are authorised by different codes here. A code that is
        // accepted comes back unchanged, and one that is not ends in an exception rather than an
        // empty result.
        QCOMPARE(await(erp.authorise(QStringLiteral("4826"), HttpOnlineIbtRepository::sendFunction)),
                 QStringLiteral("4826"));
        QCOMPARE(await(erp.authorise(QStringLiteral("7391"), HttpOnlineIbtRepository::confirmFunction)),
                 QStringLiteral("7391"));
        QVERIFY_THROWS_EXCEPTION(IbtInvalidAuthoriserException,
                                 await(erp.authorise(QStringLiteral("5150"), HttpOnlineIbtRepository::sendFunction)));

        // The 2 is the branch that receives the goods, the same id the send below uses as
        // destinationBranchId. A tag scan resolves to the product behind the tag, which is why the
        // EAN is compared.
        const IbtScanResult tag = await(erp.resolveScan(QStringLiteral("E28011700000000000000001"), 2, rosebankTill()));
        QCOMPARE(tag.product.ean, QStringLiteral("6009012424860"));
        QVERIFY_THROWS_EXCEPTION(IbtRfidTagNotAvailableException,
                                 await(erp.resolveScan(QStringLiteral("E28011700000000000000003"), 2, rosebankTill())));
        // This EAN is refused for branch 2 while the next one is accepted with the same arguments,
        // so the refusal depends on the product and not on the destination or the till.
        QVERIFY_THROWS_EXCEPTION(IbtProductNotAllowedException,
                                 await(erp.resolveScan(QStringLiteral("6009015830033"), 2, rosebankTill())));
        QCOMPARE(await(erp.resolveScan(QStringLiteral("6009014800563"), 2, rosebankTill())).product.ean,
                 QStringLiteral("6009014800563"));

        QStringList sent;
        for (const IbtRecord& record : await(erp.loadHistory(rosebankTill())))
            sent.append(record.ibtNo);
        // Comparing whole lists checks the order of the history as well as its contents.
        QCOMPARE(sent, transfers.sentFromRosebank);

        const QList<IbtRecord> pending = await(erp.loadPendingReceipts(rosebankTill()));
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.front().ibtNo, transfers.pendingAtRosebank.front());
        // The line count is checked before at(0) and at(1) are used. QCOMPARE leaves the test
        // function on a mismatch, so a shorter list never reaches the sum.
        QCOMPARE(pending.front().lines.size(), 2);
        QCOMPARE(pending.front().totalAt, pending.front().lines.at(0).totalAt + pending.front().lines.at(1).totalAt);

        // The airport takes stock into one of its two stores; a send there names one and is numbered
        // after the demo's own transfers.
        const QList<IbtBranch> owners = await(erp.loadOwnerBranches(2));
        QCOMPARE(owners.size(), 2);
        // This send goes straight to the simulator and bypasses the client, so none of the
        // client's own checks take part and the body has to be complete, including the owner store
        // and the tag id.
        const auto answer = wire.ibt().send(QJsonObject{
            {QStringLiteral("sourceBranchId"), 1},
            {QStringLiteral("destinationBranchId"), 2},
            {QStringLiteral("subBranchId"), owners.front().id},
            {QStringLiteral("authoriserCode"), QStringLiteral("4826")},
            {QStringLiteral("shiftNo"), QStringLiteral("SFTJHB011-000013")},
            {QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("ean"), QStringLiteral("6009012424860")},
                                                             {QStringLiteral("qty"), 1},
                                                             {QStringLiteral("rfidTagId"), 1}}}}});
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.value(QStringLiteral("ibtNo")).toString(), QStringLiteral("IBT-JHB01-000104"));
        // The lookup uses the header id from the answer. The result is optional, so it is verified
        // before the arrow operator reads the header.
        const auto stored = wire.ibt().transfer(answer.body.value(QStringLiteral("ibtHeaderId")).toInteger());
        QVERIFY(stored);
        QCOMPARE(stored->header.value(QStringLiteral("branchToName")).toString(), QStringLiteral("O.R. Tambo Duty Free"));
        // The tag sent is in transit: scanned again, it is refused.
        QVERIFY_THROWS_EXCEPTION(IbtRfidTagNotAvailableException,
                                 await(erp.resolveScan(QStringLiteral("E28011700000000000000001"), 2, rosebankTill())));
    }
};

QTEST_GUILESS_MAIN(TestIbtDemoTransfers)
#include "tst_ibt_demo_transfers.moc"
