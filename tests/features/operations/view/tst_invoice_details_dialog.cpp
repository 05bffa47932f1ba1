// The invoice details dialog shows the ERP's texts as they were typed: markup in an invoice number,
// a customer's name, a line's description or barcode is never read as rich text.

#include "features/operations/view/invoice_details_dialog.h"
#include "ui/theme/company_theme.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace valtora;

namespace {

InvoiceDetails plainInvoice()
{
    InvoiceDetails details;
    details.header = InvoiceDetailsHeader{QStringLiteral("INVJHB1Z000101"),
                                          QDateTime(QDate(2026, 12, 14), QTime(10, 15)),
                                          100.0,
                                          15.0,
                                          115.0,
                                          QStringLiteral("Karoo"),
                                          QStringLiteral("Outfitters")};
    InvoiceDetailsLine line;
    line.line = 1;
    line.ean = QStringLiteral("6009014800563");
    line.productDescription = QStringLiteral("Leather belt, brown");
    line.quantity = 1;
    line.price = 115.0;
    line.totalAt = 115.0;
    details.lines.append(line);
    return details;
}

} // namespace

class TestInvoiceDetailsDialog : public QObject {
    Q_OBJECT

private slots:
    // `field` takes the markup; `shown` is the text the dialog must show for it, character for
    // character.
    void erpTextsShowAsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("invoice number") << "invoiceNo"
                                        << "<b>INV</b>&amp;101";
        QTest::newRow("customer's name") << "customer"
                                         << "<b>Karoo</b> <i>Outfitters</i>";
        QTest::newRow("line description") << "lineDescription"
                                          << "<a href=\"x\">Belt</a>";
        QTest::newRow("product description") << "productDescription"
                                             << "<h1>Belt</h1>";
        QTest::newRow("barcode") << "ean"
                                 << "<s>6009014800563</s>";
    }

    void erpTextsShowAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        InvoiceDetails details = plainInvoice();
        InvoiceDetailsLine& line = details.lines[0];
        if (field == QLatin1String("invoiceNo")) details.header.invoiceNo = shown;
        if (field == QLatin1String("customer")) {
            details.header.firstName = QStringLiteral("<b>Karoo</b>");
            details.header.surname = QStringLiteral("<i>Outfitters</i>");
        }
        if (field == QLatin1String("lineDescription")) line.lineDescription = shown;
        if (field == QLatin1String("productDescription")) line.productDescription = shown;
        if (field == QLatin1String("ean")) line.ean = shown;

        InvoiceDetailsDialog dialog(details);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QList<QLabel*> showing;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == shown && label->isVisible()) showing.append(label);
        }
        QCOMPARE(showing.size(), 1);
        QCOMPARE(showing[0]->textFormat(), Qt::PlainText);
    }

    // At the size the dialog asks for (a screen with room), every column of the lines, the total
    // the last, shows without scrolling sideways; on a smaller screen it fits the screen.
    void theWholeTableShows()
    {
        InvoiceDetailsDialog dialog(plainInvoice());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QSize room = dialog.screen()->availableGeometry().size();
        QVERIFY(dialog.width() <= room.width() && dialog.height() <= room.height());
        dialog.setMinimumSize(0, 0);
        dialog.resize(dialog.sizeHint());
        QTRY_COMPARE(dialog.size(), dialog.sizeHint());
        auto* scroll = dialog.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyCompanyTheme(app, buildCompanyTheme());
    TestInvoiceDetailsDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_invoice_details_dialog.moc"
