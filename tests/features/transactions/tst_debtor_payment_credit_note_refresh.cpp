// The credit notes a payment on account was tendered with, brought back by the refresh after the
// payment, against erp-sim and the real engine: a cached note takes the ERP's balance and used flag
// whatever its number's letter case and blanks; a note the refresh cannot trust, or cannot ask the
// ERP about, is left exactly as it was while the payment waits to be refreshed again; and the
// retry writes the note's balance once, without posting or recording anything a second time.

#include "debtor_payment_flow.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/sales/sales_state.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

constexpr qint64 creditNotePayTypeId = 5;

// The ERP holds note CN-9, issued for 50.00 and not touched yet.
void issueCreditNote(DebtorPaymentFlow& flow)
{
    flow.f.db.insert("pay_type", {{"id", creditNotePayTypeId}, {"code", "CN"}, {"description", "Credit note"}});
    flow.f.wire.erp.sales().putCreditNote(QJsonObject{{QStringLiteral("id"), 9},
                                                      {QStringLiteral("credNoteNumber"), QStringLiteral("CN-9")},
                                                      {QStringLiteral("amount"), 50},
                                                      {QStringLiteral("balance"), 50},
                                                      {QStringLiteral("used"), false}});
}

// The note as a download left it on the terminal, with an error an earlier run recorded on it.
void cacheCreditNote(DebtorPaymentFlow& flow, const std::string& number, const std::string& guid = "cn-9")
{
    flow.f.db.creditNote(number, "INV0302-000001", guid,
                         {{"amount", 50},
                          {"balance", 50},
                          {"used", 0},
                          {"sync_status", "SYNCED"},
                          {"last_modified_source", "SYNC"},
                          {"last_synced_at", sqlite::Value()},
                          {"sync_error", "stale"}});
}

// The sale's 115.00 paid with `byNote` from CN-9 under the pay type `payType`, the rest in cash;
// no pay type: the flow's cash and card.
DebtorPaymentCommand paidWithNote(const DebtorPaymentFlow& flow, const QString& payType, int byNote)
{
    DebtorPaymentCommand command = flow.command();
    if (payType.isEmpty()) return command;
    LocalSalePayment note;
    note.payType = LocalPayType{.id = creditNotePayTypeId, .code = payType};
    note.amount = Decimal::fromInt(byNote);
    note.reference = QStringLiteral("CN-9");
    note.creditNote = ValidatedCreditNote{QStringLiteral("CN-9"), dec("50"), dec("50"), false, {}};
    LocalSalePayment cash = command.payments.front();
    cash.amount = Decimal::fromInt(115 - byNote);
    command.payments = {cash, note};
    return command;
}

// "<balance> <used> <source> <error or -> <synced or never> <status>" of the cached note.
QString cachedNote(DebtorPaymentFlow& flow, const std::string& guid = "cn-9")
{
    const auto row = flow.f.db.one("SELECT balance, used, last_modified_source, sync_error, last_synced_at, "
                                   "sync_status FROM credit_note WHERE guid_credit_note = ?",
                                   {guid});
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(row.at(0).toDouble().value_or(-1))
        .arg(row.at(1).toInt64().value_or(-1))
        .arg(q(row.at(2).toText().value_or("")))
        .arg(q(row.at(3).toText().value_or("-")))
        .arg(row.at(4).toText() ? QStringLiteral("synced") : QStringLiteral("never"))
        .arg(q(row.at(5).toText().value_or("")));
}

double erpNoteBalance(DebtorPaymentFlow& flow)
{
    return flow.f.wire.erp.sales().creditNote(QStringLiteral("CN-9"))->value(QStringLiteral("balance")).toDouble();
}

double saleBalance(DebtorPaymentFlow& flow)
{
    return flow.f.db.one("SELECT balance FROM invoice_header WHERE invoice_no = ?", {DebtorPaymentFlow::saleNo})
        .at(0)
        .toDouble()
        .value_or(-1);
}

} // namespace

class TestDebtorPaymentCreditNoteRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*.warning=false\nvaltora_pos.*.critical=false"));
    }

    void aTenderedNoteTakesTheErpsBalance_data()
    {
        QTest::addColumn<QString>("payType"); // empty: the flow's cash and card, no note tendered
        QTest::addColumn<int>("byNote");
        QTest::addColumn<QString>("cachedAs"); // empty: not cached on this terminal
        QTest::addColumn<int>("balance");
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("written");
        QTest::newRow("part of the note") << "CN" << 30 << "CN-9" << 20 << 0 << true;
        QTest::newRow("the whole note") << "CN" << 50 << "CN-9" << 0 << 1 << true;
        QTest::newRow("cached in small letters between blanks, pay type CNT")
            << "cnt" << 30 << " cn-9 " << 20 << 0 << true;
        QTest::newRow("a pay type named credit note") << "Credit Note" << 30 << "CN-9" << 20 << 0 << true;
        // Only tenders of a credit-note pay type are looked up; the note keeps what it had.
        QTest::newRow("no credit-note tender") << "" << 0 << "CN-9" << 50 << 0 << false;
        QTest::newRow("a note this terminal never cached") << "CN" << 30 << "" << 0 << 0 << false;
    }

    void aTenderedNoteTakesTheErpsBalance()
    {
        QFETCH(QString, payType);
        QFETCH(int, byNote);
        QFETCH(QString, cachedAs);
        QFETCH(int, balance);
        QFETCH(int, used);
        QFETCH(bool, written);
        DebtorPaymentFlow flow;
        issueCreditNote(flow);
        if (!cachedAs.isEmpty()) cacheCreditNote(flow, cachedAs.toStdString());

        const DebtorPaymentOutcome outcome = await(flow.workflow->postPayment(paidWithNote(flow, payType, byNote)));
        QVERIFY(outcome.isComplete());
        QCOMPARE(flow.payRequests(), 1);
        if (cachedAs.isEmpty()) {
            QVERIFY(flow.f.db.query("SELECT 1 FROM credit_note").empty());
        } else {
            const QString state = written ? QStringLiteral("SERVER - synced") : QStringLiteral("SYNC stale never");
            QCOMPARE(cachedNote(flow), QStringLiteral("%1 %2 %3 SYNCED").arg(balance).arg(used).arg(state));
        }
    }

    // The note is left as it was; the invoice's balance, written in its own step before, stays.
    void aNoteTheRefreshCannotTrustIsLeftAsItWas_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the ERP cannot be asked") << 0 << "The credit note could not be checked with the ERP.";
        QTest::newRow("the ERP no longer knows the note") << 1 << "The credit note cannot be used for this amount.";
        QTest::newRow("the cached note has work in hand") << 2 << "The credit note has local work awaiting sync.";
        QTest::newRow("the note is cached twice") << 3 << "The credit note has local work awaiting sync.";
        QTest::newRow("a credit-note tender without a number")
            << 4 << "The credit note cannot be used for this amount.";
    }

    void aNoteTheRefreshCannotTrustIsLeftAsItWas()
    {
        QFETCH(int, fault);
        QFETCH(QString, failure);
        DebtorPaymentFlow flow;
        issueCreditNote(flow);
        cacheCreditNote(flow, "CN-9");
        DebtorPaymentCommand command = paidWithNote(flow, QStringLiteral("CN"), 30);
        if (fault == 4) {
            command.payments[1].creditNote.reset();
            command.payments[1].reference.clear();
        }
        const DebtorPaymentReceipt receipt = await(flow.gateway->postPayment(command));
        await(flow.repository->recordPostedPayment(command, receipt));
        // The invoice's balance is written and committed before the notes are looked at.
        flow.f.db.exec("UPDATE invoice_header SET balance = 115 WHERE invoice_no = ?", {DebtorPaymentFlow::saleNo});
        switch (fault) {
        case 0:
            flow.f.wire.erp.faults().push(Method::Get, QString(routes::creditNote), ErpSimFault::respond(503));
            break;
        case 1:
            flow.f.wire.erp.sales().clearCreditNotes();
            break;
        case 2:
            flow.f.db.exec("UPDATE credit_note SET sync_status = 'CONFLICT'");
            break;
        case 3:
            cacheCreditNote(flow, "cn-9 ", "cn-9-again");
            break;
        }
        const QString before = cachedNote(flow);

        QCOMPARE(failureOf([&] { await(flow.realRefresh->refreshAfterPayment(command, receipt)); }), failure);
        QCOMPARE(cachedNote(flow), before);
        QCOMPARE(saleBalance(flow), 0.0);
    }

    void aFailedNoteRefreshStaysPendingAndTheRetryWritesOnce()
    {
        DebtorPaymentFlow flow;
        issueCreditNote(flow);
        cacheCreditNote(flow, "CN-9");
        const DebtorPaymentCommand command = paidWithNote(flow, QStringLiteral("CN"), 30);
        flow.f.wire.erp.faults().push(Method::Get, QString(routes::creditNote), ErpSimFault::respond(503));

        const DebtorPaymentOutcome saved = await(flow.workflow->postPayment(command));
        QVERIFY(saved.localSaved);
        QVERIFY(!saved.refreshed);
        QCOMPARE(cachedNote(flow), QStringLiteral("50 0 SYNC stale never SYNCED"));
        QCOMPARE(erpNoteBalance(flow), 20.0);

        const DebtorPaymentOutcome outcome = await(flow.workflow->postPayment(command));
        QVERIFY(outcome.isComplete());
        QCOMPARE(outcome.receipt, saved.receipt);
        QCOMPARE(flow.payRequests(), 1);
        QCOMPARE(flow.store->calls, 1);
        QCOMPARE(flow.refresh->calls, 2);
        // The ERP charged the note once, and the terminal holds what the ERP says is left.
        QCOMPARE(erpNoteBalance(flow), 20.0);
        QCOMPARE(cachedNote(flow), QStringLiteral("20 0 SERVER - synced SYNCED"));
        QCOMPARE(flow.f.db.query("SELECT 1 FROM credit_note").size(), std::size_t{1});
        const QString number = *outcome.receipt.paymentNumber;
        QCOMPARE(flow.localPayments(), (QStringList{number + " 85 erp", number + " 30 erp"}));

        // Complete: asked again, nothing is refreshed again.
        QCOMPARE(await(flow.workflow->postPayment(command)), outcome);
        QCOMPARE(flow.refresh->calls, 2);
        QCOMPARE(flow.payRequests(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentCreditNoteRefresh)
#include "tst_debtor_payment_credit_note_refresh.moc"
