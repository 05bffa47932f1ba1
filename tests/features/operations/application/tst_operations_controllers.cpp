// The invoice lookup and RFID tag control state holders over a scripted store whose answers can be
// held: searches that do not wait for one another, an opened invoice and its failures, one tag
// action at a time, and answers that arrive after the holder is gone.

#include "features/operations/application/invoice_lookup_controller.h"
#include "features/operations/application/rfid_rehab_controller.h"
#include "features/operations/reports/report_fakes.h"
#include "features/operations/view/scripted_operations_store.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

namespace {

constexpr qint64 branchId = 10;

// The scripted store, each answer waiting while the gate is held.
class HeldOperationsStore final : public LocalOperationsRepository {
public:
    // Public, so that a test can set the matches and failures and read the counters. A call
    // reaches it once the gate lets it through, so while the gate is held the counters stay where
    // they were.
    ScriptedOperationsStore inner;
    ReportGate gate;

    // The code is taken by value because the coroutine can be suspended at the gate long after its
    // caller has returned; a reference to the caller's string could be dead by then. The other two
    // overrides follow the same pattern.
    QCoro::Task<InvoiceLookupResult> lookupInvoices(qint64 branch, int page, int size, QString code) override
    {
        co_await gate.pass();
        co_return co_await inner.lookupInvoices(branch, page, size, std::move(code));
    }
    QCoro::Task<InvoiceDetails> loadInvoiceDetails(qint64 branch, QString invoiceNo) override
    {
        co_await gate.pass();
        co_return co_await inner.loadInvoiceDetails(branch, std::move(invoiceNo));
    }
    QCoro::Task<RfidMutationResult> mutateRfidTag(RfidTagAction action, QString authCode, QString reason,
                                                  LocalEmployee employee, QString tagId,
                                                  TerminalRegistration terminal) override
    {
        co_await gate.pass();
        co_return co_await inner.mutateRfidTag(action, std::move(authCode), std::move(reason), std::move(employee),
                                               std::move(tagId), std::move(terminal));
    }
};

// The employee id 7 is what a test later looks for in the store, to see that a tag action is
// carried out in the name of whoever is signed in.
SignedInSession session()
{
    SignedInSession signedIn;
    signedIn.terminal = TerminalRegistration{.id = 20, .branchId = branchId, .branchName = QStringLiteral("Rosebank")};
    signedIn.employee = LocalEmployee{7, QStringLiteral("casey"), QStringLiteral("Casey")};
    return signedIn;
}

using Throw = std::function<void()>;

} // namespace

// Lets the data table below hold these types as columns; the macros must stand outside any
// namespace.
Q_DECLARE_METATYPE(Throw)
Q_DECLARE_METATYPE(InvoiceLookupFailure)

class TestOperationsControllers : public QObject {
    Q_OBJECT

private slots:
    // The field stays usable while a search runs: a second search is sent at once, and each answer
    // lands as it arrives.
    void searchesDoNotWaitForOneAnother()
    {
        // Both searches are stopped at the gate, so the controller is busy with nothing to show.
        // After the release, both must reach the store, and page 1, asked for last, is the one
        // left on screen.
        HeldOperationsStore store;
        store.inner.matches = 120;
        store.gate.held = true;
        InvoiceLookupController lookup(store, branchId);
        lookup.search(QStringLiteral("6009001"), 0);
        lookup.search(QStringLiteral("6009001"), 1);
        QVERIFY(lookup.state().busy);
        QVERIFY(!lookup.state().result.has_value());

        store.gate.release();
        // The QTRY macros keep the event loop running until the value matches or the time is up,
        // which gives the suspended answers a chance to finish.
        QTRY_COMPARE(store.inner.lookups, 2);
        QTRY_COMPARE(lookup.state().page, 1);
        QVERIFY(!lookup.state().busy);
        // Pages count from 0 and hold 50 rows, so page 1 of 120 matches shows rows 51 to 100.
        QCOMPARE(lookup.state().first(), 51);
        QCOMPARE(lookup.state().last(), 100);
        QCOMPARE(store.inner.lastBranch, branchId);
    }

    void anOpenedInvoiceStaysBusyUntilClosed()
    {
        HeldOperationsStore store;
        InvoiceLookupController lookup(store, branchId);
        lookup.openInvoice(QStringLiteral("INV0007"));
        QTRY_VERIFY(lookup.state().details.has_value());
        QCOMPARE(lookup.state().details->header.invoiceNo, QStringLiteral("INV0007"));
        // Busy does not end with the loading: it lasts as long as the invoice is open, and closing
        // clears it together with the details, with no waiting.
        QVERIFY(lookup.state().busy);

        lookup.closeInvoice();
        QVERIFY(!lookup.state().details.has_value());
        QVERIFY(!lookup.state().busy);
    }

    void failuresKeepTheResult_data()
    {
        QTest::addColumn<bool>("opening");
        // The error is stored as a function that throws, so that each row raises its own exception
        // type at the moment the store is called.
        QTest::addColumn<Throw>("error");
        QTest::addColumn<InvoiceLookupFailure>("failure");
        QTest::newRow("search, database")
            << false << Throw([] { throw std::runtime_error("disk I/O error"); }) << InvoiceLookupFailure::database;
        // Only an opened invoice can be gone: a search that says so is a database failure.
        QTest::newRow("search, not found")
            << false << Throw([] { throw InvoiceNotFoundException(); }) << InvoiceLookupFailure::database;
        QTest::newRow("invoice gone") << true << Throw([] { throw InvoiceNotFoundException(); })
                                      << InvoiceLookupFailure::invoiceGone;
        QTest::newRow("invoice, database")
            << true << Throw([] { throw std::runtime_error("disk I/O error"); }) << InvoiceLookupFailure::database;
    }

    void failuresKeepTheResult()
    {
        QFETCH(bool, opening);
        QFETCH(Throw, error);
        QFETCH(InvoiceLookupFailure, failure);
        HeldOperationsStore store;
        store.inner.matches = 3;
        InvoiceLookupController lookup(store, branchId);
        // A search that works comes first, so that there is a result on screen for the failure to
        // leave alone.
        lookup.search(QStringLiteral("6009001"), 0);
        QTRY_VERIFY(lookup.state().result.has_value());
        // A copy, because the state it is compared with may change during the next call.
        const InvoiceLookupResult shown = *lookup.state().result;

        (opening ? store.inner.detailsFailure : store.inner.lookupFailure) = error;
        if (opening)
            lookup.openInvoice(QStringLiteral("INV0000"));
        else
            lookup.search(QStringLiteral("6009002"), 0);
        // A failed opening has to end the busy state by itself, since there is no open invoice to
        // close.
        QTRY_VERIFY(!lookup.state().busy);
        QCOMPARE(lookup.state().failure, std::optional(failure));
        QCOMPARE(lookup.state().result, std::optional(shown));
        QVERIFY(!lookup.state().details.has_value());
    }

    // The second tag is dropped while the first is running, not queued: one mutation reaches the
    // store and the history holds E200A alone. The action is fixed at submit, so the store still
    // sees rehab although the state already shows disable for the next tag.
    void oneTagActionAtATime()
    {
        HeldOperationsStore store;
        store.gate.held = true;
        RfidRehabController rfid(store, session());
        rfid.submit(QStringLiteral("E200A"), QStringLiteral("4455"), {});
        rfid.submit(QStringLiteral("E200B"), QStringLiteral("4455"), {});
        rfid.setAction(RfidTagAction::disable); // the action of the next tag, not of the one running
        QVERIFY(rfid.state().busy);

        store.gate.release();
        QTRY_VERIFY(!rfid.state().busy);
        QCOMPARE(store.inner.mutations, 1);
        QCOMPARE(store.inner.lastAction, RfidTagAction::rehab);
        QCOMPARE(store.inner.lastEmployee.id, 7);
        QCOMPARE(rfid.state().history.size(), 1);
        QCOMPARE(rfid.state().history.first().snapshot.tagId, QStringLiteral("E200A"));
        QCOMPARE(rfid.state().action, RfidTagAction::disable);
    }

    // The screen closed while its step ran: the store's late answer runs to its end and finds
    // nothing to change.
    void answersAfterTheHolderIsGoneChangeNothing()
    {
        HeldOperationsStore store;
        store.inner.matches = 3;
        store.gate.held = true;
        // Held by pointer so that the controllers can be destroyed while their three calls wait at
        // the gate. The store and its gate are declared first and outlive them, as the waiting
        // calls still need both.
        auto lookup = std::make_unique<InvoiceLookupController>(store, branchId);
        auto rfid = std::make_unique<RfidRehabController>(store, session());
        lookup->search(QStringLiteral("6009001"), 0);
        lookup->openInvoice(QStringLiteral("INV0000"));
        rfid->submit(QStringLiteral("E200A"), QStringLiteral("4455"), {});
        lookup.reset();
        rfid.reset();
        store.gate.release();
        // With the controllers gone there is no state left to watch, so the store's counters tell
        // when the late calls have run through.
        QTRY_COMPARE(store.inner.mutations, 1);
        QTRY_COMPARE(store.inner.detailLoads, 1);
        QCOMPARE(store.inner.lookups, 1);
    }
};

// Provides the application object whose event loop the waiting checks run. The moc file has to
// follow the class, which is defined in this source file.
QTEST_MAIN(TestOperationsControllers)
#include "tst_operations_controllers.moc"
