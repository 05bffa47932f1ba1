// The sale screen as a till, inside the signed-in dashboard at the terminal sizes: after a long sale
// the scan field, the last lines whole, the total and "Complete sale" show together without
// scrolling the page, at a VAT branch and at a duty-free branch with its passenger strip; the line
// just scanned is the selected one.

#include "features/dashboard/signed_in_state.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/screen_fixture.h"
#include "features/sales/view/workspace/sales_cart_panel.h"
#include "features/sync/view/sync_status_strip.h"
#include "l10n/app_translations.h"
#include "support/keyboard.h"
#include "support/page_fit.h"
#include "ui/widgets/company_elided_label.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// Where the widget lies in its window, and the first widget round it that cuts it off, if any: the
// window itself, or the viewport of a scroll area it is scrolled out of.
QString cutOffBy(const QWidget* widget)
{
    if (!widget->isVisible()) return QStringLiteral("hidden");
    for (const QWidget* around = widget->parentWidget(); around != nullptr; around = around->parentWidget()) {
        const QRect mapped(widget->mapTo(around, QPoint(0, 0)), widget->size());
        if (!around->rect().contains(mapped)) {
            return QStringLiteral("%1 at (%2, %3) %4x%5 in the window, cut off by %6 (%7x%8)")
                .arg(widget->objectName())
                .arg(widget->mapTo(widget->window(), QPoint(0, 0)).x())
                .arg(widget->mapTo(widget->window(), QPoint(0, 0)).y())
                .arg(widget->width())
                .arg(widget->height())
                .arg(around->objectName().isEmpty() ? QString::fromLatin1(around->metaObject()->className())
                                                    : around->objectName())
                .arg(around->width())
                .arg(around->height());
        }
    }
    return {};
}

} // namespace

class TestSaleScreenLayout : public QObject {
    Q_OBJECT

private slots:
    void theScanFieldTheLastLinesAndTheTotalShowTogether_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dutyFree");
        QTest::addColumn<int>("lastLines");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("resumed"); // the sale was there before the page opened
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale es(QLocale::Spanish, QLocale::Spain);
        QTest::newRow("Rosebank, 1280x800") << QSize(1280, 800) << false << 8 << en << false;
        QTest::newRow("airport, 1280x800") << QSize(1280, 800) << true << 8 << en << false;
        QTest::newRow("Rosebank, 800x600") << QSize(800, 600) << false << 3 << en << false;
        QTest::newRow("airport, 800x600") << QSize(800, 600) << true << 3 << en << false;
        // The Spanish texts are longer: the sale card widens for its buttons, and the till still shows
        // what it must. (At the airport the Spanish bill-of-entry detail takes a second line.)
        QTest::newRow("Rosebank, 1280x800, Spanish") << QSize(1280, 800) << false << 8 << es << false;
        QTest::newRow("Rosebank, 800x600, Spanish") << QSize(800, 600) << false << 3 << es << false;
        QTest::newRow("airport, 800x600, Spanish") << QSize(800, 600) << true << 3 << es << false;
        QTest::newRow("resumed sale, airport, 800x600") << QSize(800, 600) << true << 3 << en << true;
        QTest::newRow("resumed sale, Rosebank, 1280x800") << QSize(1280, 800) << false << 8 << en << true;
    }
    void theScanFieldTheLastLinesAndTheTotalShowTogether()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dutyFree);
        QFETCH(int, lastLines);
        QFETCH(QLocale, locale);
        QFETCH(bool, resumed);
        installAppLocalization(locale);
        constexpr int scans = 12;
        ScreenFixture f;
        f.repository.configuration->vatBranch = !dutyFree;
        for (int i = 1; i <= scans; ++i) {
            LocalSaleProduct item = product(i, "149.99");
            item.description = QStringLiteral("Product %1, a description of the length a catalogue gives").arg(i);
            LocalScanResult scan = scanOf(item);
            if (dutyFree) {
                scan.boeRef = QStringLiteral("BOE202604");
                scan.boeLine = i;
            }
            f.repository.scans.insert(QStringLiteral("60%1").arg(i, 2, 10, QLatin1Char('0')), scan);
        }
        f.startController();
        const auto code = [](int i) { return QStringLiteral("60%1").arg(i, 2, 10, QLatin1Char('0')); };
        if (resumed) {
            for (int i = 1; i <= scans; ++i) {
                const std::optional<LocalScanResult> scan = f.repository.scans.value(code(i));
                f.controller->addResolvedScan({.scan = *scan, .quantity = Decimal::fromInt(1)});
            }
        }

        DashboardServices services;
        services.logout = [] {};
        services.configureSync = [](qint64, qint64) {};
        services.appResumed = [] {};
        services.createStatusStrip = [](std::function<void()> openDetails) {
            return new SyncStatusStrip(std::move(openDetails));
        };
        services.pages[DashboardSection::pointOfSale] = [&f](const DashboardPageContext&) -> QWidget* {
            return new LocalSalesPage(*f.controller, f.dialogs);
        };
        DashboardPage page(signedInDashboardState(QStringLiteral("thandi"), true, true, true), services);
        page.resize(size);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.select(DashboardSection::pointOfSale);
        QTRY_VERIFY(page.findChild<QWidget*>(QStringLiteral("sales_scan_input")));
        QTRY_VERIFY(page.findChild<QWidget*>(QStringLiteral("sales_scan_input"))->hasFocus());

        for (int i = 1; i <= scans && !resumed; ++i) {
            type(page, code(i));
            press(page, Qt::Key_Return);
            QTRY_COMPARE(f.controller->state().lines.size(), i);
        }
        QCOMPARE(f.controller->state().lines.size(), scans);
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("sales_duty_free_bar"))->isVisible() == dutyFree);

        QStringList names{QStringLiteral("sales_scan_input"), QStringLiteral("sales_total"),
                          QStringLiteral("sales_open_payments")};
        for (int line = scans - lastLines; line < scans; ++line)
            names.append(QStringLiteral("sales_cart_line_") + QString::number(line));
        for (const QString& name : names) {
            QWidget* widget = nullptr;
            for (QWidget* candidate : page.findChildren<QWidget*>(name))
                if (candidate->isVisible()) widget = candidate;
            QVERIFY2(widget, qPrintable(name));
            QTRY_VERIFY2(cutOffBy(widget).isEmpty(), qPrintable(cutOffBy(widget)));
        }
        // The scan hint is shown whole, by whole sentences, or by the whole words of its first and
        // "…"; never cut inside a word, never left empty.
        const auto* hint = page.findChild<CompanyElidedLabel*>(QStringLiteral("sales_scan_hint"));
        QVERIFY(hint);
        const QString shownHint = hint->displayedText();
        const QString keptHint = shownHint.endsWith(QChar(0x2026)) ? shownHint.chopped(1) : shownHint;
        QVERIFY2(!keptHint.isEmpty() && hint->text().startsWith(keptHint) &&
                     (keptHint.size() == hint->text().size() || keptHint.endsWith(QLatin1Char('.')) ||
                      hint->text().at(keptHint.size()) == QLatin1Char(' ')),
                 qPrintable(shownHint));
        QVERIFY2(hint->fontMetrics().horizontalAdvance(shownHint) <= hint->contentsRect().width(), qPrintable(shownHint));
        // The customer bar's title and buttons are read whole: beside each other where both fit on
        // one line, else the buttons under the title (the Spanish texts are longer).
        auto* customerBar = page.findChild<QWidget*>(QStringLiteral("sales_customer_bar"));
        QVERIFY(customerBar);
        QTRY_VERIFY2(cutTexts(*customerBar).isEmpty(), qPrintable(cutTexts(*customerBar).join(QLatin1Char('\n'))));
        // The line just scanned is the selected one.
        auto* cart = page.findChild<SalesCartPanel*>(QStringLiteral("sales_cart_panel"));
        QVERIFY(cart);
        QCOMPARE(cart->selectedLine(), std::optional<int>(scans - 1));
    }
};

QTEST_MAIN(TestSaleScreenLayout)
#include "tst_sale_screen_layout.moc"
