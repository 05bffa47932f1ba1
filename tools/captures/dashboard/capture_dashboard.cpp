// The dashboard after sign-in: the overview at the desktop window size with the rail (collapsed and
// hovered), at a narrow portrait size with the drawer closed and open, a section whose feature has
// not arrived, and sign-out held by a lay-by payment the money journal holds open (at the desktop
// size and at 800x600), with its reason; English and Spanish.

#include "captures/capture_session.h"
#include "features/dashboard/signed_in_state.h"

#include "features/dashboard/view/dashboard_navigation.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/hover_navigation_rail.h"
#include "features/dashboard/view/navigation_drawer.h"
#include "features/sync/view/sync_status_strip.h"
#include "ui/glyphs/glyph.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace valtora;

namespace {

const QSize wide(1280, 800);
const QSize compact(700, 900);
const QSize small(800, 600);

LocalAccessState signedIn(bool switchesOn)
{
    return test::signedInDashboardState(QStringLiteral("thandi.nkosi"), switchesOn, switchesOn, switchesOn);
}

SyncState synchronised()
{
    SyncState state;
    state.status = SyncConnectionStatus::online;
    state.lastResult = SyncRunResult{.uploaded = 12, .downloaded = 340, .conflicts = 0};
    return state;
}

// A kept page that reports unfinished work as soon as it is made, standing in for a lay-by payment
// whose outcome is still being settled.
QWidget* unfinishedLayby(const DashboardPageContext& context)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(QStringLiteral("Lay-by LB000123: payment being settled…")));
    column->addStretch(1);
    if (context.reportRecovery) context.reportRecovery(true);
    return page;
}

DashboardServices services(bool withUnfinishedLayby = false)
{
    DashboardServices result;
    result.logout = [] {};
    result.configureSync = [](qint64, qint64) {};
    result.appResumed = [] {};
    result.createStatusStrip = [](std::function<void()> openDetails) {
        auto* strip = new SyncStatusStrip(std::move(openDetails));
        strip->setState(synchronised());
        return strip;
    };
    if (withUnfinishedLayby) result.pages[DashboardSection::laybyPayments] = unfinishedLayby;
    return result;
}

void wait(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Shows the page at its size so that it knows whether it is compact, before a state is staged.
void stage(DashboardPage& page, const QSize& size)
{
    page.resize(size);
    page.show();
    wait(100);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    registerGlyphFonts();
    // The virtual screen's pointer starts in its middle, over a quick action; park it in a corner
    // so that nothing shows a hover it was not asked to.
    QCursor::setPos(1919, 1079);

    for (const QString& language : capture::CaptureSession::languages()) {
        session.useLanguage(language);
        {
            DashboardPage page(signedIn(true), services());
            session.save(page, wide, QStringLiteral("dashboard_1280x800"));
        }
        {
            DashboardPage page(signedIn(true), services());
            stage(page, wide);
            QEnterEvent enter(QPointF(20, 200), QPointF(20, 200), QPointF(20, 200));
            QCoreApplication::sendEvent(page.navigation()->rail(), &enter);
            wait(HoverNavigationRail::animationMs + 200);
            session.save(page, wide, QStringLiteral("dashboard_rail_hovered_1280x800"));
        }
        {
            DashboardPage page(signedIn(true), services());
            session.save(page, compact, QStringLiteral("dashboard_700x900"));
        }
        {
            DashboardPage page(signedIn(true), services());
            stage(page, compact);
            page.navigation()->openDrawer();
            session.save(page, compact, QStringLiteral("dashboard_drawer_700x900"));
        }
        {
            DashboardPage page(signedIn(false), services());
            stage(page, wide);
            page.select(DashboardSection::reprints);
            wait(300);
            session.save(page, wide, QStringLiteral("dashboard_not_available_1280x800"));
        }
        for (const QSize& size : {wide, small}) {
            DashboardPage page(signedIn(true), services(true));
            stage(page, size);
            page.select(DashboardSection::laybyPayments);
            page.setMoneyHold(MoneyHold{{MoneyCommandKind::laybyInstalment}, false});
            wait(300);
            session.save(page, size,
                         QStringLiteral("dashboard_sign_out_held_%1x%2").arg(size.width()).arg(size.height()));
        }
    }
    return session.finish();
}
