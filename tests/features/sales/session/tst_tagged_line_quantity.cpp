// A tag stands for one item. Wherever a tagged line of another quantity is tried, by the scan, by a
// change of quantity or by posting a sale restored with it, the cashier is told the same failure in
// the same words, and nothing of the sale changes. The controller runs over the real sales
// repository on a seeded operational database, so posting checks the line itself.

#include "session_fixture.h"
#include "support/await.h"

#include "features/sales/engine/posting_checks.h"
#include "features/sales/engine/posting_fixture.h"

#include <QtTest>

using namespace valtora;
using test::await;
using namespace valtora::test::posting;

namespace {

// Written out in full and not taken from the code under test, so a change of the wording on one of
// the three ways shows up here.
const QString cartText = QStringLiteral("Check the cart and payments. The transaction is incomplete or invalid.");

// The jacket under its tag 2 (no bill of entry), as a restored sale holds it.
LocalSaleLine restoredJacket(const Decimal& quantity)
{
    // Must be the jacket that tagCode(2) resolves to in the other two cases, so that all three try
    // the same item. Its price of 100 is what the cash payment below covers.
    LocalSaleLine line = taggedJacket(2);
    line.product.ean = QStringLiteral("800");
    line.product.description = QStringLiteral("Jacket");
    line.product.price = dec("100");
    line.product.basePrice = dec("100");
    line.quantity = quantity;
    return line;
}

// Gives "none" when there is no failure, so a comparison fails with readable text and an empty
// optional is never read.
QString failureText(const LocalSalesState& state)
{
    return state.failure ? toText(*state.failure) : QStringLiteral("none");
}

} // namespace

class TestTaggedLineQuantity : public QObject {
    Q_OBJECT

private slots:
    void aTagSellsOneItemWhereverItIsTried_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("sells");
        // Three ways times four quantities gives twelve rows, named like "scan 0.5". Only quantity
        // 1 sells; more, a fraction and zero are all refused.
        for (const char* where : {"scan", "change quantity", "post"}) {
            const auto row = [where](const char* quantity, bool sells) {
                QTest::addRow("%s %s", where, quantity)
                    << QString::fromLatin1(where) << QString::fromLatin1(quantity) << sells;
            };
            row("1", true);
            row("2", false);
            row("0.5", false);
            row("0", false);
        }
    }

    void aTagSellsOneItemWhereverItIsTried()
    {
        QFETCH(QString, where);
        QFETCH(QString, quantity);
        QFETCH(bool, sells);
        const Decimal sold = dec(qPrintable(quantity));

        test::SessionFixture f;
        PostingRig rig;
        // The supervisor may also change the cart (POS function 1).
        rig.db().exec("INSERT INTO pos_function (id, description) VALUES (1, 'Cart');"
                      "INSERT INTO user_function (id, employee_id, pos_function_id, permission) VALUES (9, 2, 1, 1)");
        LocalSalesControllerParts parts = f.parts();
        // Filled by position from the fixture's parts, with the rig's real repository in place of
        // the fixture's, and with the registration, cashier and shift that match the seeded
        // database.
        LocalSalesControllerParts onDatabase{rig.repository(),
                                             parts.syncStatus,
                                             parts.cardTerminal,
                                             parts.receiptPrinter,
                                             parts.creditNotes,
                                             parts.creditNotePrinter,
                                             {},
                                             test::SalesDatabase::registration(),
                                             cashier(),
                                             openShift(),
                                             parts.newUuid,
                                             parts.draftStore,
                                             parts.clock,
                                             parts.journal};
        if (where == QLatin1String("post")) {
            LocalSalesDraft draft;
            draft.transactionUuid = QStringLiteral("restored-1");
            draft.lines = {restoredJacket(sold)};
            // Has to be saved before the controller starts, because initialize() restores it, and
            // under the same shift and registration, or it would not belong to this session.
            await(f.drafts->store.save(draft, openShift().shiftNo, onDatabase.registration.id, f.clock.nowUtc()));
        }
        LocalSalesController c(onDatabase);
        await(c.initialize());
        // Holds for restored quantities of 2, 0.5 and 0 as well: restoring does not judge the
        // line, so the refusal is left to posting.
        QVERIFY2(!c.state().failure, qPrintable(failureText(c.state())));

        if (where == QLatin1String("post")) {
            if (sells) await(c.addPayment(dec("100"), std::nullopt, cashPayType(), QString()));
            await(c.postInvoice({}));
        } else {
            const std::optional<LocalScanResult> scan = await(c.resolveScan(tagCode(2)));
            QVERIFY(scan && scan->rfidTag);
            if (where == QLatin1String("scan")) {
                c.addResolvedScan({.scan = *scan, .quantity = sold});
            } else {
                // Starts from a valid line of one item, so that the change of quantity is the only
                // thing left to refuse.
                c.addResolvedScan({.scan = *scan, .quantity = Decimal::fromInt(1)});
                QCOMPARE(c.state().lines.size(), 1);
                await(c.setQuantity(0, sold, QString::fromLatin1(supervisorCode)));
            }
        }

        if (sells) {
            QVERIFY2(!c.state().failure, qPrintable(failureText(c.state())));
            QCOMPARE(c.state().lines.size(), 1);
            QCOMPARE(c.state().lines[0].quantity, sold);
            // Of the three ways only posting produces a posted sale; the other two leave an open
            // cart.
            QCOMPARE(c.state().posted.has_value(), where == QLatin1String("post"));
        } else {
            // Comes before the message is read: if there is no failure, this check ends the test
            // and the optional below is not touched.
            QCOMPARE(failureText(c.state()), toText(LocalSalesFailure::invalidCheckout));
            QCOMPARE(localSalesFailureMessage(*c.state().failure), cartText);
            QVERIFY(!c.state().posted);
            // An empty result means that no invoice header was written, so the refusal left
            // nothing behind in the database.
            QCOMPARE(rowsText(rig.db(), "SELECT invoice_no FROM invoice_header"), QString());
            if (where == QLatin1String("scan")) {
                QCOMPARE(c.state().lines.size(), 0);
            } else {
                QCOMPARE(c.state().lines.size(), 1);
                // Unchanged means something different for each way: a restored line keeps its
                // refused quantity, while a refused change leaves the 1 that was there before.
                QCOMPARE(c.state().lines[0].quantity, where == QLatin1String("post") ? sold : Decimal::fromInt(1));
            }
        }
        // Awaited while the fixture and the rig still exist, since the controller works on both
        // until it is closed.
        await(c.close());
    }
};

QTEST_GUILESS_MAIN(TestTaggedLineQuantity)
#include "tst_tagged_line_quantity.moc"
