/*
 * Checks the small values and rules a sale is built from, each on its own, with no cart and no
 * database opened. Tests with many cases take their rows from a matching _data slot, while the
 * others build a value, copy or convert it and compare the whole result with what was expected.
 * Much of the detail lies at the edges: blanks, letter case, absent values, rounding and the
 * largest number a field accepts. Each test makes its own values, so none depends on another
 * having run before it.
 */
#include "features/sales/data/sales_row_values.h"
#include "features/sales/domain/bill_of_entry_barcode.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/local_scan_result.h"
#include "features/sales/domain/local_transaction_kind.h"
#include "features/sales/domain/sale_line_rules.h"
#include "money/domain/card_capture_mode.h"
#include "money/domain/local_pay_type.h"
#include "support/decimal.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QHash>
#include <QtTest>

#include <limits>

using namespace valtora;
using valtora::test::dec;

class TestSalesModel : public QObject {
    Q_OBJECT

private slots:
    // ---- pay types ----

    void payTypeKinds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("creditNote");
        // clang-format off

        QTest::newRow("CC") << "CC" << "Visa" << true << false;
        QTest::newRow("CCARD") << "CCARD" << "" << true << false;
        QTest::newRow("CREDIT_CARD") << "CREDIT_CARD" << "" << true << false;
        // CARD counts anywhere in the code, while CC has to be the whole code, as the ACCT row
        // shows.
        QTest::newRow("code containing CARD") << "GIFTCARD" << "" << true << false;
        // For the card test the code is trimmed and its case ignored.
        QTest::newRow("code with blanks, lower case") << " cc " << "" << true << false;
        QTest::newRow("description mentions a card") << "DB" << "Debit CARD" << true << false;
        QTest::newRow("cash") << "CA" << "Cash" << false << false;
        QTest::newRow("credit note") << "CN" << "Credit note" << false << true;
        QTest::newRow("credit note in lower case") << "cn" << "" << false << true;
        // The credit-note test compares the code as it stands: blanks make it another code.
        QTest::newRow("credit note with a blank") << "CN " << "" << false << false;
        // "Account" holds the letters CC too, so the description is searched for CARD but not for
        // CC.
        QTest::newRow("CC inside another word is not a card") << "ACCT" << "Account" << false << false;
        // clang-format on
    }

    void payTypeKinds()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        // isCash stays false in every row, the cash one included, so the two answers below rest on
        // the code and the description.
        const LocalPayType payType{.id = 1, .code = code, .description = description, .isCash = false};
        // QTEST compares with the named column of the current row, which is why card and
        // creditNote are not fetched first.
        QTEST(payType.isCard(), "card");
        QTEST(payType.isCreditNote(), "creditNote");
    }

    // ---- cart line ----

    void lineTotalRoundsHalfAwayFromZero_data()
    {
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        // clang-format off

        QTest::newRow("whole") << "85.50" << "2" << "171";
        // 0.25 × 0.5 is 0.125, exactly half a cent, and goes up to 0.13; rounding halves to the
        // even digit would give 0.12.
        QTest::newRow("half a cent up") << "0.25" << "0.5" << "0.13";
        QTest::newRow("weighed") << "12.99" << "0.755" << "9.81"; // 9.80745
        // 3.33 × 1.001 is 3.33333, and the third decimal, 3, is dropped.
        QTest::newRow("fraction below half") << "3.33" << "1.001" << "3.33"; // 3.33333
        // clang-format on
    }

    void lineTotalRoundsHalfAwayFromZero()
    {
        LocalSaleLine line;
        QFETCH(QString, unitPrice);
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        line.unitPrice = dec(qPrintable(unitPrice));
        line.quantity = dec(qPrintable(quantity));
        QCOMPARE(line.totalAt(), dec(qPrintable(total)));
    }

    void lineCopyReplacesOnlyWhatTheCashierMayChange()
    {
        LocalSaleLine line;
        line.product.id = 42;
        line.quantity = dec("1");
        line.unitPrice = dec("10");
        // The tag, the temporary barcode and the bill of entry are filled in so that a copy which
        // lost one of them would differ from the original below.
        line.rfidTag = LocalRfidTag{
            .id = 5, .tagId = QStringLiteral("T"), .productId = 42, .ean = {}, .boeRef = {}, .boeLine = {}};
        line.temporaryBarcode = QStringLiteral("W600-1");
        line.boeRef = QStringLiteral("BOE1");
        line.boeLine = 3;

        // In the set of changes nullopt means "keep", so the unit price stays 10. An empty QString
        // is a value like any other and replaces the code.
        const LocalSaleLine changed = line.copyWith({.quantity = dec("2"),
                                                     .unitPrice = std::nullopt,
                                                     .discountPercentage = dec("5"),
                                                     .authorisationCode = QString()});
        QCOMPARE(changed.quantity, dec("2"));
        QCOMPARE(changed.unitPrice, dec("10"));
        QCOMPARE(changed.discountPercentage, dec("5"));
        // The code is present but empty, which is not equal to nullopt; the copy must not turn the
        // one into the other.
        QCOMPARE(changed.authorisationCode, std::optional<QString>(QString()));
        QCOMPARE(changed.product, line.product);
        QCOMPARE(changed.rfidTag, line.rfidTag);
        QCOMPARE(changed.temporaryBarcode, line.temporaryBarcode);
        QCOMPARE(changed.boeRef, line.boeRef);
        QCOMPARE(changed.boeLine, line.boeLine);
        // An empty set of changes has to give back an equal line.
        QCOMPARE(line.copyWith({}), line);
    }

    // ---- customer, kinds ----

    void customerDefaultsAndDebtorTest()
    {
        LocalCustomer customer;
        QCOMPARE(customer.type, QStringLiteral("CASH"));
        QVERIFY(!customer.cashOnly);
        QCOMPARE(customer.balance, Decimal());
        QVERIFY(!customer.isDebtor());
        // Blanks and lower case are both used here, since the debtor test has to ignore both.
        customer.type = QStringLiteral(" debtor ");
        QVERIFY(customer.isDebtor());

        const LocalCustomer withPassport = customer.copyWith(QStringLiteral("A1234567"));
        QCOMPARE(withPassport.receiptPassportNumber, QStringLiteral("A1234567"));
        // The expected customer is built by changing one field of the original, so comparing whole
        // customers also catches a copy that loses or alters another compared field.
        LocalCustomer expected = customer;
        expected.receiptPassportNumber = QStringLiteral("A1234567");
        QCOMPARE(withPassport, expected);
    }

    void textForms()
    {
        // The two text forms differ: a transaction kind is written with its type name and a dot, a
        // capture mode as the bare word.
        QCOMPARE(toText(LocalTransactionKind::invoice), QStringLiteral("LocalTransactionKind.invoice"));
        QCOMPARE(toText(LocalTransactionKind::quotation), QStringLiteral("LocalTransactionKind.quotation"));
        QCOMPARE(toText(LocalTransactionKind::layby), QStringLiteral("LocalTransactionKind.layby"));
        QCOMPARE(toText(LocalTransactionKind::debtor), QStringLiteral("LocalTransactionKind.debtor"));
        QCOMPARE(toText(CardCaptureMode::terminal), QStringLiteral("terminal"));
        QCOMPARE(toText(CardCaptureMode::manual), QStringLiteral("manual"));
    }

    void scanResultAsksForATagOnlyWhenTagsAreOffered()
    {
        LocalScanResult result;
        QVERIFY(!result.requiresRfidSelection());
        // A tag with nothing filled in is enough, because the question depends on whether the list
        // has an entry and not on what the entry says.
        result.availableTags.append(LocalRfidTag{});
        QVERIFY(result.requiresRfidSelection());
    }

    // ---- access and shift values ----

    void registrationsCompareAndHashByAllSevenFields()
    {
        const TerminalRegistration a = test_registration();
        TerminalRegistration b = a;
        QCOMPARE(a, b);
        // QHash looks a key up by its hash first, so values that compare equal must also hash
        // equal, or an entry could be stored and not found again.
        QCOMPARE(qHash(a), qHash(b));
        // b now differs from a in this one flag, which must be enough to make it another key.
        b.useRefund = true;
        QVERIFY(a != b);
        QHash<TerminalRegistration, int> byTerminal;
        byTerminal.insert(a, 1);
        byTerminal.insert(b, 2);
        // Had the flag been left out of the comparison, the second insert would have replaced the
        // first value and the size would be 1.
        QCOMPARE(byTerminal.size(), 2);
        QCOMPARE(byTerminal.value(a), 1);

        const LocalEmployee anna{
            .id = 1, .loginName = QStringLiteral("anna"), .displayName = QStringLiteral("Anna Smith")};
        QCOMPARE(anna, anna);
        // Same id and login name but another display name: employees are compared by all of these,
        // not by id alone. The extra parentheses keep the preprocessor from splitting the macro's
        // argument at the commas inside the braces.
        QVERIFY(anna !=
                (LocalEmployee{.id = 1, .loginName = QStringLiteral("anna"), .displayName = QStringLiteral("anna")}));
    }

    void shiftCopyReplacesOnlyTheEndTime()
    {
        const LocalShift open{.id = 4,
                              .shiftNo = QStringLiteral("SFTJHB2Z-000041"),
                              .startTime = QDateTime(QDate(2024, 5, 1), QTime(8, 0)),
                              .endTime = std::nullopt,
                              .branchId = 10,
                              .branchName = QStringLiteral("Main"),
                              .terminalNo = 2,
                              .employeeId = 7,
                              .cashierName = QStringLiteral("Anna Smith")};
        const QDateTime end(QDate(2024, 5, 1), QTime(17, 30));
        const LocalShift closed = open.copyWith(end);
        QCOMPARE(closed.endTime, std::optional<QDateTime>(end));
        // Only the end time is changed on the expected shift, so the comparison fails if the copy
        // touches another compared field, such as the start time or the cashier.
        LocalShift expected = open;
        expected.endTime = end;
        QCOMPARE(closed, expected);
        QVERIFY(closed != open);
    }

    // ---- compact number text ----

    void compactText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("compact");
        // clang-format off

        QTest::newRow("trailing zeros") << "2.500" << "2.5";
        // When only zeros follow the point, the point goes as well.
        QTest::newRow("point with only zeros") << "3.0" << "3";
        // Zeros are dropped only after a decimal point; stripping them from the end of any text
        // would turn 10 into 1 and 1000 into 1.
        QTest::newRow("whole number keeps its zero") << "10" << "10";
        QTest::newRow("hundreds") << "1000" << "1000";
        QTest::newRow("small") << "0.0500" << "0.05";
        QTest::newRow("measure") << "1.500" << "1.5";
        // clang-format on
    }

    void compactText()
    {
        QFETCH(QString, value);
        QTEST(compact(dec(qPrintable(value))), "compact");
    }

    // ---- bill of entry ----

    void billOfEntryRule_data()
    {
        // Both values are optional, so a row can tell an absent line number from 0, which is
        // accepted.
        QTest::addColumn<std::optional<qint64>>("line");
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::addColumn<QString>("failure");
        // clang-format off

        using OptLine = std::optional<qint64>;
        using OptRef = std::optional<QString>;
        QTest::newRow("complete") << OptLine(3) << OptRef(QStringLiteral("BOE77")) << QString();
        QTest::newRow("line 0") << OptLine(0) << OptRef(QStringLiteral("BOE77")) << QString();
        // 2147483647 is the largest signed 32-bit number. The line is held in 64 bits, so the last
        // row can go one past it and be refused instead of wrapping to a negative number.
        QTest::newRow("largest line") << OptLine(2147483647) << OptRef(QStringLiteral("B")) << QString();
        QTest::newRow("no reference") << OptLine(3) << OptRef() << QStringLiteral("required");
        QTest::newRow("blank reference") << OptLine(3) << OptRef(QStringLiteral("  ")) << QStringLiteral("required");
        // Either half being absent, or a reference of blanks, counts as "required"; a line number
        // that is there but out of range counts as "invalid".
        QTest::newRow("no line") << OptLine() << OptRef(QStringLiteral("BOE77")) << QStringLiteral("required");
        QTest::newRow("negative line") << OptLine(-1) << OptRef(QStringLiteral("BOE77")) << QStringLiteral("invalid");
        QTest::newRow("line too large") << OptLine(2147483648LL) << OptRef(QStringLiteral("BOE77"))
            << QStringLiteral("invalid");
        // clang-format on
    }

    void billOfEntryRule()
    {
        QFETCH(std::optional<qint64>, line);
        QFETCH(std::optional<QString>, reference);
        QFETCH(QString, failure);
        if (failure.isEmpty()) {
            // No assertion is needed: if the rule throws here, the uncaught exception fails the
            // test.
            requireBillOfEntry(line, reference);
        } else if (failure == QLatin1String("required")) {
            // The macro passes only when this exception, or one derived from it, is thrown;
            // returning normally fails the row.
            QVERIFY_THROWS_EXCEPTION(BillOfEntryRequiredException, requireBillOfEntry(line, reference));
        } else {
            QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException, requireBillOfEntry(line, reference));
        }
    }

    void billOfEntryBarcode_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<qint64>("line");
        // clang-format off

        QTest::newRow("plain") << "600-BOE77-3" << true << "600" << "BOE77" << qint64(3);
        // Each part is trimmed on its own, while the blank inside "BOE 77" belongs to the
        // reference and stays. The line "003" is read as 3.
        QTest::newRow("blanks around and inside") << "  600- BOE 77 -003 " << true << "600" << "BOE 77" << qint64(3);
        // The first dash ends the barcode and the last one starts the line number; what lies
        // between is the reference, dashes included: 600, BOE-77-A, 12.
        QTest::newRow("dashes in the reference") << "600-BOE-77-A-12" << true << "600" << "BOE-77-A" << qint64(12);
        QTest::newRow("largest line") << "1-R-2147483647" << true << "1" << "R" << qint64(2147483647);
        // The value of the line number decides and not its length, so leading zeros may make it
        // longer than the ten digits of the limit.
        QTest::newRow("leading zeros of a large line") << "1-R-0002147483647" << true << "1" << "R"
            << qint64(2147483647);
        QTest::newRow("line too large") << "1-R-2147483648" << false << "" << "" << qint64(0);
        QTest::newRow("blank reference") << "600- -3" << false << "" << "" << qint64(0);
        QTest::newRow("empty reference") << "600--3" << false << "" << "" << qint64(0);
        // Two dashes are needed, so an ordinary code with one dash is not taken for a bill of
        // entry.
        QTest::newRow("one dash") << "600-3" << false << "" << "" << qint64(0);
        QTest::newRow("no barcode") << "-BOE77-3" << false << "" << "" << qint64(0);
        QTest::newRow("letters in the barcode") << "W600-BOE77-3" << false << "" << "" << qint64(0);
        QTest::newRow("letters in the line") << "600-BOE77-3a" << false << "" << "" << qint64(0);
        QTest::newRow("no line") << "600-BOE77-" << false << "" << "" << qint64(0);
        // Number parsers commonly accept a leading sign, so the line has to be checked for digits
        // before it is converted.
        QTest::newRow("signed line") << "600-BOE77-+3" << false << "" << "" << qint64(0);
        // These full-width digits count as digits in Unicode, and QChar::isDigit would accept
        // them; the parser must accept 0 to 9 only.
        QTest::newRow("non-ASCII digits") << QStringLiteral("６００-BOE77-3") << false << "" << "" << qint64(0);
        // clang-format on
    }

    void billOfEntryBarcode()
    {
        QFETCH(QString, scan);
        QFETCH(bool, parsed);
        const auto result = BillOfEntryBarcode::parse(scan);
        QCOMPARE(result.has_value(), parsed);
        // The remaining columns of a refused row are only fillers, and an empty optional must not
        // be dereferenced.
        if (!parsed) return;
        QTEST(result->barcode, "barcode");
        QTEST(result->boeRef, "reference");
        QTEST(result->boeLine, "line");
    }

    // ---- stored values ----

    void storedValueConversions()
    {
        using namespace sales_row;
        using sqlite::Value;
        // Reals are cut towards zero and not rounded down, so -7.9 gives -7 and not -8.
        QCOMPARE(integer(Value(7.9)), qint64(7));
        QCOMPARE(integer(Value(-7.9)), qint64(-7));
        QCOMPARE(integer(Value(" 12 ")), qint64(12));
        // The same 7.9 that gives 7 as a real gives 0 as text, because text has to be a whole
        // number to be read.
        QCOMPARE(integer(Value("7.9")), qint64(0));
        QCOMPARE(integer(Value("abc")), qint64(0));
        QCOMPARE(integer(Value(nullptr)), qint64(0));
        // 1e300 does not fit in 64 bits, and casting such a double to an integer is undefined in
        // C++, so the range has to be checked before the conversion.
        QCOMPARE(integer(Value(1e300)), qint64(0));
        QVERIFY(boolean(Value(1)));
        QVERIFY(boolean(Value(1.0)));
        // Only 1 counts as true, so another non-zero number is false, unlike in a C++ condition.
        QVERIFY(!boolean(Value(2)));
        QVERIFY(!boolean(Value("")));

        QCOMPARE(text(Value(nullptr)), QString());
        QCOMPARE(text(Value("  MAIN ")), QStringLiteral("MAIN"));
        QCOMPARE(text(Value(12)), QStringLiteral("12"));
        // Text that is empty after trimming becomes nullopt here, while text gives an empty string
        // for null.
        QCOMPARE(optionalText(Value(" ")), std::optional<QString>());

        // The double nearest to 0.1 is slightly more than 0.1, so the conversion has to go through
        // its short decimal text and not through its exact binary value.
        QCOMPARE(decimal(Value(0.1)), dec("0.1"));
        // A number this small is often printed as 1e-05, so the exponent form has to come out
        // right too.
        QCOMPARE(decimal(Value(0.00001)), dec("0.00001"));
        QCOMPARE(decimal(Value(" 12.50 ")), dec("12.5"));
        // Text that is no number gives 0 and does not throw, as null does on the next line.
        QCOMPARE(decimal(Value("twelve")), Decimal());
        QCOMPARE(decimal(Value(nullptr)), Decimal());

        QCOMPARE(bytes(Value(sqlite::Blob{{1, 2, 3}})), std::optional<QByteArray>(QByteArray("\x01\x02\x03", 3)));
        // An empty blob counts as no bytes at all, and so does a text value on the next line, even
        // though it has content.
        QCOMPARE(bytes(Value(sqlite::Blob{})), std::optional<QByteArray>());
        QCOMPARE(bytes(Value("logo")), std::optional<QByteArray>());

        // Money is bound as a number: a real when it has decimals, an integer otherwise.
        QCOMPARE(number(dec("12.50")), Value(12.5));
        // The value decides and not the way it is written: 171.00 has decimals on paper but is
        // whole, so it is bound as an integer.
        QCOMPARE(number(dec("171.00")), Value(171));
        QCOMPARE(number(dec("-200")), Value(-200));
    }

private:
    // Being outside the private slots, this helper is not run as a test. It returns a fresh value
    // each time, with useRefund false so that the test can turn it on to make a second, different
    // registration.
    static TerminalRegistration test_registration()
    {
        return TerminalRegistration{.id = 20,
                                    .branchId = 10,
                                    .branchName = QStringLiteral("Main Street"),
                                    .terminalNo = 2,
                                    .useDebtor = true,
                                    .useLayBuy = false,
                                    .useRefund = false};
    }
};

// Creates a QCoreApplication without any GUI, so the tests also run where there is no display.
QTEST_GUILESS_MAIN(TestSalesModel)
#include "tst_sales_model.moc"
