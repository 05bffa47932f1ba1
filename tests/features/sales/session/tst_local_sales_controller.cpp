#include "session_fixture.h"
#include "support/await.h"

#include "features/sales/application/card_tender_references.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QSignalSpy>
#include <QtTest>

using namespace valtora;
using test::await;
using test::SessionFixture;

namespace {

// The text must be a valid number, since the parsed value is taken without a check.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The three pay types repeat the ids and codes that SessionFixture gives the repository, so a
// restored tender can be matched to a type the terminal takes.
const LocalPayType cash{1, QStringLiteral("CASH"), QStringLiteral("Cash"), true};
const LocalPayType card{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false};
const LocalPayType creditNote{3, QStringLiteral("CN"), QStringLiteral("Credit note"), false};

// Returns as soon as the line is in the state or refused; the save behind it may still be running.
// The quantity is always 1.
void addLine(LocalSalesController& c, const char* price = "100", qint64 id = 1)
{
    c.addResolvedScan({.scan = test::scanOf(test::product(id, price)), .quantity = Decimal::fromInt(1)});
}

// Reads through the inner store, past the failure switch. Terminal 20 is the id that parts()
// registers, and both it and the shift number must match for the draft to be found.
std::optional<LocalSalesDraft> stored(SessionFixture& f)
{
    return await(f.drafts->store.load(f.shiftNo, 20));
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. The tests that need a session build a fixture of their own, so no
// draft or recorded call passes from one to the next.
class TestLocalSalesController : public QObject {
    Q_OBJECT

private slots:
    // ---- restore at start ----

    void aRestartResumesTheSaleOfTheShift()
    {
        SessionFixture f;
        QString uuid;
        {
            auto c = f.start();
            uuid = c->state().transactionUuid;
            addLine(*c, "49.99");
            LocalCustomer customer;
            customer.id = 8;
            customer.customerNo = QStringLiteral("C8");
            c->selectCustomer(customer);
            addLine(*c, "10.5", 2);
            // Paid last, because adding a line or choosing a customer empties the tenders.
            await(c->addPayment(money("20"), std::nullopt, cash, QString()));
            // Waits for the queued saves, so the restart below finds the complete sale.
            await(c->close());
        }
        f.repository.payTypes.removeFirst(); // cash is no longer taken on this terminal
        auto restarted = f.start();
        const LocalSalesState& s = restarted->state();
        QVERIFY(!s.isLoading);
        // A fresh sale would have drawn the next id from the fixture's counter, so the same id
        // shows that the old sale was taken up again.
        QCOMPARE(s.transactionUuid, uuid);
        QCOMPARE(s.lines.size(), 2);
        QCOMPARE(s.lines[0].unitPrice, money("49.99"));
        QCOMPARE(s.customer->id, 8);
        QVERIFY(s.payments.isEmpty()); // its pay type is gone; the lines stay
        QVERIFY(!s.failure);

        // Drafts are kept by terminal and shift, so the other shift number leads to an empty cart.
        f.shiftNo = QStringLiteral("S-0008");
        QVERIFY(f.start()->state().lines.isEmpty()); // a new shift finds no draft
    }

    void detailsOfTheOtherKindOfBranchAreDropped()
    {
        SessionFixture f;
        LocalSalesDraft draft;
        draft.transactionUuid = QStringLiteral("u-1");
        // The draft gets the details of both kinds of branch and is written straight to the store,
        // so each start below has something to drop and something to keep.
        draft.dutyFree = ReceiptDutyFreeDetails{"A", "B", "P1", "Y", "F", "1A", "LIS", "TP1", "TAP"};
        draft.taxDetails = ReceiptTaxDetails{QStringLiteral("P1"), QStringLiteral("1 Long St")};
        await(f.drafts->store.save(draft, f.shiftNo, 20, f.clock.nowUtc()));
        auto atVat = f.start();
        QVERIFY(!atVat->state().dutyFree);
        QVERIFY(atVat->state().taxDetails);
        // Takes effect at the next start, which loads the configuration again. The stored draft
        // must still hold the duty-free details then, so the first start may not have written its
        // reduced sale back.
        f.repository.configuration->vatBranch = false;
        auto atDutyFree = f.start();
        QVERIFY(atDutyFree->state().dutyFree);
        QVERIFY(!atDutyFree->state().taxDetails);
    }

    void anUnreadableDraftIsSetAsideAndSellingGoesOn()
    {
        SessionFixture f;
        const QString text = QStringLiteral(R"({"version":2,"lines":[]})");
        // Written below the draft store, under the key the store uses for terminal 20 and this
        // shift, so that the controller meets a text the store cannot read.
        await(f.recovery->saveSaleSessionDraft(text, QStringLiteral("local-sales:20:S-0007"), f.clock.nowUtc()));
        auto c = f.start();
        QVERIFY(!c->state().failure);
        QVERIFY(c->state().configuration);
        QVERIFY(c->state().lines.isEmpty());
        // The text set aside keeps the old key as a prefix, which frees the plain key for the next
        // sale.
        const auto aside = await(f.recovery->query("SELECT session_json FROM sale_session_draft_entries WHERE "
                                                   "transaction_uuid LIKE 'local-sales:20:S-0007:unreadable:%'"));
        QCOMPARE(aside.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(aside[0]["session_json"].text()), text); // nothing is lost
        addLine(*c);
        await(c->close());
        QCOMPARE(stored(f)->lines.size(), 1); // and the new sale is kept again
    }

    // A store made anew at start (the kept one could not be opened with its key) lost the sale in
    // progress: the first sale session says so, the next ones do not.
    void aSaleLostWithTheRecoveryStoreIsAnnouncedOnce()
    {
        SessionFixture f;
        // The mark lies in the database object that both controllers share, so the first start has
        // to use it up for the second to be silent.
        f.recovery->markStartedAfresh();
        auto first = f.start();
        QCOMPARE(first->state().failure, std::optional(LocalSalesFailure::unfinishedSaleLost));
        // The loss is only announced: the configuration is loaded and selling can go on.
        QVERIFY(first->state().configuration);
        await(first->close());
        auto second = f.start();
        QVERIFY(!second->state().failure);
    }

    void aTerminalWithoutConfigurationShowsTheFailure()
    {
        SessionFixture f;
        // Makes loadConfiguration throw. The controller must still end its loading state, or the
        // screen would wait without showing a reason.
        f.repository.configuration.reset();
        auto c = f.start();
        QVERIFY(!c->state().isLoading);
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::configuration));
    }

    // ---- the draft queue ----

    void removingTheLastLineDeletesTheDraft()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c);
        // Uses the supervisor code of the fake repository, without which the line would not be
        // removed.
        await(c->removeLine(0, QStringLiteral("4826")));
        await(c->close());
        QCOMPARE(stored(f), std::nullopt);
        // Counts the calls to the store: the emptied cart leads to one removal and not to a save
        // of an empty draft.
        QCOMPARE(f.drafts->removes, 1);
    }

    void aFailedSaveIsReportedAndTheNextChangeSavesAgain()
    {
        SessionFixture f;
        auto c = f.start();
        f.drafts->fails = true;
        addLine(*c);
        // Adding does not wait for its save, so the failure turns up later and the check has to
        // run the event loop until it does.
        QTRY_COMPARE(c->state().failure, std::optional(LocalSalesFailure::database));
        QCOMPARE(c->state().lines.size(), 1); // the sale in memory is untouched
        f.drafts->fails = false;
        // A save carries the whole cart and not just the change. That is why the draft ends with
        // two lines although the save of the first one failed.
        addLine(*c, "5", 2);
        await(c->close());
        QCOMPARE(stored(f)->lines.size(), 2);
    }

    void closeWaitsForTheLastSave()
    {
        SessionFixture f;
        auto c = f.start();
        f.drafts->saveGate.closed = true;
        addLine(*c);         // its save waits
        addLine(*c, "5", 2); // queued behind it
        bool closed = false;
        // The lambda takes its values as parameters because it is a coroutine. Parameters are
        // copied into the coroutine's frame, while captures would live in the lambda object, which
        // is gone at the end of this statement.
        auto closing = [](LocalSalesController* controller, bool* done) -> QCoro::Task<> {
            co_await controller->close();
            *done = true;
        }(c.get(), &closed);
        QVERIFY(!closed); // nothing has been written yet, so nothing can have closed
        // Cleared before the signal, so that a save started after the first one passes the gate
        // and does not wait for a second signal.
        f.drafts->saveGate.closed = false;
        f.drafts->saveGate.open();
        QTRY_VERIFY(closed);
        QCOMPARE(stored(f)->lines.size(), 2);
    }

    // ---- cart ----

    void customerDiscountThenLineDiscountReprices()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "100");
        // The line discount comes first and the customer's is worked out on its result: 100 less 5
        // percent is 95, and 95 less 10 percent is 85.5. Adding the percentages would give 85.
        await(c->applyLineDiscount(QStringLiteral("4826"), 0, money("5")));
        QCOMPARE(c->state().lines[0].unitPrice, money("95"));
        await(c->addPayment(money("10"), std::nullopt, cash, QString()));
        LocalCustomer customer;
        customer.discountPercentage = money("10");
        c->selectCustomer(customer);
        QCOMPARE(c->state().lines[0].unitPrice, money("85.5"));
        // The tender of 10 was taken against the old total, so choosing the customer removes it.
        QVERIFY(c->state().payments.isEmpty());
    }

    void lineDiscountBounds_data()
    {
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("price"); // empty: invalidCheckout
        // The lower bound is excluded and the upper one included: 0 and 100.01 are refused, while
        // 100 is allowed and brings the price to 0.
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("100.01") << "100.01"
                                << "";
        QTest::newRow("100") << "100"
                             << "0";
        QTest::newRow("12.5") << "12.5"
                              << "87.5";
    }

    void lineDiscountBounds()
    {
        QFETCH(QString, percentage);
        QFETCH(QString, price);
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "100");
        // The temporary byte array lives until the end of the whole expression, long enough for
        // money to parse its characters.
        await(c->applyLineDiscount(QStringLiteral("4826"), 0, money(percentage.toLatin1().constData())));
        if (price.isEmpty()) {
            QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidCheckout));
            // A refused discount leaves the price as it was.
            QCOMPARE(c->state().lines[0].unitPrice, money("100"));
        } else {
            QCOMPARE(c->state().lines[0].unitPrice, money(price.toLatin1().constData()));
            // The code that allowed the discount stays on the line.
            QCOMPARE(c->state().lines[0].authorisationCode, std::optional(QStringLiteral("4826")));
        }
    }

    void quantityRules()
    {
        SessionFixture f;
        auto c = f.start();
        LocalSaleProduct weighed = test::product(3, "189.99");
        weighed.weighted = true;
        weighed.decimalQuantity = true;
        // A weighed line gets its quantity from measure divided by base: 1.500 / 1000 is 0.0015.
        // The temporary barcode joins product id, measure and base, with the measure's trailing
        // zeros dropped.
        c->addResolvedScan({.scan = test::scanOf(weighed), .measure = money("1.500"), .base = money("1000")});
        QCOMPARE(c->state().lines[0].temporaryBarcode, std::optional(QStringLiteral("TMP-3-1.5-1000")));
        QCOMPARE(c->state().lines[0].quantity, money("0.0015"));
        // The new quantity is a whole number and the product allows decimals, so it is not a
        // fraction that is refused here: a weighed line keeps its measured quantity.
        await(c->setQuantity(0, money("2"), QStringLiteral("4826")));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidQuantity));
        addLine(*c, "10", 4);
        // This product does not allow decimals, so 2.5 is refused even with a valid code.
        await(c->setQuantity(1, money("2.5"), QStringLiteral("4826")));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidQuantity));
        await(c->setQuantity(1, money("3"), QStringLiteral("0000")));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidAuthoriser));
        await(c->setQuantity(1, money("3"), QStringLiteral("4826")));
        // The accepted change also clears the failure left by the refused ones.
        QCOMPARE(c->state().lines[1].quantity, money("3"));
        QVERIFY(!c->state().failure);
    }

    void rfidTagsAreSoldOnce()
    {
        SessionFixture f;
        auto c = f.start();
        LocalScanResult scan = test::scanOf(test::product(5, "300"));
        scan.rfidTag = LocalRfidTag{1, QStringLiteral("E28011700000000000000001"), 5, scan.product.ean, {}, {}};
        c->addResolvedScan({.scan = scan, .quantity = Decimal::fromInt(1)});
        // The same tag a second time is refused, since a tag stands for one piece.
        c->addResolvedScan({.scan = scan, .quantity = Decimal::fromInt(1)});
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::rfidAlreadyScanned));
        // With a new id and tag the scan is no duplicate any more, which leaves the quantity of 2
        // as the reason for the next refusal.
        scan.rfidTag->id = 2;
        scan.rfidTag->tagId = QStringLiteral("E28011700000000000000002");
        c->addResolvedScan({.scan = scan, .quantity = Decimal::fromInt(2)});
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidCheckout));
        QCOMPARE(c->state().lines.size(), 1);
    }

    void dutyFreeLinesNeedTheirBillOfEntry()
    {
        SessionFixture f;
        f.repository.configuration->vatBranch = false;
        auto c = f.start();
        // The scan carries no bill of entry, which a branch with vatBranch off requires on its
        // lines.
        addLine(*c);
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::billOfEntryRequired));
        // A scan without a bill of entry is refused, so the bad line, with a reference but line
        // number -1, is put straight into the store. It is restored, and the check at posting has
        // to stop it before the repository is called.
        LocalSalesDraft draft;
        draft.transactionUuid = QStringLiteral("u-2");
        LocalSaleLine line;
        line.product = test::product(1, "10");
        line.quantity = Decimal::fromInt(1);
        line.unitPrice = money("10");
        line.boeRef = QStringLiteral("BOE1");
        line.boeLine = -1;
        draft.lines.append(line);
        await(f.drafts->store.save(draft, f.shiftNo, 20, f.clock.nowUtc()));
        auto restored = f.start();
        await(restored->postInvoice({}));
        QCOMPARE(restored->state().failure, std::optional(LocalSalesFailure::invalidCheckout));
        QVERIFY(f.repository.posted.isEmpty());
    }

    // ---- tenders ----

    void tenderLimits()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "100");
        // The sale is 100. Cash of 300.01 is refused and 300 is accepted below, so the limit
        // itself is still allowed.
        await(c->addPayment(money("300.01"), std::nullopt, cash, QString()));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cashOverTenderLimit));
        // A card gives no change, so one cent above the amount due is refused. The reference is
        // valid, which leaves the amount as the cause.
        await(c->addPayment(money("100.01"), CardCaptureMode::manual, card, QStringLiteral("1234")));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidCheckout));
        await(c->addPayment(money("300"), std::nullopt, cash, QString()));
        QVERIFY(!c->state().failure);
        // 300 paid on 100 leaves 200 to hand back, and with nothing due the next tender is
        // refused.
        QCOMPARE(c->state().change(), money("200"));
        await(c->addPayment(money("1"), std::nullopt, cash, QString()));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidCheckout)); // nothing is due
    }

    void manualCardReference_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("accepted");
        // A manual reference is four digits once outer blanks are cut off. The rows break that by
        // a letter and by length, and the last one passes after trimming.
        QTest::newRow("letters") << "12a4" << false;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("blanks around") << "  1234 " << true;
    }

    void manualCardReference()
    {
        QFETCH(QString, reference);
        QFETCH(bool, accepted);
        SessionFixture f;
        auto c = f.start();
        addLine(*c);
        // Half of the 100 due, so the amount cannot be what refuses the tender.
        await(c->addPayment(money("50"), CardCaptureMode::manual, card, reference));
        if (!accepted) {
            QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidCardReference));
            QVERIFY(c->state().payments.isEmpty());
        } else {
            // The trimmed form is stored, not the text as typed.
            QCOMPARE(c->state().payments[0].reference, QStringLiteral("1234"));
            QVERIFY(!c->state().payments[0].cardEvidence);
        }
        // Manual capture never reaches the terminal, whether the reference is accepted or not.
        QVERIFY(f.terminalSim.requests().isEmpty());
    }

    void terminalCardIsTakenOnTheTerminal()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "80");
        // Attached after the line was added, so the first state it records comes from the payment.
        QSignalSpy states(c.get(), &LocalSalesController::stateChanged);
        // No capture mode is given, and for this card type that means the terminal.
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(f.terminalSim.requests().size(), 1);
        const auto request = f.terminalSim.requests()[0];
        QCOMPARE(request.transactionType, QStringLiteral("PURCHASE"));
        // The first sale id of the fixture without its dashes, cut to 28 characters, with P1 for
        // the first purchase.
        QCOMPARE(request.transactionId,
                 QStringLiteral("0f8fad5bd9cb469fa165000000000001").left(28) + QStringLiteral("P1"));
        // Refers into the controller's state, so it is only good until the next change.
        const LocalSalePayment& payment = c->state().payments.at(0);
        QCOMPARE(payment.cardCaptureMode, std::optional(CardCaptureMode::terminal));
        QVERIFY(payment.cardEvidence && payment.cardEvidence->approved());
        QCOMPARE(payment.reference, card_tender::terminalReference(*payment.cardEvidence));
        QVERIFY(states.first().at(0).value<LocalSalesState>().isPosting); // busy while the terminal works
        QVERIFY(!c->state().isPosting);
    }

    void declinedOrUnconfiguredTerminalAddsNoTender()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "80");
        // The queued answer is for the next request. With nothing queued the simulator approves,
        // as in the test above.
        f.terminalSim.enqueue(CardTerminalSimAnswer::declined());
        await(c->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardTerminal));
        QVERIFY(c->state().payments.isEmpty());
        // A controller reads the host from the configuration it loads at start, so a second one is
        // needed to see it missing.
        f.repository.configuration->paymentTerminalHost.reset();
        auto noHost = f.start();
        await(noHost->addPayment(money("80"), std::nullopt, card, QString()));
        QCOMPARE(noHost->state().failure, std::optional(LocalSalesFailure::cardTerminal));
        QVERIFY(!noHost->state().isPosting);
        // Still the declined request alone: without a host the attempt ends before anything is
        // sent.
        QCOMPARE(f.terminalSim.requests().size(), 1);
    }

    void anApprovedCardIsNeverDroppedSilently()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "80");
        // Pays 50 of 80, so that a further line or a customer would still make sense for the sale.
        await(c->addPayment(money("50"), std::nullopt, card, QString()));
        QCOMPARE(c->state().payments.size(), 1);
        // A change that would empty the tenders is refused while the approved card is held.
        addLine(*c, "5", 2);
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardPaymentHeld));
        QCOMPARE(c->state().lines.size(), 1);
        c->selectCustomer(LocalCustomer{});
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardPaymentHeld));
        QVERIFY(!c->state().customer);
        // Removing it refunds it; a declined refund keeps it.
        f.terminalSim.enqueue(CardTerminalSimAnswer::declined());
        await(c->removePayment(0));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::cardTerminal));
        QCOMPARE(c->state().payments.size(), 1);
        // No answer is queued this time, so the refund is approved and the tender goes.
        await(c->removePayment(0));
        QVERIFY(c->state().payments.isEmpty());
        QCOMPARE(f.terminalSim.requests().last().transactionType, QStringLiteral("REFUND"));
        // The amount travels with two decimals, although the tender was entered as 50.
        QCOMPARE(f.terminalSim.requests().last().amount, QStringLiteral("50.00"));
        // With the card refunded nothing is held any more, and the change refused above goes
        // through.
        addLine(*c, "5", 2);
        QCOMPARE(c->state().lines.size(), 2);
    }

    // An id the terminal approved is never sent again for a new purchase: the card taken after a
    // refunded one gets an id of its own, and each refund names the purchase it takes back. After a
    // declined attempt the same id is tried again.
    void anApprovedCardIdIsNeverSentForANewPurchase()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "80");
        // Gives the transaction id of a request by its place in the order of sending, starting at
        // 0.
        const auto sent = [&f](int request) { return f.terminalSim.requests().at(request).transactionId; };
        await(c->addPayment(money("30"), std::nullopt, card, QString())); // P1
        await(c->addPayment(money("20"), std::nullopt, card, QString())); // P2
        await(c->removePayment(0));                                        // R1
        QCOMPARE(c->state().payments.size(), 1);
        f.terminalSim.enqueue(CardTerminalSimAnswer::declined());
        await(c->addPayment(money("30"), std::nullopt, card, QString())); // declined
        await(c->addPayment(money("30"), std::nullopt, card, QString())); // the same id again, approved
        await(c->removePayment(0));                                        // the P2 tender
        // Two purchases, a refund, the declined purchase, its repeat and the second refund.
        QCOMPARE(f.terminalSim.requests().size(), 6);
        QVERIFY(sent(0).endsWith(QLatin1String("P1")));
        QVERIFY(sent(1).endsWith(QLatin1String("P2")));
        QVERIFY(sent(2).endsWith(QLatin1String("R1")));
        // After the first refund one tender is left, so a number taken from the count of tenders
        // would be P2 again. P3 shows that approved purchases are counted even when they have been
        // refunded.
        QVERIFY2(sent(3).endsWith(QLatin1String("P3")), qPrintable(sent(3)));
        QCOMPARE(sent(4), sent(3));
        // The refund takes its number from the purchase it reverses, here P2.
        QVERIFY2(sent(5).endsWith(QLatin1String("R2")), qPrintable(sent(5)));
        QCOMPARE(QSet<QString>({sent(0), sent(1), sent(3)}).size(), 3);
    }

    void creditNotesShareTheirBalance()
    {
        SessionFixture f;
        // The key is in upper case because the fake turns the typed number into upper case before
        // looking it up.
        f.creditNotes.notes.insert(QStringLiteral("CN-1"),
                                   ValidatedCreditNote{QStringLiteral("CN-1"), money("100"), money("100"), false, {}});
        auto c = f.start();
        addLine(*c, "200");
        await(c->addPayment(money("60"), std::nullopt, creditNote, QStringLiteral("cn-1")));
        // The note holds 100 and 60 are used, so 50 more is refused while the 30 below fits. Both
        // spellings must count as the same note, or each would have the full balance.
        await(c->addPayment(money("50"), std::nullopt, creditNote, QStringLiteral(" CN-1 ")));
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::invalidCreditNote));
        await(c->addPayment(money("30"), std::nullopt, creditNote, QStringLiteral(" CN-1 ")));
        QCOMPARE(c->state().payments.size(), 2);
        // The rest of the 200 after the two credit note tenders of 60 and 30.
        await(c->addPayment(money("110"), std::nullopt, cash, QString()));
        await(c->postInvoice({}));
        QVERIFY(c->state().posted);
        // Two tenders on one note give a single print with their sum, 90 used and 10 left.
        QCOMPARE(f.creditNotePrinter.printed.size(), 1);
        QCOMPARE(f.creditNotePrinter.printed[0].amountUsed, money("90"));
        QCOMPARE(f.creditNotePrinter.printed[0].remainingBalance, money("10"));
        QVERIFY(f.repository.posted[0].payments[0].creditNote);
    }

    // ---- posting ----

    void debtorSalesPostNoTenders()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "50");
        // Taken on purpose: a sale on account has to leave the tender out of both the posted
        // command and the receipt.
        await(c->addPayment(money("20"), std::nullopt, cash, QString()));
        await(c->postDebtor({}));
        QVERIFY(f.repository.posted[0].payments.isEmpty());
        QVERIFY(f.receiptPrinter.printed[0].payments.isEmpty());
    }

    void aPrintFailureAfterPostingIsNoFailure()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "50");
        // The printer throws after the repository has recorded the sale. Reporting that as a
        // failure would invite posting the same sale again, so it only sets receiptPrintFailed.
        f.receiptPrinter.fails = true;
        await(c->postInvoice({}));
        QVERIFY(c->state().posted);
        QVERIFY(c->state().receiptPrintFailed);
        QVERIFY(!c->state().failure);
        // Read without closing the controller, so the draft must already be removed when posting
        // returns.
        QCOMPARE(stored(f), std::nullopt); // the posted sale's draft is gone
    }

    void aPostedSalesUuidIsNeverReused()
    {
        SessionFixture f;
        auto c = f.start();
        addLine(*c, "50");
        const QString first = c->state().transactionUuid;
        f.repository.postGate.closed = true;
        // Started but not awaited. It runs up to the closed gate, which lets the test look at the
        // controller in the middle of posting.
        auto posting = c->postInvoice({});
        QVERIFY(c->state().isPosting);
        addLine(*c, "7", 2); // locked while posting
        QCOMPARE(c->state().lines.size(), 1);
        // The flag is cleared for the second sale below too, which would otherwise stop at the
        // gate.
        f.repository.postGate.closed = false;
        f.repository.postGate.open();
        // A task can only be moved, not copied, hence the move into await.
        await(std::move(posting));
        QVERIFY(c->state().posted);
        QCOMPARE(f.repository.posted[0].lines.size(), 1);
        // The next change starts a new sale.
        addLine(*c, "7", 2);
        QVERIFY(c->state().transactionUuid != first);
        QCOMPARE(c->state().lines.size(), 1);
        QVERIFY(!c->state().posted);
        await(c->postInvoice({}));
        // The second sale is posted under its new id, which keeps findRecorded able to tell the
        // two apart.
        QCOMPARE(f.repository.posted[1].transactionUuid, c->state().transactionUuid);
    }

    // ---- customers ----

    void customerCreationNeedsTheErp()
    {
        SessionFixture f;
        // Creation asks the sync status first. createAnswer is left empty, and the count of 0
        // confirms that the repository is not reached when the ERP is offline.
        f.syncStatus.state = ExternalSyncState::offline;
        auto c = f.start();
        QCOMPARE(await(c->createCustomer(LocalCustomerDraft{})), std::nullopt);
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::customerRequiresOnline));
        QCOMPARE(f.repository.createCalls, 0);
    }

    void aPendingCreationIsFinishedFirst()
    {
        SessionFixture f;
        auto c = f.start();
        int waits = 0;
        f.repository.createAnswer = [&waits](const LocalCustomerDraft&) -> LocalCustomer {
            // The exception carries a function that finishes the creation later. The controller
            // keeps it as pending and calls it on the next attempt.
            throw CustomerCreationRefreshException([&waits]() -> QCoro::Task<LocalCustomer> {
                ++waits;
                LocalCustomer created;
                created.id = 900;
                created.surname = QStringLiteral("M***");
                // The customer is passed as a parameter, so the coroutine owns a copy and does not
                // depend on the local variable.
                return [](LocalCustomer customer) -> QCoro::Task<LocalCustomer> { co_return customer; }(created);
            });
        };
        LocalCustomerDraft first;
        first.surname = QStringLiteral("Mokoena");
        QCOMPARE(await(c->createCustomer(first)), std::nullopt);
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::customerSyncPending));
        QVERIFY(c->hasPendingCustomerCreation());
        LocalCustomerDraft second;
        second.surname = QStringLiteral("Dlamini");
        // A different draft is given, but the pending creation goes first: the result is customer
        // 900 of the first draft, and createCalls stays at 1 because the second draft is not sent.
        const auto created = await(c->createCustomer(second));
        QCOMPARE(created->id, 900); // the first customer, finished
        QCOMPARE(f.repository.createCalls, 1);
        QCOMPARE(waits, 1);
        QVERIFY(!c->hasPendingCustomerCreation());
        QVERIFY(!c->state().failure);
        QVERIFY(!c->state().customer); // not selected
        // Nothing is pending any more, so a retry has no customer to return.
        QCOMPARE(await(c->retryCustomerSync()), std::nullopt);
    }

    void searchFailuresAreLookupFailures()
    {
        SessionFixture f;
        auto c = f.start();
        // No searchAnswer is set, so the repository throws. The caller gets an empty list and
        // learns from the failure that this is not a search without matches.
        QVERIFY(await(c->searchCustomers(QStringLiteral("nkosi"))).isEmpty());
        QCOMPARE(c->state().failure, std::optional(LocalSalesFailure::customerLookupFailed));
    }

    void identifiersAndReferences()
    {
        // The dashes go, the rest is cut to 28 characters, and P with the index plus one is added:
        // index 0 gives P1.
        QCOMPARE(card_tender::paymentTransactionId(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), 0),
                 QStringLiteral("0f8fad5bd9cb469fa16570867728P1"));
        // A short id is not padded, and index 9 gives the two-digit P10.
        QCOMPARE(card_tender::paymentTransactionId(QStringLiteral("ab-c"), 9), QStringLiteral("abcP10"));
        CardPaymentEvidence evidence;
        evidence.rrn = QStringLiteral("123");
        evidence.transactionId = QStringLiteral("T1");
        // Both numbers are joined with a space, and members of the evidence that were not set add
        // nothing.
        QCOMPARE(card_tender::terminalReference(evidence), QStringLiteral("RRN:123 TXN:T1"));
    }
};

// Runs the tests on a QCoreApplication without a GUI, which supplies the event loop that the
// awaited tasks and the QTRY checks depend on.
QTEST_GUILESS_MAIN(TestLocalSalesController)
#include "tst_local_sales_controller.moc"
