// The sale screen: empty, with lines (a discounted line among them), with a customer and VAT-refund
// details, at a duty-free branch with the passenger's details, and while a sale posts; then each sale
// dialog over it (the same scenes as capture_sale_dialogs); in English and Spanish, at 1280x800 and
// 700x900. The screen runs over a real sale controller on the tests' stand-ins, so no database or ERP
// is needed.

#include "captures/capture_session.h"
#include "captures/sale_dialogs/sale_dialog_scenes.h"

#include "features/sales/view/screen_fixture.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "support/await.h"

#include <QApplication>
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
    if (result) f.controller->addResolvedScan(std::nullopt, std::nullopt, std::nullopt, Decimal::fromInt(1), *result);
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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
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
        capture::saveSaleDialogScenes(session);
    }
    return session.finish();
}
