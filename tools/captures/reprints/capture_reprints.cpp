// The reprints screen for every kind of document, in English and Spanish, over a scripted source:
// the recent slips where the kind has a list, and the supervisor dialog once.

#include "captures/capture_session.h"

#include "features/reprints/view/reprints_page.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>

using namespace valtora;

namespace {

class SampleSource final : public ReprintsGateway {
public:
    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString) override
    {
        const QDateTime at(QDate(2026, 12, 14), QTime(10, 12));
        switch (kind) {
        case ReprintKind::invoice:
        case ReprintKind::giftInvoice:
            co_return QList<ReprintEntry>{{QStringLiteral("INVRB0000202"), at, QStringLiteral("Thandi Mokoena"), 259.98},
                                          {QStringLiteral("INVRB0000201"), at.addDays(-2), QString(), 1519.94}};
        case ReprintKind::shiftClose:
            co_return QList<ReprintEntry>{{QStringLiteral("7"), at.addDays(-1), QString(), std::nullopt}};
        default: co_return {};
        }
    }

    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest, QString) override
    {
        failReprint(ReprintFailure::notFound);
        co_return {};
    }
};

class NoPrinter final : public ReprintSlipPrinter {
public:
    QCoro::Task<void> printJobs(QList<ReprintJob>, ReprintLabels, std::optional<QString>) override { co_return; }
};

std::unique_ptr<ReprintsController> controllerOver(ReprintsGateway& source, ReprintSlipPrinter& printer)
{
    return std::make_unique<ReprintsController>(ReprintsControllerParts{
        source, printer, [](TerminalRegistration) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        TerminalRegistration{20, 1, QStringLiteral("Rosebank"), 2}});
}

void settle(const ReprintsPage& page)
{
    QDeadlineTimer deadline(5000);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    } while (page.busy() && !deadline.hasExpired());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    SampleSource source;
    NoPrinter printer;
    const QSize size(1280, 900);
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        for (ReprintKind kind : allReprintKinds()) {
            ReprintsPage page(controllerOver(source, printer));
            page.resize(size);
            page.show();
            settle(page);
            page.chooseKind(kind);
            settle(page);
            session.save(page, size, QStringLiteral("reprints_") + toText(kind));
        }
        ReprintsPage page(controllerOver(source, printer));
        page.resize(size);
        page.show();
        settle(page);
        page.reprint(QStringLiteral("INVRB0000202"));
        QApplication::processEvents();
        if (auto* dialog = page.findChild<SupervisorCodeDialog*>()) {
            session.save(*dialog, QSize(520, 260), QStringLiteral("reprints_authorisation"));
            dialog->reject();
        }
    }
    return session.finish();
}
