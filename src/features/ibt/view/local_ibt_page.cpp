#include "features/ibt/view/local_ibt_page.h"

#include "features/ibt/domain/local_ibt_exceptions.h"
#include "features/ibt/view/ibt_confirm_tab.h"
#include "features/ibt/view/ibt_create_tab.h"
#include "features/ibt/view/ibt_history_tab.h"
#include "features/ibt/view/ibt_slip_labels.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/operations_workspace.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/operations_table.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace valtora {

using namespace local_ibt_page;

namespace {

bool alive(const QPointer<LocalIbtPage>& page, const bool& closing)
{
    return page && !closing;
}

// The supervisor's code for sending or confirming a transfer; an empty code is not taken.
SupervisorCodeRequest ibtAuthorisation(const QString& title, const QString& prompt)
{
    SupervisorCodeRequest request;
    request.title = title;
    request.prompt = prompt;
    request.keys.dialog = QStringLiteral("ibt_authorisation_dialog");
    request.keys.field = QStringLiteral("ibt_authorisation_code");
    request.keys.cancel = QStringLiteral("ibt_authorisation_cancel");
    request.keys.confirm = QStringLiteral("ibt_authorisation_confirm");
    return request;
}

} // namespace

// ---- Shared pieces --------------------------------------------------------------------------------

namespace {

// One transfer with its lines.
class IbtDetailsDialog : public QDialog {
public:
    IbtDetailsDialog(const IbtRecord& record, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ibt_details_dialog"));
        const QString title = LocalIbtPage::tr("IBT details") + QStringLiteral(" - ") + record.ibtNo;
        setWindowTitle(title);
        setModal(true);
        resize(820, 520);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* heading = plainLabel(title);
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        heading->setFont(bold);
        layout->addWidget(heading);
        auto* details = new QHBoxLayout;
        const QString status =
            record.confirmed ? LocalIbtPage::tr("Confirmed") : LocalIbtPage::tr("Pending");
        for (const auto& [label, value] : {std::pair{LocalIbtPage::tr("From"), record.branchFromName},
                                           std::pair{LocalIbtPage::tr("To"), record.branchToName},
                                           std::pair{LocalIbtPage::tr("Reference"), record.reference},
                                           std::pair{LocalIbtPage::tr("Status"), status}}) {
            auto* detail = new QWidget;
            auto* column = new QVBoxLayout(detail);
            column->setContentsMargins(0, 0, 0, 0);
            auto* caption = plainLabel(label);
            QFont small = caption->font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            caption->setFont(small);
            caption->setForegroundRole(QPalette::PlaceholderText);
            column->addWidget(caption);
            auto* text = plainLabel(orDash(value));
            text->setWordWrap(true);
            column->addWidget(text);
            details->addWidget(detail, 1);
        }
        layout->addLayout(details);
        QList<OperationsTableRow> rows;
        for (const IbtLine& line : record.lines) {
            rows.append(OperationsTableRow{{QString::number(line.line), line.description, line.ean,
                                            quantityText(line.quantity),
                                            line.rfidTagId ? QString::number(*line.rfidTagId) : QStringLiteral("-"),
                                            QStringLiteral("R ") + local_ibt_page::money(line.totalAt)},
                                           false, {}});
        }
        auto* table = new OperationsTable({{LocalIbtPage::tr("Line"), true},
                                           {LocalIbtPage::tr("Description")},
                                           {QStringLiteral("EAN")},
                                           {LocalIbtPage::tr("Quantity"), true},
                                           {QStringLiteral("RFID")},
                                           {LocalIbtPage::tr("Line total"), true}},
                                          rows, 760);
        table->setObjectName(QStringLiteral("ibt_details_lines"));
        layout->addWidget(table);
        layout->addStretch();
        auto* scroller = new QScrollArea;
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(content);
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(scroller);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        buttons->setObjectName(QStringLiteral("ibt_details_close"));
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        outer->addWidget(buttons);
    }
};

} // namespace

// ---- Failure texts --------------------------------------------------------------------------------

QString LocalIbtPage::errorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const IbtOnlineRequiredException&) {
        return tr("Connect to the ERP to create, scan, send or confirm an IBT. Offline IBTs are not queued.");
    } catch (const IbtOutcomeUnknownException&) {
        return tr("The ERP response was lost. Check IBT history before sending or confirming again; the operation "
                  "may already have completed.");
    } catch (const IbtLocalSaveException& e) {
        return e.confirmed() ? tr("IBT %1 was confirmed in ERP, but its local copy could not be updated. Do not "
                                  "confirm it again.")
                                   .arg(e.ibtNo())
                             : tr("IBT %1 was sent in ERP, but its local copy could not be saved. Do not send it "
                                  "again.")
                                   .arg(e.ibtNo());
    } catch (const IbtRejectedException& e) {
        if (!e.message().isEmpty()) return tr("ERP rejected the IBT: %1").arg(e.message());
    } catch (const IbtInvalidAuthoriserException&) {
        return tr("The authoriser code does not have the required POS function.");
    } catch (const IbtInvalidQuantityException&) {
        return tr("Enter a valid quantity. RFID items must remain quantity one.");
    } catch (const IbtRfidTagNotAvailableException&) {
        return tr("The RFID tag is unavailable, belongs to another product or branch, or is already in transit.");
    } catch (const IbtRfidTagPendingSyncException&) {
        return tr("This RFID tag has a change not yet synchronised. Synchronise, then scan it again.");
    } catch (const IbtSendInProgressException&) {
        return tr("An IBT is already being sent. Wait for it to finish.");
    } catch (const IbtProductNotAllowedException&) {
        return tr("The product must be an active inventory item whose brand is allocated to both branches.");
    } catch (const IbtProductNotFoundException&) {
        return tr("The product must be an active inventory item whose brand is allocated to both branches.");
    } catch (const IbtDestinationNotAllowedException&) {
        return tr("That destination is not assigned to this employee or matches the source branch.");
    } catch (...) {
    }
    return tr("The IBT operation could not be completed.");
}

// ---- The page -------------------------------------------------------------------------------------

LocalIbtPage::LocalIbtPage(const SignedInSession& session, LocalIbtPageServices services, QWidget* parent)
    : QWidget(parent), terminal_(session.terminal), employee_(session.employee), shift_(session.shift),
      services_(services)
{
    const auto& tokens = currentCompanyTheme().tokens;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("ibt_tabs"));
    tabs_->addTab(tr("History"));
    tabs_->addTab(tr("Create IBT"));
    tabs_->addTab(tr("Confirm IBT"));
    tabs_->setExpanding(false);
    top->addWidget(tabs_);
    top->addStretch();
    refresh_ = new QPushButton;
    refresh_->setObjectName(QStringLiteral("ibt_refresh"));
    refresh_->setIcon(glyphIcon(Glyph::refresh, tokens.bronze));
    refresh_->setToolTip(tr("Refresh totals"));
    top->addWidget(refresh_);
    auto* tabCard = new QWidget;
    tabCard->setLayout(top);
    column->addWidget(new CompanyGlassCard(tabCard, QMargins(16, 12, 16, 12)));

    // Notices stand under the tabs, where they are seen without scrolling past a long draft.
    message_ = new OperationsNotice(QString(), false);
    message_->setObjectName(QStringLiteral("ibt_message"));
    message_->hide();
    column->addWidget(message_);

    // The tabs' contents stay in the page's column, only the selected one shown, so that each keeps
    // the height its content asks for as it changes.
    history_ = new IbtHistoryTab(state_);
    create_ = new IbtCreateTab(state_, terminal_.branchName);
    confirm_ = new IbtConfirmTab(state_);
    column->addWidget(history_);
    column->addWidget(create_);
    column->addWidget(confirm_);
    create_->hide();
    confirm_->hide();

    column->addStretch();

    auto* workspace = new OperationsWorkspace(
        tr("Inter-branch transfers"),
        tr("View transfers. Creating, scanning, sending and confirming IBTs require an online ERP connection."),
        glyphIcon(Glyph::altRouteRounded, tokens.bronze), body);
    workspace->setObjectName(QStringLiteral("ibt_page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(workspace);

    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (!state_.loading && !state_.busy) start(reload());
    });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { selectTab(index); });
    connectTabs();

    render();
    QTimer::singleShot(0, this, [this] { start(reload()); });
}

LocalIbtPage::~LocalIbtPage()
{
    // Steps still running find the page closing and change nothing; open dialogs let them go on.
    closing_ = true;
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible()) dialog->reject();
    }
}

void LocalIbtPage::start(QCoro::Task<> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

void LocalIbtPage::connectTabs()
{
    connect(history_, &IbtHistoryTab::destinationFilterChosen, this, [this](std::optional<qint64> destination) {
        state_.destinationFilter = destination;
        history_->renderList();
    });
    connect(history_, &IbtHistoryTab::statusFilterChosen, this, [this](IbtStatusFilter status) {
        state_.statusFilter = status;
        history_->renderList();
    });
    connect(history_, &IbtHistoryTab::fromDateChosen, this, &LocalIbtPage::setFromDate);
    connect(history_, &IbtHistoryTab::toDateChosen, this, &LocalIbtPage::setToDate);
    connect(history_, &IbtHistoryTab::viewRequested, this,
            [this](const IbtRecord& record) { start(view(record, false)); });

    connect(create_, &IbtCreateTab::destinationChosen, this, [this](qint64 id) { start(chooseDestination(id)); });
    connect(create_, &IbtCreateTab::ownerChosen, this, [this](std::optional<qint64> id) {
        if (id) state_.ownerBranchId = id;
        renderControls();
    });
    connect(create_, &IbtCreateTab::scanRequested, this, [this] { start(scan()); });
    connect(create_, &IbtCreateTab::sendRequested, this, [this] { start(send()); });
    connect(create_, &IbtCreateTab::quantityStepped, this, &LocalIbtPage::changeQuantity);
    connect(create_, &IbtCreateTab::lineRemoved, this, &LocalIbtPage::removeLine);

    connect(confirm_, &IbtConfirmTab::confirmRequested, this,
            [this](const QString& number) { start(confirm(number)); });
    connect(confirm_, &IbtConfirmTab::viewRequested, this,
            [this](const IbtRecord& record) { start(view(record, true)); });
}

// ---- Rendering ------------------------------------------------------------------------------------

void LocalIbtPage::render()
{
    history_->renderList();
    create_->renderDraft();
    confirm_->renderPending();
    renderControls();
}

void LocalIbtPage::renderControls()
{
    refresh_->setEnabled(!state_.loading && !state_.busy);
    history_->renderControls();
    create_->renderControls(canSend());
    confirm_->renderControls();
}

void LocalIbtPage::showMessage(const QString& text, bool isError)
{
    message_->setMessage(text);
    message_->setError(isError);
    message_->setVisible(!text.isEmpty());
}

// ---- Tabs, filters and the draft ------------------------------------------------------------------

void LocalIbtPage::selectTab(int index)
{
    if (index < 0 || index > 2) return;
    state_.selectedTab = index;
    {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    const QList<QWidget*> pages{history_, create_, confirm_};
    for (int i = 0; i < pages.size(); ++i)
        pages.at(i)->setVisible(i == index);
    if (index == 1) create_->focusScan();
    if (index == 2 && !state_.busy) start(reloadPending());
}

void LocalIbtPage::setFromDate(QDate date)
{
    state_.fromDate = date;
    history_->renderList();
    renderControls();
}

void LocalIbtPage::setToDate(QDate date)
{
    state_.toDate = date;
    history_->renderList();
    renderControls();
}

bool LocalIbtPage::canSend() const
{
    return state_.destination.has_value() && !state_.draftLines.isEmpty() && !state_.busy &&
           (state_.ownerBranches.isEmpty() || state_.ownerBranchId.has_value());
}

void LocalIbtPage::addLine(const IbtProduct& product, const std::optional<IbtRfidTag>& tag)
{
    if (!tag) {
        for (IbtDraftLine& line : state_.draftLines) {
            if (!line.tag && line.product.id == product.id) {
                line = line.copyWith(line.quantity + Decimal::fromInt(1));
                return;
            }
        }
        state_.draftLines.append(IbtDraftLine{product, Decimal::fromInt(1), std::nullopt});
        return;
    }
    for (const IbtDraftLine& line : state_.draftLines) {
        if (line.tag && line.tag->id == tag->id) {
            showMessage(errorText(std::make_exception_ptr(IbtRfidTagNotAvailableException())), true);
            return;
        }
    }
    state_.draftLines.append(IbtDraftLine{product, Decimal::fromInt(1), tag});
}

void LocalIbtPage::changeQuantity(int index, int step)
{
    if (state_.busy || index < 0 || index >= state_.draftLines.size() || state_.draftLines.at(index).tag) return;
    const Decimal next = state_.draftLines.at(index).quantity + Decimal::fromInt(step);
    if (next.signum() <= 0)
        state_.draftLines.removeAt(index);
    else
        state_.draftLines[index] = state_.draftLines.at(index).copyWith(next);
    create_->renderDraft();
    renderControls();
}

void LocalIbtPage::removeLine(int index)
{
    if (state_.busy || index < 0 || index >= state_.draftLines.size()) return;
    state_.draftLines.removeAt(index);
    create_->renderDraft();
    renderControls();
}

void LocalIbtPage::resetDraft()
{
    state_.destination.reset();
    state_.draftLines.clear();
    state_.ownerBranches.clear();
    state_.ownerBranchId.reset();
    create_->clearFields();
}

// ---- Operations -----------------------------------------------------------------------------------

QCoro::Task<> LocalIbtPage::reload()
{
    QPointer<LocalIbtPage> self(this);
    if (closing_) co_return;
    LocalIbtRepository& repository = services_.repository;
    const bool& closing = closing_;
    state_.loading = true;
    renderControls();

    QCoro::Task<> pending = reloadPending();
    QCoro::Task<QList<IbtBranch>> destinationsTask = repository.loadDestinationBranches(employee_, terminal_);
    QCoro::Task<QList<IbtRecord>> historyTask = repository.loadHistory(terminal_);
    std::optional<QList<IbtBranch>> destinations;
    std::optional<QList<IbtRecord>> history;
    std::optional<QString> failure;
    try {
        destinations = co_await std::move(destinationsTask);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    try {
        history = co_await std::move(historyTask);
    } catch (...) {
        if (!failure) failure = errorText(std::current_exception());
    }
    if (!self) co_return;
    if (alive(self, closing)) {
        if (failure) {
            showMessage(*failure, true);
        } else {
            state_.destinations = *destinations;
            state_.history = *history;
            if (state_.destination &&
                std::none_of(state_.destinations.cbegin(), state_.destinations.cend(),
                             [id = state_.destination->id](const IbtBranch& branch) { return branch.id == id; })) {
                state_.destination.reset();
                state_.draftLines.clear();
            }
        }
        render();
    }
    co_await std::move(pending);
    if (!alive(self, closing)) co_return;
    state_.loading = false;
    render();
}

QCoro::Task<> LocalIbtPage::reloadPending()
{
    QPointer<LocalIbtPage> self(this);
    if (closing_ || state_.pendingLoading) co_return;
    const bool& closing = closing_;
    LocalIbtRepository& repository = services_.repository;
    state_.pendingLoading = true;
    state_.pendingError.reset();
    confirm_->renderPending();
    renderControls();
    std::optional<QList<IbtRecord>> pending;
    std::optional<QString> failure;
    try {
        pending = co_await repository.loadPendingReceipts(terminal_);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!alive(self, closing)) co_return;
    state_.pending = pending.value_or(QList<IbtRecord>());
    state_.pendingError = failure;
    state_.pendingLoading = false;
    confirm_->renderPending();
    renderControls();
}

QCoro::Task<> LocalIbtPage::view(IbtRecord record, bool downloaded)
{
    QPointer<LocalIbtPage> self(this);
    if (closing_ || state_.busy) co_return;
    const bool& closing = closing_;
    LocalIbtRepository& repository = services_.repository;
    state_.busy = true;
    render();
    std::optional<IbtRecord> found;
    std::optional<QString> failure;
    if (downloaded) {
        found = record;
    } else {
        try {
            found = co_await repository.findById(record.id);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
    }
    if (!alive(self, closing)) co_return;
    if (failure) {
        showMessage(*failure, true);
    } else if (!found) {
        showMessage(tr("The requested transaction was not found or is no longer eligible."), true);
    } else {
        auto* dialog = new IbtDetailsDialog(*found, this);
        dialog->open();
        co_await qCoro(dialog, &QDialog::finished);
        if (!alive(self, closing)) co_return;
        dialog->deleteLater();
    }
    state_.busy = false;
    render();
}

QCoro::Task<> LocalIbtPage::confirm(QString number)
{
    QPointer<LocalIbtPage> self(this);
    const QString trimmed = number.trimmed();
    if (closing_ || trimmed.isEmpty() || state_.busy || state_.pendingLoading) co_return;
    const bool& closing = closing_;
    LocalIbtRepository& repository = services_.repository;
    state_.busy = true;
    render();
    const std::optional<QString> code = co_await SupervisorCodeDialog::ask(
        this, ibtAuthorisation(tr("Authorise IBT confirmation"), tr("Confirming an IBT requires POS function 2.")));
    if (!alive(self, closing)) co_return;
    if (!code) {
        state_.busy = false;
        render();
        co_return;
    }
    // A confirmation the ERP recorded empties the field, even when the local copy failed.
    bool recordedAtErp = false;
    QString text;
    bool isError = true;
    try {
        const IbtConfirmationResult result =
            co_await repository.confirmIbt(*code, employee_, trimmed, shift_, terminal_);
        recordedAtErp = true;
        text = tr("IBT %1 was confirmed.").arg(result.ibtNo);
        isError = false;
    } catch (const IbtLocalSaveException&) {
        recordedAtErp = true;
        text = errorText(std::current_exception());
    } catch (...) {
        text = errorText(std::current_exception());
    }
    if (!alive(self, closing)) co_return;
    if (recordedAtErp) confirm_->clearNumber();
    showMessage(text, isError);
    const bool reloadAfter = recordedAtErp;
    if (reloadAfter) {
        co_await reloadPending();
        if (!alive(self, closing)) co_return;
    }
    state_.busy = false;
    render();
}

QCoro::Task<> LocalIbtPage::chooseDestination(qint64 id)
{
    QPointer<LocalIbtPage> self(this);
    if (closing_ || state_.busy) co_return;
    const bool& closing = closing_;
    LocalIbtRepository& repository = services_.repository;
    std::optional<IbtBranch> found;
    for (const IbtBranch& branch : state_.destinations) {
        if (branch.id == id) found = branch;
    }
    state_.destination = found;
    state_.draftLines.clear();
    state_.ownerBranches.clear();
    state_.ownerBranchId.reset();
    state_.busy = true;
    render();
    if (found) {
        std::optional<QList<IbtBranch>> owners;
        std::optional<QString> failure;
        try {
            owners = co_await repository.loadOwnerBranches(found->id);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (!alive(self, closing)) co_return;
        if (owners) {
            state_.ownerBranches = *owners;
        } else {
            state_.destination.reset();
            showMessage(*failure, true);
        }
    }
    state_.busy = false;
    render();
}

QCoro::Task<> LocalIbtPage::scan()
{
    QPointer<LocalIbtPage> self(this);
    const QString code = create_->scanCode();
    if (closing_ || code.isEmpty() || !state_.destination || state_.busy) co_return;
    const bool& closing = closing_;
    LocalIbtRepository& repository = services_.repository;
    state_.busy = true;
    render();
    std::optional<IbtScanResult> result;
    std::optional<QString> failure;
    try {
        result = co_await repository.resolveScan(code, state_.destination->id, terminal_);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!alive(self, closing)) co_return;
    state_.busy = false;
    if (result) {
        // A refusal of an earlier scan no longer stands once a code is read; adding the line may
        // still refuse this one.
        if (message_->isError()) showMessage(QString(), false);
        addLine(result->product, result->tag);
        create_->clearScan();
    } else {
        showMessage(*failure, true);
    }
    render();
    // The field was disabled while the code was read: the focus comes back to it, and a refused
    // code stays selected so that the scanner's next code replaces it.
    create_->focusScan();
    if (!result) create_->selectScan();
}

QCoro::Task<> LocalIbtPage::send()
{
    QPointer<LocalIbtPage> self(this);
    if (closing_ || !canSend()) co_return;
    const bool& closing = closing_;
    LocalIbtWorkflow& workflow = services_.workflow;
    state_.busy = true;
    render();
    const std::optional<QString> code = co_await SupervisorCodeDialog::ask(
        this, ibtAuthorisation(tr("Authorise IBT send"), tr("Sending an IBT requires POS function 12.")));
    if (!alive(self, closing)) co_return;
    if (!code) {
        state_.busy = false;
        render();
        co_return;
    }

    CreateIbtCommand command;
    command.terminal = terminal_;
    command.employee = employee_;
    command.shift = shift_;
    command.destinationBranchId = state_.destination ? state_.destination->id : 0;
    command.authoriserCode = *code;
    command.lines = state_.draftLines;
    command.reference = create_->reference();
    command.remarks = create_->remarks();
    command.ownerBranchId = state_.ownerBranchId;

    // What the send came to, decided where its failure is caught.
    enum class Outcome { sentAndPrinted, sentNotPrinted, reachedErp, keptDraft };
    Outcome outcome = Outcome::keptDraft;
    QString number;
    QString failureText;
    try {
        const CreatedIbt created = co_await workflow.createAndPrint(std::move(command), ibtSlipLabels());
        outcome = Outcome::sentAndPrinted;
        number = created.record.ibtNo;
    } catch (const IbtPrintingException& e) {
        outcome = Outcome::sentNotPrinted;
        number = e.created().record.ibtNo;
    } catch (const IbtLocalSaveException&) {
        outcome = Outcome::reachedErp;
        failureText = errorText(std::current_exception());
    } catch (const IbtOutcomeUnknownException&) {
        outcome = Outcome::reachedErp;
        failureText = errorText(std::current_exception());
    } catch (...) {
        failureText = errorText(std::current_exception());
    }
    if (!alive(self, closing)) co_return;

    if (outcome != Outcome::keptDraft) resetDraft();
    switch (outcome) {
    case Outcome::sentAndPrinted:
        showMessage(tr("IBT %1 was sent and printed twice.").arg(number), false);
        break;
    case Outcome::sentNotPrinted:
        showMessage(tr("IBT %1 was sent, but its two slips could not be printed.").arg(number), true);
        break;
    case Outcome::reachedErp:
    case Outcome::keptDraft:
        showMessage(failureText, true);
        break;
    }
    const bool reloadAfter = outcome == Outcome::sentAndPrinted || outcome == Outcome::sentNotPrinted;
    render();
    if (reloadAfter) {
        co_await reload();
        if (!alive(self, closing)) co_return;
    }
    state_.busy = false;
    render();
}

} // namespace valtora
