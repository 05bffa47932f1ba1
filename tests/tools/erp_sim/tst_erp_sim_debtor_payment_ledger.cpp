// erp-sim's ledger of payments on account, over real sockets: whatever happens to the first pay
// request (its answer lost after the commit, a server error before or after it, no answer in time,
// a duplicate answer), the same payment sent again under the same transaction UUID is posted at
// most once: one receipt, one set of invoice_payment rows, the balances moved once.

#include "features/transactions/debtor_payment_wire.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_kept_store.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/reprints/erp_sim_reprints.h"
#include "erp-sim/sales/sales_state.h"
#include "erp-sim/transactions/returns_demo.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::await;
using valtora::test::DebtorPaymentWire;
using valtora::test::dec;

Q_DECLARE_METATYPE(valtora::erpsim::ErpSimFault)

namespace {

const QString payPath = QStringLiteral("/api/office/debtor-payments/pay");

// Posts and answers the receipt's number, or what went wrong.
QString post(DebtorPaymentWire& wire, const DebtorPaymentCommand& command)
{
    try {
        return await(wire.gateway.postPayment(command)).number();
    } catch (const DebtorPaymentOutcomeUnknownException&) {
        return QStringLiteral("unknown");
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

class TestErpSimDebtorPaymentLedger : public QObject {
    Q_OBJECT

private slots:
    void postsAPaymentAtMostOnce_data()
    {
        QTest::addColumn<ErpSimFault>("fault");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("posts"); // pay requests whose work ran under the payment's UUID
        QTest::newRow("answer lost after the commit") << ErpSimFault::commitThenDrop() << "unknown" << 2;
        QTest::newRow("server error after the commit") << ErpSimFault::commitThenRespond(502) << "unknown" << 2;
        QTest::newRow("server error before the commit") << ErpSimFault::respond(503) << "unknown" << 1;
        QTest::newRow("no answer in time, work done later")
            << ErpSimFault::delayBy(std::chrono::seconds(2)) << "unknown" << 2;
        QTest::newRow("no answer in time, nothing done")
            << ErpSimFault::delayThenRespond(std::chrono::seconds(2), 504) << "unknown" << 1;
        QTest::newRow("duplicate answer") << ErpSimFault::duplicateSuccess() << "unknown" << 1;
    }

    void postsAPaymentAtMostOnce()
    {
        QFETCH(ErpSimFault, fault);
        QFETCH(QString, first);
        QFETCH(int, posts);
        DebtorPaymentWire wire(HttpTimeouts{.receive = std::chrono::milliseconds(500)});
        wire.erp.faults().push(Method::Post, payPath, fault);
        const DebtorPaymentCommand command = DebtorPaymentWire::command();

        QCOMPARE(post(wire, command), first);
        QCOMPARE(post(wire, command), QStringLiteral("DPRB000010"));
        // A slow first request may still be at work: the ledger is read once every request ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto& entry : wire.erp.journal().entries())
                    if (entry.outcome == ErpSimJournalEntry::Outcome::pending) return false;
                return true;
            }(),
            30000);

        QCOMPARE(wire.erp.debtorPayments().postedCount(), 1);
        const auto posted = wire.erp.debtorPayments().posted(DebtorPaymentWire::transactionUuid);
        QVERIFY(posted);
        QCOMPARE(posted->paymentNumber, QStringLiteral("DPRB000010"));
        QCOMPARE(posted->posts, posts);
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000501")), QStringList{"DPRB000010 CA 60 "});
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000502")),
                 (QStringList{"DPRB000010 CA 10 ", "DPRB000010 CC 30 TXN77"}));
        QCOMPARE(wire.invoiceBalance(QStringLiteral("INVRB0000502")), 0.0);
        QCOMPARE(wire.customerBalance(), 0.0);
    }

    // Two payments are two UUIDs: each is posted, and the second finds what the first left owing.
    void postsEachPaymentOfItsOwnUuid()
    {
        DebtorPaymentWire wire;
        DebtorPaymentCommand command = DebtorPaymentWire::command();
        command.payments = {command.payments.front()};
        command.payments[0].amount = dec("50");
        QCOMPARE(post(wire, command), QStringLiteral("DPRB000010"));
        command.transactionUuid = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
        command.allocations[0].balance = dec("10");
        QCOMPARE(post(wire, command), QStringLiteral("DPRB000011"));
        QCOMPARE(wire.erp.debtorPayments().postedCount(), 2);
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000501")),
                 (QStringList{"DPRB000010 CA 50 ", "DPRB000011 CA 10 "}));
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000502")), QStringList{"DPRB000011 CA 40 "});
        QCOMPARE(wire.customerBalance(), 0.0);
        // A third finds nothing owing: refused, nothing posted.
        command.transactionUuid = QStringLiteral("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
        QCOMPARE(post(wire, command), QStringLiteral("The ERP refused the debtor payment request."));
        QCOMPARE(wire.erp.debtorPayments().postedCount(), 2);
    }

    // An ERP knows a payment by its key for good: after a restart over the kept store the same
    // payment sent again (its first answer lost) is answered with its receipt and posted once, and
    // a new payment takes the next number.
    void aPaymentIsKnownByItsKeyAfterARestart()
    {
        DebtorPaymentCommand command = DebtorPaymentWire::command();
        command.payments = {command.payments.front()};
        command.payments[0].amount = dec("50");
        QByteArray kept;
        {
            DebtorPaymentWire before;
            before.erp.faults().push(Method::Post, payPath, ErpSimFault::commitThenDrop());
            QCOMPARE(post(before, command), QStringLiteral("unknown"));
            kept = keptStoreJson(before.erp);
        }
        DebtorPaymentWire after;
        restoreKeptStore(after.erp, kept);
        QCOMPARE(post(after, command), QStringLiteral("DPRB000010"));
        QCOMPARE(after.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(after.erp.debtorPayments().posted(command.transactionUuid)->posts, 2);
        QCOMPARE(after.paymentRows(QStringLiteral("INVRB0000501")), QStringList{"DPRB000010 CA 50 "});

        command.transactionUuid = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
        command.allocations[0].balance = dec("10");
        command.payments[0].amount = dec("10");
        QCOMPARE(post(after, command), QStringLiteral("DPRB000011"));
    }

    // A credit note tendered is used up by the payment, once.
    void usesUpACreditNote()
    {
        DebtorPaymentWire wire;
        wire.erp.sales().putCreditNote(QJsonObject{{QStringLiteral("credNoteNumber"), QStringLiteral("CN-9")},
                                                   {QStringLiteral("amount"), 50},
                                                   {QStringLiteral("balance"), 50},
                                                   {QStringLiteral("used"), false}});
        DebtorPaymentCommand command = DebtorPaymentWire::command();
        command.payments = {command.payments.front()};
        command.payments[0].payType = LocalPayType{.id = 5, .code = QStringLiteral("CN")};
        command.payments[0].amount = dec("50");
        command.payments[0].creditNote = ValidatedCreditNote{QStringLiteral("CN-9"), dec("50"), dec("50"), false, {}};
        QCOMPARE(post(wire, command), QStringLiteral("DPRB000010"));
        QCOMPARE(post(wire, command), QStringLiteral("DPRB000010"));
        const auto note = wire.erp.sales().creditNote(QStringLiteral("CN-9"));
        QCOMPARE(note->value(QStringLiteral("balance")).toDouble(), 0.0);
        QVERIFY(note->value(QStringLiteral("used")).toBool());
        QCOMPARE(wire.paymentRows(QStringLiteral("INVRB0000501")), QStringList{"DPRB000010 CN 50 CN-9"});
        // The note cannot pay a second payment.
        command.transactionUuid = QStringLiteral("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
        command.allocations[0].balance = dec("10");
        command.payments[0].amount = dec("10");
        QCOMPARE(post(wire, command), QStringLiteral("The ERP refused the debtor payment request."));
        QCOMPARE(wire.erp.debtorPayments().postedCount(), 1);
    }

    // The demo: Nkosi's unpaid invoices are the ones the reprint and returns demos hold for him,
    // and he owes what they owe; his receipt of the reprint demo is in his history.
    void theDemoDebtorOwesWhatHisInvoicesOwe()
    {
        DebtorPaymentWire wire;
        seedDemoCatalogue(wire.erp.sync(), DemoCatalogueOptions{.products = DemoCatalogueOptions::minimumProducts});
        seedDemoReturns(wire.erp.returns());
        seedDemoReprints(wire.erp.reprints(), wire.erp.shifts(), wire.erp.state().nowUtc());
        seedDemoDebtorPayments(wire.erp.debtorPayments(), wire.erp.store(), wire.erp.reprints(),
                               wire.erp.state().nowUtc());

        const QList<DebtorInvoiceSummary> unpaid = await(wire.gateway.loadDebtorInvoices(2));
        QStringList numbers;
        Decimal owed;
        for (const DebtorInvoiceSummary& invoice : unpaid) {
            numbers.append(
                QStringLiteral("%1 %2").arg(invoice.invoiceNo, QString::fromStdString(invoice.balance.toFixed(2))));
            owed = owed + invoice.balance;
        }
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"INVJHB1Z000102 919.94", "INVRB0000166 1680.45", "INVRB0000202 49.85"}));
        const QList<LocalCustomer> found = await(wire.gateway.searchDebtors(QStringLiteral("Karoo")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front().customerNo, QStringLiteral("D000001"));
        QCOMPARE(found.front().balance, owed);
        const QList<DebtorPaymentHistoryItem> history = await(wire.gateway.loadPaymentHistory(2));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.front().paymentNumber, QStringLiteral("DPRB000009"));
        QCOMPARE(await(wire.gateway.loadReceipt(2, QStringLiteral("DPRB000009"))).totalPaid, dec("1500"));
        // The supervisor of the demo may authorise a payment on account.
        await(wire.gateway.authorise(QStringLiteral("7391")));
    }
};

QTEST_GUILESS_MAIN(TestErpSimDebtorPaymentLedger)
#include "tst_erp_sim_debtor_payment_ledger.moc"
