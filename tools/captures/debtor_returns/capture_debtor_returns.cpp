// The debtor returns screen: a debtor invoice with two lines ticked and the quantity "1,5" typed
// (the selected total follows it), and a return the ERP posted whose refresh failed, waiting for
// its retry with the supervisor's release offered; in English and Spanish at 1280x800, 800x600
// and 700x900.

#include "captures/capture_session.h"
#include "captures/money_page_sizes.h"

#include "debtor_returns/debtor_return_wire.h"
#include "features/sales/session/session_fixture.h"
#include "features/transactions/tender_doubles.h"
#include "features/transactions/view/debtor_returns_page.h"
#include "support/doubles/fixed_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace valtora;
using namespace valtora::test::debtorreturns;

namespace {

// Plays a debtor return on the real page with typed keys and mouse clicks and saves it in two
// states. Each picture starts from a new wire, fakes and page, so nothing carries over between
// scenes. Both scenes search the invoice, tick two lines and fill in quantity and code; the retry
// scene then makes the refresh fail and processes the return.
enum class Scene { quantityEntered, retry };

// Answers the release question with no value, so a return waiting for its retry stays that way.
class NoDialogs final : public DebtorReturnDialogs {
public:
    QCoro::Task<std::optional<QString>> releaseUnrefreshedReturn(QWidget*, QString) override { co_return std::nullopt; }
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits for the configuration as well as for the busy flag, since a new page may not be busy yet
// and still lack it. After 200 rounds of 50 ms, about 10 seconds, it goes on regardless.
void waitIdle(const DebtorReturnsPage& page)
{
    for (int i = 0; i < 200 && (page.controller().state().busy || !page.controller().state().configuration); ++i)
        wait(50);
    wait(100);
}

void type(DebtorReturnsPage& page, const QString& name, const QString& text)
{
    auto* field = page.findChild<QLineEdit*>(name);
    // Selecting the old text first makes the typed keys replace it instead of adding to it. Key
    // events also pass through the field's input handling, which setText would bypass.
    field->selectAll();
    QTest::keyClicks(field, text);
}

void click(DebtorReturnsPage& page, const QString& name)
{
    QTest::mouseClick(page.findChild<QAbstractButton*>(name), Qt::LeftButton);
}

void captureScene(capture::CaptureSession& session, Scene scene, const QSize& size, const QString& name)
{
    DebtorReturnWire wire;
    test::FakeSalesRepository sales;
    sales.configuration = test::vatConfiguration();
    test::RecordingReceiptPrinter printer;
    // A fixed time keeps the pictures the same from run to run.
    const FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    NoDialogs dialogs;
    test::JournalOnDisk journal;
    // The id generator can return a constant because a page processes at most one return here. The
    // parts and dialogs are declared before the page, so they are destroyed after it.
    DebtorReturnsPage page(wire.controllerParts(wire.workflow, journal, sales, printer,
                                                [] { return QStringLiteral("9e8d7c6b-5a49-4382-9170-6f5e4d3c2b1a"); },
                                                clock),
                           dialogs);
    page.resize(size);
    page.show();
    waitIdle(page);
    type(page, QStringLiteral("debtor_return_invoice_search"), QString::fromLatin1(invoiceNo));
    click(page, QStringLiteral("debtor_return_search"));
    waitIdle(page);
    click(page, QStringLiteral("debtor_return_line_61"));
    click(page, QStringLiteral("debtor_return_line_62"));
    type(page, QStringLiteral("debtor_return_quantity"), QStringLiteral("1,5"));
    type(page, QStringLiteral("debtor_return_authorisation"), QStringLiteral("4826"));
    if (scene == Scene::retry) {
        // Set just before processing and far above what one click can use up, so the refresh is
        // still failing when the picture is taken.
        wire.refresh.failuresLeft = 1000;
        click(page, QStringLiteral("debtor_return_process"));
        waitIdle(page);
    }
    session.save(page, size, name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        for (const QSize window : capture::moneyPageWindows()) {
            const QSize room = capture::sectionRoomIn(window);
            const QString suffix = capture::windowSuffix(window);
            // Both scenes get the section's room, not the full window; the suffix keeps the sizes
            // apart in the file names.
            captureScene(session, Scene::quantityEntered, room, QStringLiteral("debtor_returns_quantity_entered") + suffix);
            captureScene(session, Scene::retry, room, QStringLiteral("debtor_returns_retry") + suffix);
        }
    }
    return session.finish();
}
