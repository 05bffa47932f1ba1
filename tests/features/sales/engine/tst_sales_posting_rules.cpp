// The pure rules posting and the customer form rely on: the tender plan, terminal document
// numbers, customer name masking and the customer draft check.

#include "features/sales/domain/customer_names.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/payment_plan.h"
#include "support/decimal.h"
#include "till/terminal_document_number.h"

#include <QtTest>

#include <functional>

using namespace valtora;
using valtora::test::dec;

namespace {

// A tender written as kind:amount[:extra...]:
//   cash:A  card:A (terminal, approved)  declined:A (terminal, ISO 05)  nomode:A (card without capture mode)
//   manual:A:REF (manual card)  manualevidence:A:REF  cn:A:NUMBER:BALANCE[:REFERENCE]  usedcn:A:NUMBER:BALANCE
//   nocn:A:NUMBER (credit note not confirmed)  cheque:A (neither cash nor card)
LocalSalePayment tender(const QString& text)
{
    // Splitting keeps blanks and empty parts, and the parts are read by position, so a kind must
    // be written with the parts its branch reads: manual:50 without a reference would run past the
    // end of the list.
    const QStringList parts = text.split(u':');
    const QString kind = parts.at(0);
    LocalSalePayment payment;
    payment.amount = dec(parts.at(1));
    if (kind == QLatin1String("cash")) {
        payment.payType =
            LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
    } else if (kind == QLatin1String("cheque")) {
        payment.payType = LocalPayType{
            .id = 4, .code = QStringLiteral("CQ"), .description = QStringLiteral("Cheque"), .isCash = false};
    } else if (kind.contains(QLatin1String("cn"))) {
        // Matches cn, usedcn and nocn alike. It stands before the card branch, which takes
        // whatever kind is left over.
        payment.payType = LocalPayType{
            .id = 3, .code = QStringLiteral("CN"), .description = QStringLiteral("Credit note"), .isCash = false};
        // Without a fifth part the reference repeats the note's own number, so cn:50:CN1:80 refers
        // to CN1, while cn:50:CN1:80:CN2 refers to CN2 and holds the note CN1.
        payment.reference = parts.size() > 4 ? parts.at(4) : parts.at(2);
        // For nocn the validated note stays unset, and its text needs no balance part because part
        // 3 is not read.
        if (kind != QLatin1String("nocn")) {
            // The one balance part fills both amount and balance, so cn:50:CN1:80 tenders 50 from
            // a note of 80 with 80 left.
            payment.creditNote = ValidatedCreditNote{.number = parts.at(2),
                                                     .amount = dec(parts.at(3)),
                                                     .balance = dec(parts.at(3)),
                                                     .used = kind == QLatin1String("usedcn"),
                                                     .invoiceNo = QString()};
        }
    } else {
        // Reached by card, declined, nomode and both manual kinds, and also by a misspelt kind,
        // which would pass as a card without a capture mode.
        payment.payType =
            LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Card"), .isCash = false};
        // Built for each card kind but attached only below; nomode leaves with neither a capture
        // mode nor evidence.
        CardPaymentEvidence evidence;
        evidence.isoResponseCode = kind == QLatin1String("declined") ? QStringLiteral("05") : QStringLiteral("00");
        if (kind == QLatin1String("card") || kind == QLatin1String("declined")) {
            payment.cardCaptureMode = CardCaptureMode::terminal;
            payment.cardEvidence = evidence;
        } else if (kind.startsWith(QLatin1String("manual"))) {
            payment.cardCaptureMode = CardCaptureMode::manual;
            payment.reference = parts.at(2);
            // The evidence carries the approved code 00 here, so the tender differs from a plain
            // manual card only in having evidence at all.
            if (kind == QLatin1String("manualevidence")) payment.cardEvidence = evidence;
        }
    }
    return payment;
}

QList<LocalSalePayment> tenders(const QString& list)
{
    // Empty parts are skipped so that "" gives an empty list, the case of no tenders, instead of
    // one tender without an amount. Trimming takes only the outer blanks of an item, so the blank
    // after the last colon in "manual:50: 1234 " stays in the reference.
    QList<LocalSalePayment> result;
    for (const QString& item : list.split(u',', Qt::SkipEmptyParts))
        result.append(tender(item.trimmed()));
    return result;
}

// The rows of a plan as "amount,amount,...".
QString rowsOf(const PaymentPlan& plan)
{
    // Rows keep the plan's order, and a change row shows up as a negative amount, as in
    // 100,250,-200. The tables expect amounts without trailing zeros: a tender of 100.00 reads
    // 100.
    QStringList rows;
    for (const AppliedPayment& applied : plan.payments)
        rows.append(QString::fromStdString(applied.amount.toString()));
    return rows.join(u',');
}

// The kind of failure, or "" when the plan was made; the plan's rows and change in `outcome`.
QString failureOf(const std::function<PaymentPlan()>& plan, QString& outcome)
{
    // The plan comes as a function so that it is made inside this try. An exception of a type not
    // listed below is not turned into a text but leaves the function.
    try {
        const PaymentPlan made = plan();
        // Written only when a plan was made; after a failure the caller's text is left as it was.
        outcome = rowsOf(made) + QStringLiteral(" change ") + QString::fromStdString(made.change.toString());
        return QString();
    } catch (const InvalidCheckoutException&) {
        return QStringLiteral("invalidCheckout");
    } catch (const InvalidCreditNoteException&) {
        return QStringLiteral("invalidCreditNote");
    } catch (const InvalidManualCardReferenceException&) {
        return QStringLiteral("invalidManualCardReference");
    } catch (const CashOverTenderLimitException&) {
        return QStringLiteral("cashOverTenderLimit");
    }
}

} // namespace

// Qt Test runs the private slots and pairs each table with its test by name:
// invoiceTenderPlan_data() feeds invoiceTenderPlan(), once per row. The column names must equal
// the names fetched in the test, and the column types the fetched types.
class TestSalesPostingRules : public QObject {
    Q_OBJECT

private slots:
    // The two cash rows at the edge of the limit in the table below are computed from this value
    // and must change with it.
    void changeLimitIs200() { QCOMPARE(PaymentRules::maxCashChange, Decimal::fromInt(200)); }

    void invoiceTenderPlan_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("tenders");
        QTest::addColumn<QString>("expected"); // rows and change, or the failure
        // clang-format off

        QTest::newRow("exact cash") << "150" << "cash:150" << "150 change 0";
        // 100 + 250 is 200 more than 150, exactly the limit, so the change is allowed and follows
        // as a row of -200 that brings the sum back to 150.
        QTest::newRow("card then cash with the full change") << "150.00" << "card:100.00,cash:250.00" << "100,250,-200 change 200";
        QTest::newRow("cash one cent beyond the limit") << "150.00" << "card:100.00,cash:250.01" << "cashOverTenderLimit";
        // The cash alone would be fine with 50 change; it is the card following a covered total
        // that is refused.
        QTest::newRow("tender after the total is covered") << "150.00" << "cash:200.00,card:10.00" << "invalidCheckout";
        // 50 + 101 is 1 above the total, and only cash may go over it; the cheque in the next row
        // shows the same for a tender that is neither cash nor card.
        QTest::newRow("card above the amount due") << "150" << "cash:50,card:101" << "invalidCheckout";
        QTest::newRow("cheque above the amount due") << "150" << "cheque:151" << "invalidCheckout";
        QTest::newRow("short") << "150" << "cash:100,card:49.99" << "invalidCheckout";
        QTest::newRow("no tenders") << "150" << "" << "invalidCheckout";
        QTest::newRow("zero tender") << "150" << "cash:0,cash:150" << "invalidCheckout";
        // The two amounts add up to exactly 150, so the sign of the first one is the reason for
        // the refusal.
        QTest::newRow("negative tender") << "150" << "cash:-10,cash:160" << "invalidCheckout";
        // The two cards cover 66.66 and leave 33.33 due, so 40 in cash gives 6.67 change.
        QTest::newRow("split over three") << "99.99" << "card:33.33,manual:33.33:1234,cash:40" << "33.33,33.33,40,-6.67 change 6.67";
        QTest::newRow("declined card") << "50" << "declined:50" << "invalidCheckout";
        QTest::newRow("card without capture mode") << "50" << "nomode:50" << "invalidCheckout";
        QTest::newRow("manual card with three digits") << "50" << "manual:50:123" << "invalidManualCardReference";
        QTest::newRow("manual card with letters") << "50" << "manual:50:12a4" << "invalidManualCardReference";
        QTest::newRow("manual card with blanks around the digits") << "50" << "manual:50: 1234 " << "50 change 0";
        QTest::newRow("manual card with terminal evidence") << "50" << "manualevidence:50:1234" << "invalidManualCardReference";
        QTest::newRow("credit note") << "50" << "cn:50:CN1:80" << "50 change 0";
        QTest::newRow("credit note reference in other case and blanks") << "50" << "cn:50:CN1:80: cn1 " << "50 change 0";
        QTest::newRow("credit note of another number") << "50" << "cn:50:CN1:80:CN2" << "invalidCreditNote";
        QTest::newRow("credit note short of balance") << "100" << "cn:90:CN1:80,cash:10" << "invalidCreditNote";
        // Each tender is within the balance of 80 but together they take 90, so the balance has to
        // be counted across tenders of the same note. The next row takes 50 + 30, exactly 80, and
        // passes.
        QTest::newRow("credit note twice beyond its balance") << "100" << "cn:50:CN1:80,cn:40:CN1:80,cash:10" << "invalidCreditNote";
        QTest::newRow("credit note twice within its balance") << "100" << "cn:50:CN1:80,cn:30:CN1:80,cash:20" << "50,30,20 change 0";
        QTest::newRow("used credit note") << "50" << "usedcn:50:CN1:80" << "invalidCreditNote";
        QTest::newRow("unconfirmed credit note") << "50" << "nocn:50:CN1" << "invalidCreditNote";
        // clang-format on
    }

    void invoiceTenderPlan()
    {
        QFETCH(QString, total);
        // This local text hides the helper function of the same name, which is why the call below
        // is written ::tenders.
        QFETCH(QString, tenders);
        QFETCH(QString, expected);
        QString outcome;
        const QString failure =
            failureOf([&] { return PaymentPlan::forInvoice(::tenders(tenders), dec(total)); }, outcome);
        // One column holds both kinds of expectation: the failure name if there was one, otherwise
        // the rows and change.
        QCOMPARE(failure.isEmpty() ? outcome : failure, expected);
    }

    void changeRowRepeatsTheOverTenderingCash()
    {
        // 100 + 60 is 10 above 150. The plan gets a third row that carries the cash tender again
        // with -10, so the rows sum to 100 + 60 - 10 = 150.
        const PaymentPlan plan = PaymentPlan::forInvoice(tenders(QStringLiteral("card:100,cash:60")), dec("150"));
        QCOMPARE(plan.payments.size(), 3);
        QCOMPARE(plan.payments.at(2).payment, plan.payments.at(1).payment);
        QCOMPARE(plan.payments.at(2).amount, dec("-10"));
        QCOMPARE(plan.sum(), dec("150"));
    }

    void laybyTenderPlan_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("tenders");
        QTest::addColumn<QString>("expected");
        // clang-format off

        QTest::newRow("one deposit") << "500" << "cash:100" << "100 change 0";
        QTest::newRow("two deposits") << "500" << "cash:100,card:50" << "100,50 change 0";
        // Deposits must stay below the total: 400 + 100 reaches 500 and is refused just like an
        // amount above it.
        QTest::newRow("deposits equal to the total") << "500" << "cash:400,card:100" << "invalidCheckout";
        QTest::newRow("deposits above the total") << "500" << "cash:600" << "invalidCheckout";
        QTest::newRow("no deposit") << "500" << "" << "invalidCheckout";
        QTest::newRow("zero deposit") << "500" << "cash:0" << "invalidCheckout";
        QTest::newRow("declined card deposit") << "500" << "declined:100" << "invalidCheckout";
        QTest::newRow("manual card deposit") << "500" << "manual:100:9876" << "100 change 0";
        // 50 + 40 is far below the total of 500 but above the note's balance of 80, so the balance
        // is counted across tenders here too.
        QTest::newRow("credit note beyond its balance") << "500" << "cn:50:CN1:80,cn:40:CN1:80" << "invalidCreditNote";
        // clang-format on
    }

    void laybyTenderPlan()
    {
        QFETCH(QString, total);
        QFETCH(QString, tenders);
        QFETCH(QString, expected);
        QString outcome;
        const QString failure =
            failureOf([&] { return PaymentPlan::forLayby(::tenders(tenders), dec(total)); }, outcome);
        QCOMPARE(failure.isEmpty() ? outcome : failure, expected);
    }

    // ---- terminal document numbers ----

    void documentNumbers_data()
    {
        QTest::addColumn<QString>("kind");
        // The counters in the rows carry the LL suffix because a value streamed into a row must
        // have exactly the type of its column.
        QTest::addColumn<qlonglong>("counter");
        QTest::addColumn<QString>("number");
        // clang-format off

        QTest::newRow("invoice") << "invoice" << 41LL << "INVMAIN2Z000041";
        QTest::newRow("quotation") << "quotation" << 41LL << "QTEMAIN2Z-000041";
        QTest::newRow("tender row") << "payment" << 41LL << "PAYMAIN2Z-000041";
        QTest::newRow("shift") << "shift" << 41LL << "SFTMAIN2Z-000041";
        QTest::newRow("payout") << "payout" << 1LL << "POTMAIN2Z-000001";
        // Return invoices share the INV prefix with invoices and differ by the hyphen, so the same
        // counter gives two distinct numbers.
        QTest::newRow("return invoice") << "returnInvoice" << 999999LL << "INVMAIN2Z-999999";
        // Six digits is the least width, not a limit: a longer counter is written out whole and
        // not cut.
        QTest::newRow("seven digits are kept") << "invoice" << 1234567LL << "INVMAIN2Z1234567";
        // clang-format on
    }

    void documentNumbers()
    {
        QFETCH(QString, kind);
        QFETCH(qlonglong, counter);
        // The table names the kinds as text; this turns them into the constants. A name absent
        // here would give a default-built kind, so a new row may need an entry.
        const QHash<QString, TerminalDocumentKind> kinds{
            {QStringLiteral("invoice"), TerminalDocumentKinds::invoice},
            {QStringLiteral("quotation"), TerminalDocumentKinds::quotation},
            {QStringLiteral("payment"), TerminalDocumentKinds::payment},
            {QStringLiteral("shift"), TerminalDocumentKinds::shift},
            {QStringLiteral("payout"), TerminalDocumentKinds::payout},
            {QStringLiteral("returnInvoice"), TerminalDocumentKinds::returnInvoice},
        };
        // The blanks around MAIN are deliberate: they must not appear in the number. QTEST reads
        // the expected value from the "number" column itself.
        QTEST(terminalDocumentNumber(kinds.value(kind), QStringLiteral(" MAIN "), 2, counter), "number");
    }

    void storedCountersBelowOneCountAsOne()
    {
        // The expected values are cast because QCOMPARE wants the same type on both sides.
        QCOMPARE(positiveSequence(0), qint64(1));
        QCOMPARE(positiveSequence(-7), qint64(1));
        QCOMPARE(positiveSequence(1), qint64(1));
        QCOMPARE(positiveSequence(42), qint64(42));
    }

    // ---- customer names ----

    void nameMasking_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // clang-format off

        QTest::newRow("plain") << "john" << "J***";
        QTest::newRow("blanks around") << "  maria " << "M***";
        // With the marker H1 and exactly three parts the middle part is masked, giving M. The rows
        // after it each break one condition and fall back to the first letter of the whole stored
        // text, H.
        QTest::newRow("hashed name") << "H1|maria|x" << "M***";
        QTest::newRow("hashed name with an empty middle") << "H1||x" << "H***";
        QTest::newRow("two parts only") << "H1|maria" << "H***";
        QTest::newRow("four parts") << "H1|maria|x|y" << "H***";
        QTest::newRow("other marker") << "H2|maria|x" << "H***";
        // Nothing is left after trimming, so the result is empty and not bare asterisks.
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("accented") << "élise" << "É***";
        // clang-format on
    }

    void nameMasking()
    {
        QFETCH(QString, stored);
        QTEST(maskCustomerName(stored), "shown");
    }

    void displayName()
    {
        // A company name wins over both personal names. Without one the names are joined by a
        // blank, and a missing first name must leave no blank in front.
        QCOMPARE(customerDisplayName(QStringLiteral("Acme Ltd"), QStringLiteral("J***"), QStringLiteral("S***")),
                 QStringLiteral("Acme Ltd"));
        QCOMPARE(customerDisplayName(QString(), QStringLiteral("J***"), QStringLiteral("S***")),
                 QStringLiteral("J*** S***"));
        QCOMPARE(customerDisplayName(QString(), QString(), QStringLiteral("S***")), QStringLiteral("S***"));
        QCOMPARE(customerDisplayName(QString(), QString(), QString()), QString());
    }

    // ---- customer drafts ----

    void customerDraftCheck_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("vatNo");
        QTest::addColumn<QString>("crn");
        QTest::addColumn<bool>("accepted");
        // clang-format off

        QTest::newRow("first name only") << "Ann" << "" << "" << "" << "" << "" << true;
        // Blanks and tabs count as empty, so this draft has no name at all.
        QTest::newRow("nothing but blanks") << "  " << " " << "\t" << "" << "" << "" << false;
        // Blanks around an address are tolerated, whereas one inside it is refused three rows
        // further down.
        QTest::newRow("surname and a good e-mail") << "" << "Lee" << "" << " lee@example.co.za " << "" << "" << true;
        QTest::newRow("e-mail without a point after the at sign") << "" << "Lee" << "" << "lee@example" << "" << "" << false;
        QTest::newRow("e-mail with two at signs") << "" << "Lee" << "" << "lee@x@example.com" << "" << "" << false;
        QTest::newRow("e-mail with a blank inside") << "" << "Lee" << "" << "lee @example.com" << "" << "" << false;
        QTest::newRow("e-mail without a name") << "" << "Lee" << "" << "@example.com" << "" << "" << false;
        QTest::newRow("company with both numbers") << "" << "" << "Acme" << "" << "4001" << "2001/1" << true;
        // A company needs both numbers, and the single blank given here counts as missing.
        QTest::newRow("company without registration number") << "" << "" << "Acme" << "" << "4001" << " " << false;
        QTest::newRow("company without VAT number") << "" << "" << "Acme" << "" << "" << "2001/1" << false;
        // clang-format on
    }

    void customerDraftCheck()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, surname);
        QFETCH(QString, company);
        QFETCH(QString, email);
        QFETCH(QString, vatNo);
        QFETCH(QString, crn);
        QFETCH(bool, accepted);
        LocalCustomerDraft draft;
        draft.firstName = firstName;
        draft.surname = surname;
        draft.company = company;
        draft.email = email;
        draft.vatNo = vatNo;
        draft.crn = crn;
        if (accepted) {
            // The check reports only by throwing, so returning normally is the pass; for refused
            // drafts the exception must be an InvalidCheckoutException.
            checkCustomerDraft(draft);
        } else {
            QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException, checkCustomerDraft(draft));
        }
    }
};

// Runs the tests with a core application and no GUI. The moc output is included after the class
// because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestSalesPostingRules)
#include "tst_sales_posting_rules.moc"
