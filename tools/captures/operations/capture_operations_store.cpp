// The invoice lookup and RFID tag control screens in their states.

#include "capture_operations.h"

#include "features/operations/view/invoice_lookup_page.h"
#include "features/operations/view/rfid_rehab_page.h"
#include "features/operations/view/scripted_operations_store.h" // from tests/

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

namespace valtora::capture {

namespace {

using test::ScriptedOperationsStore;

const QSize pageSize(1366, 900);

SignedInSession access()
{
    SignedInSession session;
    session.terminal =
        TerminalRegistration{.id = 20, .branchId = 1, .branchName = QStringLiteral("Rosebank"), .terminalNo = 2};
    session.employee = LocalEmployee{7, QStringLiteral("thandi"), QStringLiteral("Thandi Nkosi")};
    return session;
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

void search(InvoiceLookupPage& page, const QString& code)
{
    page.findChild<QLineEdit*>(QStringLiteral("invoice_lookup_search"))->setText(code);
    page.search(0);
    settle();
}

void rfid(RfidRehabPage& page, const QString& tag, int action = 0)
{
    page.findChild<QComboBox*>(QStringLiteral("rfid_action"))->setCurrentIndex(action);
    page.findChild<QLineEdit*>(QStringLiteral("rfid_tag_input"))->setText(tag);
    page.findChild<QLineEdit*>(QStringLiteral("rfid_auth_input"))->setText(QStringLiteral("4826"));
    page.submit();
    settle();
}

} // namespace

void captureOperationsStoreScenes(CaptureSession& session)
{
    {
        ScriptedOperationsStore store;
        InvoiceLookupPage page(access(), std::make_unique<InvoiceLookupController>(store, access().terminal.branchId));
        session.save(page, pageSize, QStringLiteral("invoice_lookup_idle"));
        store.matches = 120;
        search(page, QStringLiteral("6009012345672"));
        session.save(page, pageSize, QStringLiteral("invoice_lookup_results"));
        // The room the dashboard gives a page on an 800 x 600 screen.
        session.save(page, QSize(680, 420), QStringLiteral("invoice_lookup_results_800x600"));
        page.search(1);
        settle();
        session.save(page, pageSize, QStringLiteral("invoice_lookup_page_two"));
        store.matches = 0;
        search(page, QStringLiteral("NOPE-1"));
        session.save(page, pageSize, QStringLiteral("invoice_lookup_no_results"));
        search(page, QStringLiteral("  "));
        session.save(page, pageSize, QStringLiteral("invoice_lookup_blank"));
    }
    {
        ScriptedOperationsStore store;
        store.matches = 3;
        store.details.header.date = QDateTime(QDate(2026, 11, 20), QTime(14, 31));
        store.details.header.totalBt = 1304.35;
        store.details.header.vat = 195.65;
        store.details.header.totalAt = 1500;
        store.details.header.firstName = QStringLiteral("Sipho");
        store.details.header.surname = QStringLiteral("Khumalo");
        store.details.lines = {
            InvoiceDetailsLine{1, QStringLiteral("6009012345672"), QStringLiteral("Leather belt"), std::nullopt, 2, 500,
                               0, 1000},
            InvoiceDetailsLine{2, QStringLiteral("6009098765430"), QStringLiteral("Canvas bag"),
                               QStringLiteral("Canvas bag, gift wrapped"), 1, 550, 50, 500},
            InvoiceDetailsLine{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Gift wrap"), 1, 0, 0, 0}};
        InvoiceLookupPage page(access(), std::make_unique<InvoiceLookupController>(store, access().terminal.branchId));
        search(page, QStringLiteral("SR-BELT-01"));
        page.resize(pageSize);
        page.show();
        page.openInvoice(QStringLiteral("INVJHB2Z000123"));
        settle();
        if (InvoiceDetailsDialog* dialog = page.detailsDialog()) {
            session.save(*dialog, QSize(1200, 640), QStringLiteral("invoice_details"));
            // At the size it opens at, and within a small screen.
            session.save(*dialog, dialog->sizeHint(), QStringLiteral("invoice_details_opening"));
            session.save(*dialog, QSize(800, 560), QStringLiteral("invoice_details_800x600"));
            dialog->close();
        }
    }
    {
        ScriptedOperationsStore store;
        RfidRehabPage page(std::make_unique<RfidRehabController>(store, access()));
        session.save(page, pageSize, QStringLiteral("rfid_empty"));
        rfid(page, QStringLiteral("E2000017221101441890ABCD"));
        rfid(page, QStringLiteral("E2000017221101441890ABCE"), 1);
        session.save(page, pageSize, QStringLiteral("rfid_history"));
        store.mutationFailure = [] { throw OnlineRfidRehabException(OnlineRfidRehabFailure::rejected); };
        rfid(page, QStringLiteral("E2000017221101441890FFFF"));
        session.save(page, pageSize, QStringLiteral("rfid_erp_refused"));
        store.mutationFailure = [] { throw RfidTransitBranchException(); };
        rfid(page, QStringLiteral("E2000017221101441890TTTT"));
        session.save(page, pageSize, QStringLiteral("rfid_transit"));
    }
    {
        ScriptedOperationsStore store;
        RfidMutationResult erp;
        erp.outcome = RfidMutationOutcome::rehabbed;
        erp.snapshot.tagId = QStringLiteral("E2000017221101441890ERP1");
        erp.authoriser.displayName = QStringLiteral("Pieter van Wyk");
        store.mutationFailure = [erp] {
            throw RfidRehabRefreshException(erp, "The rehabilitated RFID tag is not available locally.",
                                            [erp]() -> QCoro::Task<RfidMutationResult> {
                                                throw std::runtime_error("still pending");
                                                co_return RfidMutationResult(erp);
                                            });
        };
        RfidRehabPage page(std::make_unique<RfidRehabController>(store, access()));
        rfid(page, erp.snapshot.tagId);
        session.save(page, pageSize, QStringLiteral("rfid_pending_refresh"));
    }
}

} // namespace valtora::capture
