// The print barcodes page: empty once the settings have loaded, with a queue of three products (one
// on promotion, one with every detail, one with a long description), and after a print, in English
// and Spanish at 1280 and 800 px wide. The page runs over the tests' stand-ins, so no database or
// printer is needed.

#include "captures/capture_session.h"

#include "features/barcodes/barcode_page_fakes.h"
#include "features/barcodes/view/print_barcodes_page.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace valtora;
using namespace valtora::test;

namespace {

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

void fill(FakeBarcodeRepository& repository)
{
    BarcodeProduct promo = sampleProduct(1, QStringLiteral("6001000000011"), QStringLiteral("Linen shirt"), "299.00");
    BarcodeProduct detailed = detailedProduct();
    BarcodeProduct longer = sampleProduct(
        3, QStringLiteral("6001000000035"),
        QStringLiteral("Organic cotton relaxed-fit crew neck long sleeve tee, washed charcoal"), "189.95");
    for (const BarcodeProduct& product : {promo, detailed, longer})
        repository.products.insert(product.ean, product);
}

void scan(PrintBarcodesPage& page, const QString& ean)
{
    auto* field = page.findChild<QLineEdit*>(QStringLiteral("barcode_ean"));
    field->setText(ean);
    page.findChild<QPushButton*>(QStringLiteral("barcode_add"))->click();
    settle();
}

// The page at each size, named "<name>_<width>x<height>".
void saveAtEverySize(capture::CaptureSession& session, QWidget& page, const QList<QSize>& sizes, const QString& name)
{
    for (const QSize& size : sizes)
        session.save(page, size, name + QStringLiteral("_%1x%2").arg(size.width()).arg(size.height()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    // The widest and the narrowest dashboards: the forms keep their fields as wide as what they hold.
    const QList<QSize> sizes{QSize(1280, 1000), QSize(800, 1000)};
    for (const QString& language : capture::CaptureSession::languages()) {
        session.useLanguage(language);
        FakeBarcodeRepository repository;
        fill(repository);
        RecordingLabelPrinter printer;
        PrintBarcodesPage page(std::make_unique<PrintBarcodesController>(PrintBarcodesControllerParts{
            repository, printer, TerminalRegistration{20, 10, QStringLiteral("Main Street"), 2}}));
        settle();
        saveAtEverySize(session, page, sizes, QStringLiteral("print_barcodes_empty"));

        scan(page, QStringLiteral("6001000000011"));
        scan(page, QStringLiteral("6001000000011"));
        scan(page, QStringLiteral("6001000000028"));
        scan(page, QStringLiteral("6001000000035"));
        page.findChild<QComboBox*>(QStringLiteral("barcode_price_mode"))->setCurrentIndex(0);
        saveAtEverySize(session, page, sizes, QStringLiteral("print_barcodes_queued"));

        page.findChild<QPushButton*>(QStringLiteral("barcode_print"))->click();
        settle();
        if (auto* dialog = page.findChild<SupervisorCodeDialog*>()) {
            session.save(*dialog, QSize(520, 260), QStringLiteral("print_barcodes_authorisation"));
            dialog->findChild<QLineEdit*>(QStringLiteral("barcode_authorisation_code"))
                ->setText(QStringLiteral("4321"));
            dialog->findChild<QPushButton*>(QStringLiteral("barcode_authorisation_confirm"))->click();
            settle();
        }
        saveAtEverySize(session, page, sizes, QStringLiteral("print_barcodes_printed"));
    }
    return session.finish();
}
