// A card the terminal approved, held on the sale screen: the money was taken, so the tender leaves
// the sale only on a document that carries it or refunded on the terminal. A debtor sale and a
// quotation, which carry no tenders, are refused while it is held; a resumed card whose pay type is
// no longer offered stays, marked, and can only be refunded.

#include "features/sales/view/modal_sale_dialogs.h"
#include "features/sales/view/sales_posted_dialog.h"
#include "features/sales/view/screen_fixture.h"
#include "l10n/app_translations.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "support/await.h"
#include "support/decimal.h"
#include "ui/widgets/status_notice.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace valtora;
using namespace valtora::test;

Q_DECLARE_METATYPE(valtora::LocalTransactionKind)

namespace {

const LocalPayType card{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false};

LocalCustomer debtor()
{
    LocalCustomer c;
    c.id = 41;
    c.customerNo = QStringLiteral("C000041");
    c.displayName = QStringLiteral("N*** M***");
    c.type = QStringLiteral("DEBTOR");
    c.creditLimit = Decimal::fromInt(100000);
    return c;
}

QCoro::Task<bool> takeCardThenCancel(SalePaymentSession* session)
{
    co_await session->addTender(card.id, dec("5.00"), QString(), CardCaptureMode::terminal);
    co_return false;
}

QCoro::Task<bool> removeFirstThenCancel(SalePaymentSession* session)
{
    co_await session->removeTender(0);
    co_return false;
}

// The payment dialog as the cashier uses it here: a part of the sale taken on the card terminal,
// then the dialog cancelled.
ScriptedDialogs::PaymentScript takeCardAndCancel()
{
    return [](SalePaymentSession& session) { return takeCardThenCancel(&session); };
}

ScriptedDialogs::PaymentScript removeFirstTender()
{
    return [](SalePaymentSession& session) { return removeFirstThenCancel(&session); };
}

QCoro::Task<bool> completeAsItStands(SalePaymentSession*)
{
    co_return true;
}

// Only Complete pressed: whatever the tenders, the sale is asked to post.
ScriptedDialogs::PaymentScript pressComplete()
{
    return [](SalePaymentSession& session) { return completeAsItStands(&session); };
}

int refunds(const CardTerminalSim& terminal)
{
    return int(
        std::count_if(terminal.requests().begin(), terminal.requests().end(),
                      [](const CardTerminalSimRequest& r) { return r.transactionType == QLatin1String("REFUND"); }));
}

// A sale of R 12.50 with R 5.00 charged on the card terminal, left open as a till that stops leaves
// it; the screen is not started.
void leaveSaleWithCardPayment(ScreenFixture& f)
{
    f.startController();
    f.controller->addResolvedScan({.scan = scanOf(product(1, "12.50")), .quantity = Decimal::fromInt(1)});
    await(f.controller->addPayment(dec("5.00"), CardCaptureMode::terminal, card, QString()));
    QCOMPARE(f.controller->state().payments.size(), 1);
    await(f.controller->close());
}

} // namespace

class TestSaleScreenCardTenders : public QObject {
    Q_OBJECT

private slots:
    void init() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aDocumentWithoutTendersIsRefusedWhileACardIsHeld_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("debtor sale") << LocalTransactionKind::debtor << QLocale(QLocale::English, QLocale::UnitedStates)
                                     << "A debtor sale or a quotation carries no payments, and the card terminal "
                                        "approved a payment on this sale. Remove that card payment first: it is "
                                        "refunded on the card terminal."
                                     << "sales_open_payments";
        QTest::newRow("quotation, in Spanish")
            << LocalTransactionKind::quotation << QLocale(QLocale::Spanish, QLocale::Spain)
            << QString::fromUtf8("Una venta a deudor o una cotización no lleva pagos, y el "
                                 "terminal de tarjeta aprobó un pago de esta venta. Quite "
                                 "primero ese pago con tarjeta: se reembolsará en el terminal "
                                 "de tarjeta.")
            << "sales_create_quotation";
    }
    void aDocumentWithoutTendersIsRefusedWhileACardIsHeld()
    {
        QFETCH(LocalTransactionKind, kind);
        QFETCH(QLocale, locale);
        QFETCH(QString, message);
        QFETCH(QString, button);
        installAppLocalization(locale);
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        const bool debtorSale = kind == LocalTransactionKind::debtor;
        // For a debtor the complete button charges the account: the card is taken in the lay-by's
        // payment dialog instead.
        if (debtorSale) f.controller->selectCustomer(debtor());
        f.dialogs.paymentScripts.push_back(takeCardAndCancel());
        f.click(QString::fromLatin1(debtorSale ? "sales_create_layby" : "sales_open_payments"));
        QTRY_COMPARE(f.controller->state().payments.size(), 1);
        QTRY_VERIFY(!f.controller->state().isPosting);
        QVERIFY(f.controller->state().payments[0].isApprovedTerminalCard());

        QSignalSpy messages(f.workspace, &SalesWorkspace::messageShown);
        if (!debtorSale) f.dialogs.authoriseAnswers.push_back(f.repository.supervisorCode);
        f.click(button);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), message);
        QCOMPARE(f.controller->state().failure, std::optional(LocalSalesFailure::cardPaymentOnDebtorOrQuotation));
        QVERIFY2(f.repository.posted.isEmpty(), "a document without tenders was posted over a charged card");
        QCOMPARE(f.controller->state().payments.size(), 1);
        QCOMPARE(refunds(f.session.terminalSim), 0);

        // Refunded first, the same document posts.
        await(f.controller->removePayment(0));
        QVERIFY(f.controller->state().payments.isEmpty());
        QCOMPARE(refunds(f.session.terminalSim), 1);
        if (!debtorSale) f.dialogs.authoriseAnswers.push_back(f.repository.supervisorCode);
        f.click(button);
        QTRY_COMPARE(f.repository.posted.size(), 1);
        QCOMPARE(f.repository.posted[0].kind, kind);
        QVERIFY(f.repository.posted[0].payments.isEmpty());
    }

    void aResumedCardWhosePayTypeWasWithdrawnCanOnlyBeRefunded()
    {
        ScreenFixture f;
        leaveSaleWithCardPayment(f);
        if (QTest::currentTestFailed()) return;

        // The till starts again after the card's pay type was taken off this terminal.
        f.repository.payTypes.removeIf([](const LocalPayType& type) { return type.id == card.id; });
        f.start();
        QCOMPARE(f.controller->state().lines.size(), 1);
        QCOMPARE(f.controller->state().payments.size(), 1);
        const LocalSalePayment kept = f.controller->state().payments[0];
        QVERIFY2(kept.isApprovedTerminalCard(), "the charged card was dropped at the start");
        QVERIFY(kept.payTypeWithdrawn);
        QCOMPARE(kept.amount, dec("5.00"));
        QCOMPARE(kept.payType, card);
        auto* notice = f.find<StatusNotice>(QStringLiteral("sales_withdrawn_card_payment"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->kind(), StatusNoticeKind::warning);
        QCOMPARE(notice->message(),
                 QStringLiteral("A card payment on this sale has a pay type that is no longer offered. "
                                "Open the payments and remove it: it is refunded on the card terminal."));

        // It is not posted with the sale, nor left behind by a document without tenders.
        QSignalSpy messages(f.workspace, &SalesWorkspace::messageShown);
        f.dialogs.paymentScripts.push_back(pressComplete());
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(f.controller->state().failure, std::optional(LocalSalesFailure::withdrawnCardPayment));
        QCOMPARE(messages[0][0].toString(),
                 QStringLiteral("The pay type of a card payment on this sale is no longer offered. Remove that card "
                                "payment: it is refunded on the card terminal."));
        f.dialogs.authoriseAnswers.push_back(f.repository.supervisorCode);
        f.click(QStringLiteral("sales_create_quotation"));
        QTRY_COMPARE(f.controller->state().failure, std::optional(LocalSalesFailure::cardPaymentOnDebtorOrQuotation));
        QVERIFY(f.repository.posted.isEmpty());
        QCOMPARE(f.controller->state().payments.size(), 1);

        // Removing it refunds it on the terminal, and the notice goes.
        f.dialogs.paymentScripts.push_back(removeFirstTender());
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_VERIFY(f.controller->state().payments.isEmpty());
        QCOMPARE(refunds(f.session.terminalSim), 1);
        QCOMPARE(f.session.terminalSim.requests().last().amount, QStringLiteral("5.00"));
        QVERIFY(notice->isHidden());
    }

    // Card money the terminal took for a sale that a restart brought back shows above its lines, with
    // what is still due, until the card payment leaves the sale.
    void cardMoneyTakenForTheSaleShowsAboveItsLinesAfterARestart()
    {
        ScreenFixture f;
        leaveSaleWithCardPayment(f);
        if (QTest::currentTestFailed()) return;

        f.start();
        QCOMPARE(f.controller->state().payments.size(), 1);
        auto* notice = f.find<StatusNotice>(QStringLiteral("sales_held_card_payment"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->kind(), StatusNoticeKind::warning);
        QCOMPARE(notice->message(),
                 QStringLiteral("Paid by card on the terminal: R\u00a05.00. Still due: R\u00a07.50."));

        // Refunded, it no longer holds the sale.
        f.dialogs.paymentScripts.push_back(removeFirstTender());
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_VERIFY(f.controller->state().payments.isEmpty());
        QVERIFY(notice->isHidden());
    }

    // The till stopped after the sale was recorded and before its draft went: after the restart the
    // screen shows the sale completed with its receipt not printed, never open to give its card back.
    void aSaleRecordedJustBeforeAStopShowsCompletedAfterTheRestart()
    {
        ScreenFixture f;
        leaveSaleWithCardPayment(f);
        if (QTest::currentTestFailed()) return;
        const QString uuid = f.controller->state().transactionUuid;
        f.repository.recorded.insert(
            uuid, {.number = QStringLiteral("INVJHB012Z000042"), .total = dec("12.50"), .balance = Decimal()});

        f.start();
        auto* dialog = f.workspace->findChild<SalesPostedDialog*>();
        QVERIFY2(dialog && dialog->isVisible(), "the recorded sale was not shown completed");
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("sales_posted_print_failed")));
        QVERIFY(f.find<StatusNotice>(QStringLiteral("sales_held_card_payment"))->isHidden());
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!f.controller->state().posted);
        QVERIFY(f.controller->state().transactionUuid != uuid);
        QVERIFY(f.controller->state().lines.isEmpty());
        QCOMPARE(refunds(f.session.terminalSim), 0);
    }

    // A card payment the terminal could not account for shows beside the total with the
    // supervisor's two answers; the one given settles it and the notice goes.
    void cardMoneyNotAccountedForShowsBesideTheTotalUntilASupervisorSettlesIt()
    {
        ScreenFixture f;
        f.start();
        f.controller->addResolvedScan({.scan = scanOf(product(1, "12.50")), .quantity = Decimal::fromInt(1)});
        CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
        lost.processedWhenLost = false;
        f.session.terminalSim.enqueue(lost);
        f.session.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        f.dialogs.paymentScripts.push_back(takeCardAndCancel());
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_VERIFY(f.controller->state().unaccountedCard.has_value());
        auto* notice = f.find<StatusNotice>(QStringLiteral("sales_unaccounted_card"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->kind(), StatusNoticeKind::warning);
        QCOMPARE(notice->message(),
                 QStringLiteral("The card terminal has not said whether it carried out a card operation of R 5.00 for "
                                "this sale. Try the card operation again to ask it, or have a supervisor check the "
                                "card terminal's own journal."));
        auto* carriedOut = f.find<QAbstractButton>(QStringLiteral("sales_card_carried_out"));
        QVERIFY(carriedOut && carriedOut->isVisible());

        f.session.terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        f.dialogs.authoriseAnswers.push_back(f.repository.supervisorCode);
        f.click(QStringLiteral("sales_card_not_carried_out"));
        QTRY_VERIFY(!f.controller->state().unaccountedCard.has_value());
        QVERIFY(notice->isHidden());
        QVERIFY(carriedOut->isHidden());
    }

    // The payment dialog marks such a tender and keeps its remove button, the only way it goes.
    void thePaymentDialogMarksAWithdrawnPayType()
    {
        PaymentCollectionParameters p;
        p.total = dec("12.50");
        p.tendered = dec("5.00");
        p.due = dec("7.50");
        p.tenders = {PaymentTenderView{QStringLiteral("Credit card"), dec("5.00"), QStringLiteral("RRN:1"), true,
                                       PaymentCardCaptureMode::terminal, true},
                     PaymentTenderView{QStringLiteral("Cash"), dec("1.00"), QString(), false, std::nullopt, false}};
        PaymentCollectionDialog dialog(p);
        const QList<QLabel*> marks = dialog.findChildren<QLabel*>(QStringLiteral("payment_tender_withdrawn"));
        QCOMPARE(marks.size(), 1);
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("payment_tender_0"))->isAncestorOf(marks[0]));
        QCOMPARE(marks[0]->text(),
                 QStringLiteral("This pay type is no longer offered: remove the payment to refund it."));
        QVERIFY(dialog.findChild<QAbstractButton*>(QStringLiteral("payment_remove_0"))->isEnabled());
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        PaymentCollectionDialog spanish(p);
        QCOMPARE(spanish.findChild<QLabel*>(QStringLiteral("payment_tender_withdrawn"))->text(),
                 QString::fromUtf8("Este tipo de pago ya no se ofrece: quite el pago para reembolsarlo."));
    }

    // The payment dialog's lasting word on a card the terminal has not accounted for: after the
    // cashier stopped waiting, and after the till gave up (naming the supervisor's two answers
    // beside the total); nothing for money that is accounted for.
    void thePaymentDialogSaysWhatBecameOfAnUnansweredCard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("operationState");
        QTest::addColumn<QString>("said");
        QTest::newRow("stopped") << "en" << int(CardOperationState::unknown)
                                 << "You stopped waiting for the card terminal's answer about the card payment of "
                                    "R 5.00. It is kept under its own transaction id and is never taken twice: the "
                                    "next card payment first asks the card terminal whether it took this one.";
        QTest::newRow("given up") << "en" << int(CardOperationState::heldForSupervisor)
                                  << "The card terminal did not answer about the card payment of R 5.00, so it is not "
                                     "known whether the card was charged. Do not take the card again. The payment is "
                                     "held: close this dialog, and a supervisor checks the card terminal's own journal "
                                     "and settles it beside the sale total with \"Terminal carried it out\" or "
                                     "\"Terminal did not carry it out\".";
        QTest::newRow("given up, Spanish")
            << "es" << int(CardOperationState::heldForSupervisor)
            << QString::fromUtf8("El terminal de tarjeta no respondió sobre el pago con tarjeta de R 5.00, así que no "
                                 "se sabe si se cobró la tarjeta. No vuelva a pasar la tarjeta. El pago queda retenido: "
                                 "cierre este diálogo, y un supervisor revisa el diario propio del terminal de tarjeta "
                                 "y lo resuelve junto al total de la venta con «El terminal la realizó» o «El terminal "
                                 "no la realizó».");
        QTest::newRow("taken, no tender yet") << "en" << int(CardOperationState::approved) << "";
    }

    void thePaymentDialogSaysWhatBecameOfAnUnansweredCard()
    {
        QFETCH(QString, language);
        QFETCH(int, operationState);
        QFETCH(QString, said);
        LocalSalesState state;
        state.failure = LocalSalesFailure::cardMoneyUnaccounted;
        CardOperation card;
        card.amount = dec("5.00");
        card.state = CardOperationState(operationState);
        state.unaccountedCard = card;
        installAppLocalization(QLocale(language));
        const QString message = unsettledCardMessage(state);
        state.failure.reset();
        const QString withoutFailure = unsettledCardMessage(state);
        installAppLocalization(QLocale(QStringLiteral("en")));
        QCOMPARE(message, said);
        QVERIFY(withoutFailure.isEmpty());
    }

};

QTEST_MAIN(TestSaleScreenCardTenders)
#include "tst_sale_screen_card_tenders.moc"
