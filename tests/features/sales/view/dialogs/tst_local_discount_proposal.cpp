// What an entered discount comes to, by kind, with the rounding and cutting rules of exact money.

#include "features/sales/domain/local_discount_proposal.h"

#include <QtTest>

using namespace valtora;

// Lets the enum travel through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(valtora::LocalDiscountInputKind)

namespace {
// The text must be a valid number: the parse result is dereferenced without a check.
Decimal money(const QString& text)
{
    return *Decimal::parse(text.toStdString());
}
} // namespace

class TestLocalDiscountProposal : public QObject {
    Q_OBJECT

private slots:
    void calculate_data()
    {
        QTest::addColumn<LocalDiscountInputKind>("kind");
        QTest::addColumn<QString>("oldPrice");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("proposed");
        QTest::addColumn<QString>("newPrice");
        QTest::addColumn<QString>("percentage");
        const auto percentage = LocalDiscountInputKind::percentage;
        const auto amount = LocalDiscountInputKind::amount;
        const auto newPrice = LocalDiscountInputKind::newPrice;

        // 10% of 99.99 is 9.999, leaving 89.991, which becomes 89.99. The price thus falls by
        // 10.00, and 10.00 of 99.99 is 10.001%: the percentage follows from the rounded price, not
        // from what was entered.
        QTest::newRow("10% of 99.99 keeps its odd percentage") << percentage << "99.99" << "10" << true << "89.99"
                                                              << "10.001";
        // 50 less 12.345 is 37.655, which becomes 37.66. The discount really given is 12.34, or
        // 24.68% of 50.
        QTest::newRow("amount rounded to the cent") << amount << "50" << "12.345" << true << "37.66" << "24.68";
        QTest::newRow("new price 60 of 80") << newPrice << "80" << "60" << true << "60" << "25";
        // 0.05% of 10 is 0.005, so the price would still be 10.00 in cents; a discount that
        // changes nothing is no proposal.
        QTest::newRow("a percentage too small to move a cent") << percentage << "10" << "0.05" << false << "" << "";
        QTest::newRow("exactly 100%") << percentage << "10" << "100" << true << "0" << "100";
        QTest::newRow("above 100%") << percentage << "10" << "100.01" << false << "" << "";
        QTest::newRow("amount equal to the price") << amount << "10" << "10" << true << "0" << "100";
        QTest::newRow("amount above the price") << amount << "10" << "10.01" << false << "" << "";
        QTest::newRow("new price equal to the old") << newPrice << "10" << "10" << false << "" << "";
        QTest::newRow("new price above the old") << newPrice << "10" << "12" << false << "" << "";
        // 0.001 comes to 0 in cents, so the price drops by the full 10.
        QTest::newRow("new price of a tenth of a cent") << newPrice << "10" << "0.001" << true << "0" << "100";
        QTest::newRow("zero value") << percentage << "10" << "0" << false << "" << "";
        QTest::newRow("zero old price") << percentage << "0" << "10" << false << "" << "";
        QTest::newRow("negative old price") << amount << "-5" << "1" << false << "" << "";
        // 1/3 off 1.00: 0.67 stays, 0.33 off is 33%.
        QTest::newRow("percentage that does not terminate") << newPrice << "3" << "2" << true << "2" << "33.333333";
        // 1 off 7 is 14.2857142...%, of which six decimals are kept.
        QTest::newRow("percentage cut, not rounded, at the sixth place") << newPrice << "7" << "6" << true << "6"
                                                                   << "14.285714";
    }

    // For a refused input only the absence of a proposal is checked; the empty price and
    // percentage columns are not read as numbers.
    void calculate()
    {
        QFETCH(LocalDiscountInputKind, kind);
        QFETCH(QString, oldPrice);
        QFETCH(QString, value);
        QFETCH(bool, proposed);
        QFETCH(QString, newPrice);
        QFETCH(QString, percentage);
        const std::optional<LocalDiscountProposal> answer =
            LocalDiscountProposal::calculate(kind, money(oldPrice), money(value));
        QCOMPARE(answer.has_value(), proposed);
        if (!proposed) return;
        // Compared as text, so the form counts too: 60, not 60.00.
        QCOMPARE(QString::fromStdString(answer->newPrice.toString()), newPrice);
        QCOMPARE(QString::fromStdString(answer->percentage.toString()), percentage);
    }
};

// No widgets are involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLocalDiscountProposal)
#include "tst_local_discount_proposal.moc"
