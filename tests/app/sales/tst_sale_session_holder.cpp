// The sale controller the dashboard keeps for the signed-in session: its holder goes when the
// session ends (sign-out), which may happen while the controller is still starting or while its
// draft saves are still queued. The controller lives on until those have finished, so no waiting
// step resumes on a deleted controller, and it is deleted after that.

#include "app/sale_session_holder.h"

#include "features/sales/session/session_fixture.h"
#include "support/await.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// The ERP's status, answered only once the test opens the gate.
class GatedSyncStatus final : public ExternalSyncStatusPort {
public:
    Gate gate;
    int asked = 0;
    QCoro::Task<ExternalSyncState> currentState() override
    {
        ++asked;
        if (gate.closed) co_await qCoro(&gate, &Gate::opened);
        co_return ExternalSyncState::online;
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestSaleSessionHolder : public QObject {
    Q_OBJECT

private slots:
    void theSessionEndsWhileTheSaleScreenStarts()
    {
        SessionFixture f;
        GatedSyncStatus status;
        status.gate.closed = true;
        LocalSalesControllerParts parts = f.parts();
        auto holder = std::make_unique<SaleSessionHolder>(LocalSalesControllerParts{
            parts.repository, status, parts.cardTerminal, parts.receiptPrinter, parts.creditNotes,
            parts.creditNotePrinter, parts.confirmNextReceipt, parts.registration, parts.employee, parts.shift,
            parts.newUuid, parts.draftStore, parts.clock, parts.journal});
        QPointer<LocalSalesController> controller(&holder->controller());
        QTRY_COMPARE(status.asked, 1);
        QVERIFY(controller->state().isLoading);

        holder.reset();
        QVERIFY2(controller, "the controller went while its start was waiting");

        status.gate.closed = false;
        status.gate.open();
        QTRY_VERIFY(!controller);
    }

    void theSessionEndsWhileADraftSaveWaits()
    {
        SessionFixture f;
        auto holder = std::make_unique<SaleSessionHolder>(f.parts());
        QPointer<LocalSalesController> controller(&holder->controller());
        QTRY_VERIFY(!controller->state().isLoading);
        f.drafts->saveGate.closed = true;
        controller->addResolvedScan({.scan = scanOf(product(1, "100")), .quantity = Decimal::fromInt(1)});
        QTRY_COMPARE(f.drafts->saves, 1);

        holder.reset();
        settle();
        QVERIFY2(controller, "the controller went while its draft save was waiting");

        f.drafts->saveGate.closed = false;
        f.drafts->saveGate.open();
        QTRY_VERIFY(!controller);
        const std::optional<LocalSalesDraft> stored = await(f.drafts->store.load(f.shiftNo, 20));
        QVERIFY(stored);
        QCOMPARE(stored->lines.size(), 1);
    }
};

QTEST_MAIN(TestSaleSessionHolder)
#include "tst_sale_session_holder.moc"
