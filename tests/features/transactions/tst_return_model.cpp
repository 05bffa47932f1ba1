// The return model's derived values and copies.

#include "features/transactions/domain/return_failures.h"
#include "features/transactions/domain/return_types.h"
#include "support/decimal.h"

#include <QtTest>

using namespace valtora;
using valtora::test::dec;

// Pins the small rules of the return model using values built in place, with no database, network
// or printer. A slot ending in _data fills a table, and Qt Test then runs the slot of the same
// name once per row, so adding a case means adding a row. The copy and enumeration slots have no
// table and run once. The failure messages are produced while the table is being filled, which
// leaves the matching slot a plain comparison of two strings.
class TestReturnModel : public QObject {
    Q_OBJECT

private slots:
    void customerDetails_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("fullName");
        // The padding goes from both parts and one space joins them: " Thandi " and " Nkosi" give
        // "Thandi Nkosi".
        QTest::newRow("all given") << " Thandi " << " Nkosi" << "0825550101" << true << "Thandi Nkosi";
        // With the surname empty, no joining space may be left behind, so the result is "Thandi"
        // and not "Thandi ".
        QTest::newRow("first name alone") << "  Thandi  " << "" << "0825550101" << false << "Thandi";
        QTest::newRow("surname alone") << "" << " Nkosi " << "0825550101" << false << "Nkosi";
        // A phone of spaces alone counts as missing. It makes the details incomplete but leaves
        // the full name untouched.
        QTest::newRow("blank phone") << "Thandi" << "Nkosi" << "   " << false << "Thandi Nkosi";
    }

    void customerDetails()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, surname);
        QFETCH(QString, phone);
        const ReturnCustomerDetails details{firstName, surname, phone};
        QTEST(details.isComplete(), "complete");
        QTEST(details.fullName(), "fullName");
    }

    void vatPercentage_data()
    {
        QTest::addColumn<QString>("beforeTax");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("expected");
        // There is nothing to divide by here, so the expected answer is 0 even though the VAT is
        // 1.
        QTest::newRow("nothing before tax") << "0" << "1" << "0";
        QTest::newRow("a third, cut at six places") << "3" << "1" << "0.333333";
        // The result is a fraction, not a number out of a hundred: 15 / 100 gives 0.15.
        QTest::newRow("fifteen percent") << "100" << "15" << "0.15";
        QTest::newRow("signs ignored") << "-100" << "-15" << "0.15";
    }

    void vatPercentage()
    {
        QFETCH(QString, beforeTax);
        QFETCH(QString, vat);
        QFETCH(QString, expected);
        ReturnInvoiceLine line;
        // The byte array from toUtf8() lives until the end of the statement, so the pointer stays
        // valid while dec reads it.
        line.lineTotalBt = dec(beforeTax.toUtf8().constData());
        line.vatAmount = dec(vat.toUtf8().constData());
        // Comparing text also fixes the number of decimals: "0.15" passes where "0.150000" would
        // fail.
        QCOMPARE(QString::fromStdString(line.vatPercentage().toString()), expected);
    }

    void commandCopies()
    {
        ReturnCommand command;
        command.transactionUuid = QStringLiteral("6f1c2b9e-8d0a-4c1e-9b7a-1e2d3c4b5a69");
        command.selectedLineIds = {3, 5};
        // Without arguments the copy must equal its source, which also exercises the equality of
        // the whole command.
        QCOMPARE(command.copyWith(), command);

        const ReturnCommand numbered = command.copyWith(QStringLiteral("INVJHB2Z-000003"));
        QCOMPARE(numbered.transactionUuid, command.transactionUuid);
        QCOMPARE(numbered.returnInvoiceNo, std::optional<QString>(QStringLiteral("INVJHB2Z-000003")));
        QCOMPARE(numbered.selectedLineIds, command.selectedLineIds);

        // The empty first argument means "keep what is there", and the source has no number to
        // keep. The given set replaces {3, 5} outright; it is not merged with it.
        const ReturnCommand narrowed = command.copyWith(std::nullopt, std::set<qint64>{5});
        QCOMPARE(narrowed.selectedLineIds, std::set<qint64>{5});
        QVERIFY(!narrowed.returnInvoiceNo);
    }

    void resultCopyReplacesOnlyWhatIsGiven()
    {
        ReturnResult result;
        result.invoiceNo = QStringLiteral("INVJHB2Z-000003");
        result.creditNoteNo = QStringLiteral("CN-1");
        // The inner pair starts with a string, so the JSON library builds an object with the key
        // "header" rather than an array.
        const auto snapshot = nlohmann::ordered_json{{"header", nlohmann::ordered_json::object()}};
        // The snapshot comes first and is given in both calls. Leaving out the credit note number
        // keeps "CN-1".
        const ReturnResult kept = result.copyWith(snapshot);
        QCOMPARE(kept.creditNoteNo, result.creditNoteNo);
        QCOMPARE(*kept.postedSnapshot, snapshot);
        const ReturnResult replaced = result.copyWith(snapshot, QStringLiteral("CN-2"));
        QCOMPARE(replaced.creditNoteNo, std::optional<QString>(QStringLiteral("CN-2")));
    }

    void enumerationTexts()
    {
        // The text carries the type name before the value, so renaming either one changes the
        // string and fails here.
        QCOMPARE(toText(ReturnDisposition::debtorReturn), QStringLiteral("ReturnDisposition.debtorReturn"));
        QCOMPARE(toText(ReturnSource::online), QStringLiteral("ReturnSource.online"));
        QCOMPARE(toText(ReturnFailureStage::reserveNumber), QStringLiteral("ReturnFailureStage.reserveNumber"));
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const InvalidReturnException invalid(QStringLiteral("snapshot.header.type"), QStringLiteral("RFD"),
                                             QStringLiteral("CNT"));
        QTest::newRow("invalid data") << QString::fromUtf8(invalid.what())
                                      << "snapshot.header.type: expected=RFD; actual=CNT";
        // The exception is a temporary, and the text of what() is copied into a QString before it
        // is destroyed.
        QTest::newRow("storage") << QString::fromUtf8(ReturnStorageException(5, QStringLiteral("database is locked")).what())
                                 << "SQLite 5: database is locked";
        QTest::newRow("refused with status")
            << QString::fromUtf8(
                   OnlineReturnRejectedException(std::nullopt, QStringLiteral("No stock"), 422, QStringLiteral("/p")).what())
            << "ERP 422 /p: No stock";
        // A refusal made from a local check has neither status nor path. Their separators stay,
        // hence the two spaces in "ERP  :".
        QTest::newRow("check wrapped as refusal")
            << QString::fromUtf8(OnlineReturnRejectedException::invalid(invalid).what())
            << "ERP  : snapshot.header.type: expected=RFD; actual=CNT";
        QTest::newRow("unavailable")
            << QString::fromUtf8(OnlineReturnUnavailableException(QStringLiteral("/p"), QStringLiteral("receiveTimeout")).what())
            << "ERP unavailable: /p (receiveTimeout)";
        // The cause is captured first and its own message ends up in parentheses after the invoice
        // number, so both remain readable in one line.
        QTest::newRow("outcome unknown")
            << QString::fromUtf8(OnlineReturnOutcomeUnknownException(
                                     returnFailureCause(OnlineReturnUnavailableException(
                                         QStringLiteral("/p"), QStringLiteral("connectionError"))),
                                     QStringLiteral("INVJHB2Z-000003"))
                                     .what())
            << "ERP return outcome unconfirmed: INVJHB2Z-000003 (ERP unavailable: /p (connectionError))";
    }

    void failureTexts()
    {
        QFETCH(QString, text);
        QTEST(text, "expected");
    }
};

QTEST_GUILESS_MAIN(TestReturnModel)
#include "tst_return_model.moc"
