// The shift management page: its four sections with sample figures at 1280 and 800 px wide, the
// close's confirmation and its progress dialog, in English and Spanish. The page runs over the
// tests' scripted stand-ins, so no database or ERP is needed.

#include "captures/capture_session.h"

#include "features/shift/controller/shift_management_fakes.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "features/shift/view/local_shift_management_page.h"
#include "till/signed_in_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace valtora;
using namespace valtora::test;

namespace {

// Fills the scripted repository with figures that agree with each other. Cash, card, cheque,
// voucher, credit note and EFT add up to the sales: 7320.25 + 9110.50 + 0 + 350 + 120 + 1550 =
// 18450.75. Change one and the sales figure must follow.
void fill(ShiftManagementWorld& world)
{
    // A reference, so the assignments below write straight into the repository.
    ShiftTotals& t = world.repository.totals;
    t.sales = money("18450.75");
    t.vat = money("2406.62");
    t.discount = money("312.40");
    t.returns = money("-420.00");
    t.debtor = money("1250.00");
    t.invoiceCount = 64;
    t.cash = money("7320.25");
    t.card = money("9110.50");
    t.cheque = money("0");
    t.voucher = money("350.00");
    t.creditNote = money("120.00");
    t.eft = money("1550.00");
    t.layBy = money("600.00");
    world.repository.summary = PayoutSummary{3, money("245.80")};
    // The shift number, end time and difference are repeated in the reconciliation below; keep
    // both in step.
    world.repository.closedShifts = {ClosedShiftSummary{QStringLiteral("SFTJHB2Z-000040"),
                                                        QDateTime(QDate(2026, 4, 14), QTime(18, 5)), money("-12.50")}};
    LocalShift closed = openShift();
    closed.shiftNo = QStringLiteral("SFTJHB2Z-000040");
    closed.endTime = QDateTime(QDate(2026, 4, 14), QTime(18, 5));
    // Copied once the totals are complete. Being a copy, it keeps the counted amounts and the
    // difference out of the open shift's totals.
    ShiftTotals report = t;
    // Only the cash count departs from the totals: 7307.75 counted against 7320.25 expected gives
    // the difference of -12.50 set below. The payout equals the summary's 245.80.
    report.actuals = ShiftActuals{.cash = money("7307.75"),
                                  .card = money("9110.50"),
                                  .cheque = {},
                                  .voucher = money("350.00"),
                                  .creditNote = money("120.00"),
                                  .eft = money("1550.00"),
                                  .payout = money("245.80"),
                                  .debtor = {}};
    report.difference = money("-12.50");
    world.repository.reconciliation = ShiftReconciliation{closed, report};
}

// Long enough for the section's fade and the scripted answers.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page at each size, named "<name>_<width>x<height>".
void saveAtEverySize(capture::CaptureSession& session, QWidget& page, const QList<QSize>& sizes, const QString& name)
{
    // The same page is used for every size, so what was typed or loaded stays in place between
    // pictures.
    for (const QSize& size : sizes)
        session.save(page, size, name + QStringLiteral("_%1x%2").arg(size.width()).arg(size.height()));
}

} // namespace

// Each language gets a new world and page, and one page then goes through all the sections in
// turn. The shift is closed last, since that step changes the state the earlier pictures rely on.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    // The widest and the narrowest dashboards: the forms keep their fields as wide as what they hold.
    const QList<QSize> sizes{QSize(1280, 900), QSize(800, 900)};
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        // Declared before the page, so it outlives the page and the controller built on its parts.
        ShiftManagementWorld world;
        // Must come before the page is built, so that its first reads find the sample figures.
        fill(world);
        const SignedInSession signedIn{.terminal = shiftTerminal(), .employee = shiftCashier(), .shift = openShift()};
        // The page takes ownership of the controller.
        LocalShiftManagementPage page(std::make_unique<ShiftManagementController>(
            world.repository, signedIn.terminal, signedIn.employee, world.workflow, [] {}, signedIn.shift,
            shiftSlipLabels(), world.printer));
        settle();
        saveAtEverySize(session, page, sizes, QStringLiteral("shift_overview"));

        page.showSection(ShiftSection::payout);
        // Fields and buttons are looked up by object name and used without a null check, so a name
        // changed in the page must be changed here too.
        page.findChild<QLineEdit*>(QStringLiteral("payout_amount"))->setText(QStringLiteral("85.50"));
        page.findChild<QLineEdit*>(QStringLiteral("payout_reference"))->setText(QStringLiteral("SLIP-2231"));
        page.findChild<QLineEdit*>(QStringLiteral("payout_supplier"))->setText(QStringLiteral("Corner Cafe"));
        settle();
        saveAtEverySize(session, page, sizes, QStringLiteral("shift_payout"));

        page.showSection(ShiftSection::reconciliation);
        page.findChild<QLineEdit*>(QStringLiteral("reconciliation_authoriser"))->setText(QStringLiteral("4826"));
        // The closed shifts arrive through the event loop, so the wait has to come before the
        // reconciliation is generated from them.
        page.findChild<QPushButton*>(QStringLiteral("load_closed_shifts"))->click();
        settle();
        page.findChild<QPushButton*>(QStringLiteral("generate_reconciliation"))->click();
        settle();
        saveAtEverySize(session, page, sizes, QStringLiteral("shift_reconciliation"));

        page.showSection(ShiftSection::close);
        // The same 12.50 short of the expected 7320.25 as in the reconciliation; the card count
        // matches its total.
        page.findChild<QLineEdit*>(QStringLiteral("actual_cash"))->setText(QStringLiteral("7307.75"));
        page.findChild<QLineEdit*>(QStringLiteral("actual_card"))->setText(QStringLiteral("9110.50"));
        settle();
        saveAtEverySize(session, page, sizes, QStringLiteral("shift_close"));

        page.findChild<QPushButton*>(QStringLiteral("close_shift"))->click();
        settle();
        auto* confirmation = page.findChild<QDialog*>(QStringLiteral("close_shift_confirmation"));
        // The dialog's picture is skipped if it was not found, but the confirm button below must
        // exist.
        if (confirmation) session.save(*confirmation, QSize(560, 260), QStringLiteral("shift_close_confirmation"));

        // Must be shut before confirming, otherwise the close could finish before its progress
        // dialog is captured.
        world.onlineGate.isOpen = false; // the close waits for the upload-first run
        page.findChild<QPushButton*>(QStringLiteral("confirm_close_shift"))->click();
        settle();
        auto* progress = page.findChild<QDialog*>(QStringLiteral("close_shift_progress"));
        if (progress) session.save(*progress, QSize(420, 140), QStringLiteral("shift_close_progress"));
        // Lets the held close go on, and the wait below gives it time to finish before the page
        // and the world are destroyed.
        world.onlineGate.open();
        settle();
    }
    return session.finish();
}
