// The sale screen: empty, with lines (a discounted line among them), with a customer and VAT-refund
// details, at a duty-free branch with the passenger's details, and while a sale posts; then each sale
// dialog over it (the same scenes as capture_sale_dialogs); in English and Spanish, at 1280x800 and
// 700x900; and as the cashier sees it inside the dashboard, with a sale of twelve lines at a VAT branch
// and at the airport's duty-free branch, at 1280x800, 800x600 and 700x900, with the payment dialog
// over it at 800x600. The screen runs over a real sale controller on
// the tests' stand-ins, so no database or ERP is needed.

#include "captures/capture_session.h"
#include "captures/sale_dialogs/sale_dialog_scenes.h"

#include "features/dashboard/signed_in_state.h"
#include "features/dashboard/view/dashboard_page.h"
#include "ui/dialogs/sale_dialog.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/modal_sale_dialogs.h"
#include "features/sales/view/screen_fixture.h"
#include "features/sync/view/sync_status_strip.h"
#include "ui/glyphs/glyph.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "support/await.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <QEventLoop>
#include <QTimer>

using namespace valtora;
using namespace valtora::test;

namespace {

enum class Scene { empty, lines, customer, dutyFree, posting };

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

LocalSaleProduct named(qint64 id, const char* price, const char* description)
{
    LocalSaleProduct p = product(id, price);
    p.description = QString::fromUtf8(description);
    return p;
}

void scan(ScreenFixture& f, const QString& code)
{
    const std::optional<LocalScanResult> result = await(f.controller->resolveScan(code));
    if (result) f.controller->addResolvedScan({.scan = *result, .quantity = Decimal::fromInt(1)});
}

void fill(ScreenFixture& f, bool dutyFree)
{
    LocalScanResult jeans = scanOf(named(1, "499.99", "Slim jeans, indigo, 32/34"));
    LocalScanResult biltong = scanOf(named(2, "389.99", "Beef biltong, sliced"));
    biltong.product.weighted = true;
    biltong.product.decimalQuantity = true;
    biltong.quantity = *Decimal::parse("0.35");
    biltong.temporaryBarcode = QStringLiteral("W6009015592467-0.350");
    LocalScanResult jacket = scanOf(named(3, "1299.00", "Leather jacket, cognac, size M"));
    jacket.rfidTag = LocalRfidTag{61, QStringLiteral("E28011700000000000000061"), 3, jacket.product.ean, {}, {}};
    if (dutyFree) {
        for (LocalScanResult* line : {&jeans, &biltong, &jacket}) {
            line->boeRef = QStringLiteral("BOE202604");
            line->boeLine = 7;
        }
        jacket.rfidTag->boeRef = QStringLiteral("BOE202604");
        jacket.rfidTag->boeLine = 1;
    }
    f.repository.scans.insert(QStringLiteral("1"), jeans);
    f.repository.scans.insert(QStringLiteral("2"), biltong);
    f.repository.scans.insert(QStringLiteral("3"), jacket);
    for (const char* code : {"1", "2", "3"})
        scan(f, QString::fromLatin1(code));
    if (!dutyFree) await(f.controller->applyLineDiscount(QStringLiteral("4826"), 0, Decimal::fromInt(10)));
}

void captureScene(capture::CaptureSession& session, Scene scene, const QSize& size, const QString& name)
{
    ScreenFixture f;
    if (scene == Scene::dutyFree) f.repository.configuration->vatBranch = false;
    f.repository.configuration->useSalesperson = false;
    f.startController();
    if (scene != Scene::empty) fill(f, scene == Scene::dutyFree);
    if (scene == Scene::customer) {
        LocalCustomer customer;
        customer.id = 2;
        customer.customerNo = QStringLiteral("D000001");
        customer.displayName = QStringLiteral("Karoo Outfitters (Pty) Ltd");
        customer.type = QStringLiteral("DEBTOR");
        customer.creditLimit = Decimal::fromInt(25000);
        f.controller->selectCustomer(customer);
        f.controller->setTaxDetails(ReceiptTaxDetails{QStringLiteral("A09876543"), QStringLiteral("12 Long Street")});
    }
    if (scene == Scene::dutyFree) f.controller->setDutyFreeDetails(completeDutyFree());
    if (scene == Scene::posting) {
        f.repository.postGate.closed = true;
        QCoro::connect(f.controller->postQuotation(QStringLiteral("4826"), receiptLabels()), f.controller.get(), [] {});
    }
    SalesWorkspace workspace(*f.controller, f.dialogs);
    workspace.show();
    settle();
    session.save(workspace, size, name);
    if (scene == Scene::posting) {
        f.repository.postGate.closed = false;
        f.repository.postGate.open();
        settle();
    }
}

// The sale section of a signed-in dashboard, a sale of twelve lines on it (at the duty-free branch,
// each with its bill of entry): what the cashier sees after the last scan. With `paying`, the payment
// dialog is open over it.
void captureInDashboard(capture::CaptureSession& session, const QSize& size, bool paying, const QString& name,
                        bool dutyFree = false)
{
    ScreenFixture f;
    f.repository.configuration->useSalesperson = false;
    if (dutyFree) f.repository.configuration->vatBranch = false;
    f.startController();
    fill(f, dutyFree);
    int line = 3;
    for (const auto& [code, price, description] :
         {std::tuple{"4", "89.99", "Rooibos tea, 80 bags"}, std::tuple{"5", "249.00", "Canvas tote bag, natural"},
          std::tuple{"6", "35.50", "Dark chocolate, 70 % cocoa"}, std::tuple{"7", "129.00", "Espresso cup set of two"},
          std::tuple{"8", "59.90", "Wildflower honey, 500 g"}, std::tuple{"9", "899.00", "Merino scarf, charcoal"},
          std::tuple{"10", "24.99", "Postcard pack, Cape Town"}, std::tuple{"11", "179.00", "Leather card holder"},
          std::tuple{"12", "449.00", "Beaded bowl, hand made"}}) {
        const QString key = QString::fromLatin1(code);
        LocalScanResult result = scanOf(named(key.toLongLong(), price, description));
        if (dutyFree) {
            result.boeRef = QStringLiteral("BOE202604");
            result.boeLine = ++line;
        }
        f.repository.scans.insert(key, result);
        scan(f, key);
    }
    DashboardServices services;
    services.logout = [] {};
    services.configureSync = [](qint64, qint64) {};
    services.appResumed = [] {};
    services.createStatusStrip = [](std::function<void()> openDetails) {
        return new SyncStatusStrip(std::move(openDetails));
    };
    // The real dialogs, so that the payment dialog opens as the cashier sees it.
    const std::unique_ptr<SaleDialogs> dialogs = makeModalSaleDialogs();
    services.pages[DashboardSection::pointOfSale] = [&f, &dialogs](const DashboardPageContext&) -> QWidget* {
        return new LocalSalesPage(*f.controller, *dialogs);
    };
    DashboardPage page(test::signedInDashboardState(QStringLiteral("thandi.nkosi"), true, true, true), services);
    page.resize(size);
    page.show();
    settle();
    page.select(DashboardSection::pointOfSale);
    settle();
    if (!paying) {
        session.save(page, size, name);
        return;
    }
    if (auto* complete = page.findChild<QAbstractButton*>(QStringLiteral("sales_open_payments"))) complete->click();
    settle();
    // The dialog is a window of its own: it is fitted into the small screen's room, as on such a
    // screen, and drawn over the dimmed page.
    SaleDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("payment_collection_dialog") && top->isVisible())
            dialog = qobject_cast<SaleDialog*>(top);
    if (!dialog) {
        std::fprintf(stderr, "capture: no payment dialog opened\n");
        return;
    }
    dialog->fitInto(size);
    settle();
    QPixmap shot = page.grab();
    {
        QPainter painter(&shot);
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 90));
        const QPixmap over = dialog->grab();
        painter.drawPixmap((size.width() - over.width()) / 2, (size.height() - over.height()) / 2, over);
    }
    const QString file = QDir(session.folder()).filePath(name + QLatin1Char('_') + session.language() + ".png");
    if (shot.save(file)) session.noteWritten(file);
    dialog->reject();
    settle();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    registerGlyphFonts();
    const QList<std::pair<Scene, QString>> scenes{{Scene::empty, QStringLiteral("empty")},
                                                  {Scene::lines, QStringLiteral("lines")},
                                                  {Scene::customer, QStringLiteral("customer")},
                                                  {Scene::dutyFree, QStringLiteral("duty_free")},
                                                  {Scene::posting, QStringLiteral("posting")}};
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        for (const QSize& size : {QSize(1280, 800), QSize(700, 900)}) {
            for (const auto& [scene, name] : scenes) {
                captureScene(session, scene,
                        size, QStringLiteral("sale_%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
            }
        }
        for (const QSize& size : {QSize(1280, 800), QSize(800, 600), QSize(700, 900)}) {
            captureInDashboard(session, size, false,
                               QStringLiteral("sale_in_dashboard_%1x%2").arg(size.width()).arg(size.height()));
            captureInDashboard(session, size, false,
                               QStringLiteral("sale_airport_in_dashboard_%1x%2").arg(size.width()).arg(size.height()),
                               true);
        }
        captureInDashboard(session, QSize(800, 600), true, QStringLiteral("sale_payment_in_dashboard_800x600"));
        capture::saveSaleDialogScenes(session);
    }
    return session.finish();
}
