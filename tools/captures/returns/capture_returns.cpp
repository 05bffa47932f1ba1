// The returns screen: an invoice with two of its lines selected for a refund, the same return as a
// credit note with its recipient form, and a card refund that card-terminal-sim approved and the
// ERP refused, waiting on the screen for its retry; in English and Spanish, at 1280x800, 800x600 and
// 700x900.

#include "captures/capture_session.h"
#include "captures/money_page_sizes.h"

#include "features/transactions/returns_page_fixture.h"
#include "features/transactions/domain/return_failures.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

using namespace valtora;
using namespace valtora::test;

namespace {

enum class Scene { lines, creditNote, pendingCardRefund };

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitIdle(const ReturnsPage& page)
{
    for (int i = 0; i < 100 && page.controller().state().busy; ++i)
        wait(50);
    wait(100);
}

void type(ReturnsPage& page, const QString& name, const QString& text)
{
    auto* field = page.findChild<QLineEdit*>(name);
    field->selectAll();
    QTest::keyClicks(field, text);
}

void click(ReturnsPage& page, const QString& name)
{
    QTest::mouseClick(page.findChild<QAbstractButton*>(name), Qt::LeftButton);
}

void captureScene(capture::CaptureSession& session, Scene scene, const QSize& size, const QString& name)
{
    ReturnsFixture f;
    f.workflow.invoice->customerName = QStringLiteral("Lerato Dube");
    f.workflow.answers.push_back([](const ReturnCommand&) -> ReturnResult {
        throw OnlineReturnRejectedException(std::nullopt, QStringLiteral("Return period expired for this invoice"),
                                            422, QStringLiteral("/api/returns/complete-sale"));
    });
    ReturnsPage page(f.parts(), f.dialogs);
    page.resize(size);
    page.show();
    wait(100);
    type(page, QStringLiteral("return_invoice_search"), QStringLiteral("INVJHB012-000123"));
    click(page, QStringLiteral("return_search"));
    waitIdle(page);
    for (const char* line : {"return_line_check_1", "return_line_check_3"})
        click(page, QString::fromLatin1(line));
    if (scene == Scene::creditNote) {
        click(page, QStringLiteral("return_method_credit_note"));
        type(page, QStringLiteral("return_credit_phone"), QStringLiteral("082 555 0199"));
    }
    type(page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
    if (scene == Scene::pendingCardRefund) {
        f.dialogs.captureAnswers.push_back(terminalCardRefund("57.25"));
        click(page, QStringLiteral("return_process"));
        waitIdle(page);
    }
    // On a narrow screen the action panel lies below the lines: show the part the scene is about.
    if (auto* scroll = page.findChild<QScrollArea*>(); scroll && scene != Scene::pendingCardRefund) {
        wait(50);
        const QString shown = scene == Scene::lines ? QStringLiteral("return_line_3") : QStringLiteral("return_process");
        scroll->ensureWidgetVisible(page.findChild<QWidget*>(shown), 0, 24);
    }
    session.save(page, size, name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    const QList<std::pair<Scene, QString>> scenes{{Scene::lines, QStringLiteral("returns_lines_selected")},
                                                  {Scene::creditNote, QStringLiteral("returns_credit_note_form")},
                                                  {Scene::pendingCardRefund, QStringLiteral("returns_pending_card_refund")}};
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        for (const auto& [scene, name] : scenes) {
            for (const QSize window : capture::moneyPageWindows())
                captureScene(session, scene, capture::sectionRoomIn(window), name + capture::windowSuffix(window));
        }
    }
    return session.finish();
}
