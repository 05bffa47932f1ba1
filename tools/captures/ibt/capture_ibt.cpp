// The transfer screen: the history, a draft on the creation tab, the transfers awaiting receipt,
// the details of a transfer and the supervisor code dialog, in English and Spanish. The page runs
// over a stand-in transfer port that answers at once, so no database or ERP is needed.

#include "captures/capture_session.h"

#include "features/ibt/domain/local_ibt_exceptions.h"
#include "features/ibt/view/local_ibt_page.h"
#include "features/ibt/view/modal_ibt_dialogs.h"
#include "till/signed_in_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace valtora;

namespace {

Decimal dec(const char* text)
{
    return *Decimal::parse(text);
}

// Gives each transfer the same two lines, 3 belts for 179.40 and 1 wallet for 299.00, which add up
// to 478.40. The total is taken as passed and not summed, so a caller whose lines will be shown
// should pass 478.40, as the transfer opened in the details does.
IbtRecord transfer(qint64 id, const char* number, const char* from, const char* to, qint64 toId, QDate day,
                   bool confirmed, const char* total, const char* reference)
{
    IbtRecord r;
    r.id = id;
    r.ibtNo = QString::fromLatin1(number);
    r.branchFromName = QString::fromLatin1(from);
    r.branchToName = QString::fromLatin1(to);
    r.branchToId = toId;
    r.date = QDateTime(day, QTime(10, 30));
    r.confirmed = confirmed;
    r.totalAt = dec(total);
    r.reference = QString::fromLatin1(reference);
    r.lineCount = 2;
    for (qint64 n = 1; n <= 2; ++n) {
        IbtLine line;
        line.line = n;
        line.ean = n == 1 ? QStringLiteral("6009014800563") : QStringLiteral("6009012424860");
        line.description = n == 1 ? QStringLiteral("Leather belt, brown") : QStringLiteral("Travel wallet");
        line.quantity = n == 1 ? dec("3") : dec("1");
        line.totalAt = n == 1 ? dec("179.40") : dec("299.00");
        // Only the wallet carries a tag; its id 1 is the one resolveScan gives for a scanned tag.
        if (n == 2) line.rfidTagId = 1;
        r.lines.append(line);
    }
    return r;
}

// Id 1 is the belt and any other id the wallet, with the same codes and descriptions as the lines
// of transfer().
IbtProduct product(qint64 id)
{
    IbtProduct p;
    p.id = id;
    p.ean = id == 1 ? QStringLiteral("6009014800563") : QStringLiteral("6009012424860");
    p.description = id == 1 ? QStringLiteral("Leather belt, brown") : QStringLiteral("Travel wallet");
    return p;
}

class StandInRepository final : public LocalIbtRepository {
public:
    QCoro::Task<IbtScanResult> resolveScan(QString code, qint64, TerminalRegistration) override
    {
        // The length alone decides: 24 characters count as a tag and give the wallet with its tag,
        // while anything else, such as a 13-digit EAN, gives the belt.
        if (code.size() == 24)
            co_return IbtScanResult{product(2), IbtRfidTag{1, code.toUpper(), 2, {}}, {}};
        co_return IbtScanResult{product(1), std::nullopt, {}};
    }
    QCoro::Task<CreatedIbt> createIbt(CreateIbtCommand) override
    {
        // Every creation is refused, which is what the last picture of the creation tab needs.
        throw IbtRejectedException(QStringLiteral("Stock count in progress at the destination."));
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the call itself instead of reaching the caller through the awaited task.
        co_return CreatedIbt{};
    }
    QCoro::Task<IbtConfirmationResult> confirmIbt(QString, LocalEmployee, QString number, LocalShift,
                                                  TerminalRegistration) override
    {
        co_return IbtConfirmationResult{number};
    }
    // Covers the variants a row can show: one confirmed transfer, two open ones, and one of those
    // without a reference.
    QCoro::Task<QList<IbtRecord>> loadHistory(TerminalRegistration) override
    {
        co_return QList<IbtRecord>{
            transfer(1, "IBT-JHB01-000101", "Rosebank", "O.R. Tambo Duty Free", 2, QDate(2026, 12, 1), true,
                     "478.40", "Stock rebalance"),
            transfer(2, "IBT-JHB01-000102", "Rosebank", "O.R. Tambo Duty Free", 2, QDate(2026, 12, 10), false,
                     "1265.50", "Festive top-up"),
            transfer(3, "IBT-JHB01-000103", "Rosebank", "Sandton City", 3, QDate(2026, 12, 12), false, "89.90", "")};
    }
    // Returns the same content for any id. It repeats the first history row, the one whose details
    // are opened.
    QCoro::Task<std::optional<IbtRecord>> findById(qint64 id) override
    {
        co_return transfer(id, "IBT-JHB01-000101", "Rosebank", "O.R. Tambo Duty Free", 2, QDate(2026, 12, 1), true,
                           "478.40", "Stock rebalance");
    }
    // This transfer runs the other way, towards branch 1, which is the branch of the signed-in
    // terminal.
    QCoro::Task<QList<IbtRecord>> loadPendingReceipts(TerminalRegistration) override
    {
        co_return QList<IbtRecord>{transfer(9, "IBT-ORT01-000051", "O.R. Tambo Duty Free", "Rosebank", 1,
                                            QDate(2026, 12, 12), false, "478.40", "Returns to store")};
    }
    QCoro::Task<QList<IbtBranch>> loadDestinationBranches(LocalEmployee, TerminalRegistration) override
    {
        co_return QList<IbtBranch>{{2, QStringLiteral("ORT01"), QStringLiteral("O.R. Tambo Duty Free")},
                                   {3, QStringLiteral("JHB02"), QStringLiteral("Sandton City")}};
    }
    QCoro::Task<QList<IbtBranch>> loadOwnerBranches(qint64 id) override
    {
        // Only branch 2 has owner branches, so the owner choice depends on that destination being
        // picked.
        if (id != 2) co_return QList<IbtBranch>{};
        co_return QList<IbtBranch>{{21, QStringLiteral("ORT01A"), QStringLiteral("Duty Free Pier A")},
                                   {22, QStringLiteral("ORT01B"), QStringLiteral("Duty Free Pier B")}};
    }
};

class NoPrinter final : public IbtSlipPrinter {
public:
    QCoro::Task<> printSlip(IbtSlipDocument, int) override { co_return; }
};

// A fixed 400 ms of event loop takes the place of polling a busy flag. That suffices because the
// repository answers without waiting; one with real delays would need a condition to wait for.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gives null when no child has both this name and this type. Callers test the result where the
// widget may be absent and use it directly where the page has to have it.
template <typename T> T* child(QWidget& page, const QString& name)
{
    return page.findChild<T*>(name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    const QSize size(1280, 900);
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        // Repository, workflow and page are made anew for each language, so the draft and the
        // rejection of one don't show up in the next.
        StandInRepository repository;
        NoPrinter printer;
        LocalIbtWorkflow workflow(repository, printer);
        SignedInSession access;
        access.terminal = TerminalRegistration{.id = 1, .branchId = 1, .branchName = QStringLiteral("Rosebank"), .terminalNo = 1};
        access.employee = LocalEmployee{.id = 2, .loginName = QStringLiteral("pieter"), .displayName = QStringLiteral("Pieter van Wyk")};
        LocalShift shift;
        shift.shiftNo = QStringLiteral("SFTJHB011-000013");
        shift.branchId = 1;
        shift.terminalNo = 1;
        access.shift = shift;
        auto dialogs = std::make_unique<ModalIbtDialogs>();
        // The controller refers to the dialogs object, so it is built before the pointer is moved
        // into the page. Moving a unique_ptr leaves the object where it is, and the reference
        // stays valid.
        auto controller = std::make_unique<LocalIbtController>(LocalIbtControllerParts{
            repository, workflow, *dialogs, access.terminal, access.employee, access.shift});
        LocalIbtPage page(std::move(controller), std::move(dialogs));
        settle();
        session.save(page, size, QStringLiteral("ibt_history"));

        child<QPushButton>(page, QStringLiteral("ibt_view_IBT-JHB01-000101"))->click();
        settle();
        if (auto* details = page.findChild<QDialog*>(QStringLiteral("ibt_details_dialog"))) {
            session.save(*details, QSize(860, 520), QStringLiteral("ibt_details"));
            // The dialog is closed, and the close given time to take effect, before the page moves
            // to another tab.
            details->reject();
            settle();
        }

        page.selectTab(1);
        auto* destination = child<QComboBox>(page, QStringLiteral("ibt_destination"));
        // Branch 2 is found by its id, and activated is emitted by hand because Qt sends it only
        // for a user's choice.
        emit destination->activated(destination->findData(2));
        settle();
        // The owner box is named after the destination's id, so it is looked up only once the
        // choice of branch 2 has settled.
        if (auto* owner = child<QComboBox>(page, QStringLiteral("ibt_owner_2"))) emit owner->activated(0);
        auto* scan = child<QLineEdit>(page, QStringLiteral("ibt_scan_input"));
        // Three scans of one EAN and then a tag, so the draft covers both a repeated product and a
        // tagged one. Each scan settles before the next overwrites the field.
        for (const char* code : {"6009014800563", "6009014800563", "6009014800563", "E28011700000000000000001"}) {
            scan->setText(QString::fromLatin1(code));
            emit scan->returnPressed();
            settle();
        }
        child<QLineEdit>(page, QStringLiteral("ibt_reference"))->setText(QStringLiteral("Festive top-up"));
        session.save(page, size, QStringLiteral("ibt_create"));

        // Sending opens the code dialog first. The transfer reaches createIbt, and its refusal,
        // only after the code is confirmed.
        child<QPushButton>(page, QStringLiteral("ibt_send"))->click();
        settle();
        if (auto* dialog = page.findChild<QDialog*>(QStringLiteral("ibt_authorisation_dialog"))) {
            session.save(*dialog, QSize(460, 220), QStringLiteral("ibt_authorisation"));
            dialog->findChild<QLineEdit*>(QStringLiteral("ibt_authorisation_code"))->setText(QStringLiteral("4826"));
            dialog->findChild<QPushButton*>(QStringLiteral("ibt_authorisation_confirm"))->click();
            settle();
        }
        session.save(page, size, QStringLiteral("ibt_create_rejected"));

        page.selectTab(2);
        // Gives the tab time to fill with the transfers awaiting receipt before it is saved.
        settle();
        session.save(page, size, QStringLiteral("ibt_confirm"));
    }
    return session.finish();
}
