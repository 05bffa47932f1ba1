#include "bench_till_screen.h"

#include "bench_scan_keys.h"

#include <QCoreApplication>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <stdexcept>

namespace valtora::bench {

namespace {

// The flag lives in runToEnd, which does not return before it is set, so the reference stays
// valid.
QCoro::Task<> drive(QCoro::Task<> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

} // namespace

void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    auto driver = drive(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class TillScreen::OfflineStatus final : public ExternalSyncStatusPort {
public:
    QCoro::Task<ExternalSyncState> currentState() override { co_return ExternalSyncState::offline; }
};

class TillScreen::NoCreditNotes final : public CreditNoteService {
public:
    QCoro::Task<ValidatedCreditNote> lookup(QString) override
    {
        // The co_return after it is not reached but makes this a coroutine, so the exception
        // arrives when the task is awaited.
        throw std::runtime_error("not used");
        co_return ValidatedCreditNote{};
    }
};

class TillScreen::NoCreditNoteSlips final : public CreditNotePrinter {
public:
    QCoro::Task<void> printCreditNote(CreditNotePrintDocument) override { co_return; }
};

TillScreen::TillScreen(TillScreenParts parts)
    : repository_(std::make_unique<SqliteLocalSalesRepository>(parts.database)),
      status_(std::make_unique<OfflineStatus>()), creditNotes_(std::make_unique<NoCreditNotes>()),
      creditNoteSlips_(std::make_unique<NoCreditNoteSlips>())
{
    recovery_ = AppDatabase::openEncrypted(recoveryFolder_.filePath(QStringLiteral("recovery.sqlite")),
                                           QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
    drafts_ = std::make_unique<RecoveryLocalSalesDraftStore>(*recovery_);
    journal_ = std::make_unique<SqliteMoneyJournal>(*recovery_);
    controller_ = std::make_unique<LocalSalesController>(LocalSalesControllerParts{
        *repository_, *status_, parts.cardTerminal, parts.receiptPrinter, *creditNotes_, *creditNoteSlips_, {},
        parts.registration, parts.employee, parts.shift,
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }, *drafts_, clock_, *journal_});
    // Has to finish before the workspace is built, which needs a loaded configuration.
    runToEnd(controller_->initialize());
    if (!controller_->state().configuration) throw std::runtime_error("the terminal's sales configuration did not load");
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Owned by the window once the layout takes it; the member only points to it.
    workspace_ = new SalesWorkspace(*controller_, *dialogs_);
    layout->addWidget(workspace_);
    window_->resize(1280, 800);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) throw std::runtime_error("the window was not shown");
    QCoreApplication::processEvents();
}

TillScreen::~TillScreen()
{
    // The workspace works on the controller, so the window goes first. The controller closes while
    // its draft store and recovery database are still open.
    window_.reset();
    runToEnd(controller_->close());
    controller_.reset();
    drafts_.reset();
    runToEnd(recovery_->close());
}

double TillScreen::scan(const QString& code)
{
    // Counted before typing, so the wait can tell the new line from those already there.
    const int lines = static_cast<int>(controller_->state().lines.size());
    return scanToLinePainted(*window_, lines, code);
}

} // namespace valtora::bench
