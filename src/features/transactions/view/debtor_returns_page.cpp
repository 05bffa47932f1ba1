/*
 * Puts the debtor return workflow on screen: the widgets are built once, and a single render pass
 * then maps the controller's state onto them. Typing and clicks go to the controller, which
 * answers with stateChanged; that signal leads back to render, so the widgets hold no decisions of
 * their own. Searching, processing and releasing are coroutines started through
 * runMoneyPageAction, with the failure notice as the place for errors that did not become state.
 * After a search or a process run the page reads the state again to choose where the keyboard
 * goes. The constructor connects the signals before it starts the controller, and render must have
 * run before the focus helpers look for a row.
 */
#include "features/transactions/view/debtor_returns_page.h"

#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/transactions/view/money_page_action.h"
#include "features/transactions/view/return_error_message.h"
#include "l10n/app_localizations.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/busy_bar.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/search_card.h"
#include "ui/widgets/status_notice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace valtora {

namespace {

// The dialog-backed implementation of the port. It keeps no state, so one instance can serve any
// number of questions.
class ModalDebtorReturnDialogs final : public DebtorReturnDialogs {
public:
    // Fills in a request and waits for SupervisorCodeDialog, passing its answer on unchanged. An
    // empty optional therefore reaches the caller as a cancelled question, and checking the code
    // is left to whoever receives it.
    QCoro::Task<std::optional<QString>> releaseUnrefreshedReturn(QWidget* parent, QString returnInvoiceNo) override
    {
        SupervisorCodeRequest request;
        request.title = DebtorReturnsPage::tr("Release the debtor return");
        request.prompt =
            DebtorReturnsPage::tr("Debtor return %1 was posted and recorded, but the original invoice and customer "
                                  "could not be refreshed. Their balances will arrive with the next synchronisation.")
                .arg(returnInvoiceNo);
        // The same sentence that failureText gives for codeBlank, so a missing code reads alike in
        // the dialog and on the page; change both together.
        request.confirmText = DebtorReturnsPage::tr("Release return");
        request.emptyCodeError = DebtorReturnsPage::tr("Enter a valid supervisor authorisation code.");
        request.keys.dialog = QStringLiteral("debtor_return_release_dialog");
        co_return co_await SupervisorCodeDialog::ask(parent, std::move(request));
    }
};

// A free coroutine rather than a member, because the page may be destroyed while the dialog is
// open. The parameters are taken by value and so live in the coroutine frame: the QPointer turns
// null when the page goes, and the invoice number stays valid whatever happens to the state it
// came from.
QCoro::Task<> askAndRelease(QPointer<DebtorReturnsPage> page, DebtorReturnDialogs* dialogs, QString returnInvoiceNo)
{
    const std::optional<QString> code = co_await dialogs->releaseUnrefreshedReturn(page.data(), returnInvoiceNo);
    // The page is tested after the wait and before controller() is reached through it. A cancelled
    // question also ends here, leaving the pending return as it was.
    if (!page || !code) co_return;
    co_await page->controller().releaseUnrefreshed(*code);
}

// A Decimal can hold a value without a finite decimal form, such as one third, which toString is
// not asked to write out in full: it is cut with truncated(12) first. A terminating quantity such
// as 2.5 skips the cut and loses nothing.
QString quantityText(const Decimal& quantity)
{
    return QString::fromStdString(quantity.isTerminating() ? quantity.toString() : quantity.truncated(12).toString());
}

} // namespace

// The concrete class is local to this source file, so callers can hold it only through the
// DebtorReturnDialogs interface.
std::unique_ptr<DebtorReturnDialogs> makeModalDebtorReturnDialogs()
{
    return std::make_unique<ModalDebtorReturnDialogs>();
}

// Most kinds map to one fixed sentence; workflow alone needs the data carried in the failure. The
// switch has no default, which lets a compiler warn when a new kind is added without a text, and
// the empty string after it covers a value that matches no case.
QString DebtorReturnsPage::failureText(const DebtorReturnsFailure& failure)
{
    using Kind = DebtorReturnsFailure::Kind;
    switch (failure.kind) {
    case Kind::configuration:
        return tr("This terminal is missing required sales or currency configuration.");
    case Kind::offline:
        return tr("Debtor returns require an online ERP connection.");
    case Kind::invoiceNotFound:
        return tr("The requested transaction was not found or is no longer eligible.");
    case Kind::noLinesSelected:
        return tr("Select one or more lines to return.");
    case Kind::invalidQuantity:
        return tr("Enter a positive quantity with at most two decimal places, no greater than the available quantity "
                  "on each selected line. RFID items require quantity one.");
    case Kind::codeBlank:
        return tr("Enter a valid supervisor authorisation code.");
    case Kind::printing:
        return tr("The transaction is safe, but the receipt could not be printed. Check the configured slip printer.");
    case Kind::workflow:
        // The stage and the transaction identifier go along with the error, so the shared return
        // wording can depend on how far the return got.
        return returnErrorMessage(AppLocalizations::of(), failure.error, failure.originalInvoiceNo, failure.stage,
                                  failure.transactionUuid);
    }
    return {};
}

// Tells the cashier what a retry will do for each kind of unfinished return. Only outcomeUnknown
// adds details, since there the cashier may need the numbers to trace the request.
QString DebtorReturnsPage::pendingText(const DebtorReturnsPending& pending)
{
    using Kind = DebtorReturnsPending::Kind;
    switch (pending.kind) {
    case Kind::refresh:
        return tr("The debtor return was posted. Retry to refresh the original invoice and customer; the return will "
                  "not be posted again.");
    case Kind::localUpdates:
        return tr("The debtor return was accepted, but its local updates are incomplete. Retry using the same return.");
    case Kind::outcomeUnknown: {
        QStringList lines{tr("The debtor return response could not be confirmed. Keep this return open and retry to "
                             "check the same request before creating another return.")};
        // The return number and the cause are optional, and an empty one adds no line.
        if (!pending.returnInvoiceNo.isEmpty()) lines.append(tr("Return invoice: ") + pending.returnInvoiceNo);
        if (const QString detail = returnFailureDetail(AppLocalizations::of(), pending.cause); !detail.isEmpty())
            lines.append(detail);
        // One list entry with a line break inside, so it shows as two lines. With a return number
        // and a one-line cause the notice has five lines; with neither it has three.
        lines.append(tr("Original invoice: ") + pending.originalInvoiceNo + QStringLiteral("\n") + tr("Transaction: ") +
                     pending.transactionUuid);
        return lines.join(QLatin1Char('\n'));
    }
    }
    return {};
}

// Anything other than released is worded as completed, so a further notice kind would need its own
// branch here. The two texts must stay distinct: after a release the balances have not been
// refreshed yet.
QString DebtorReturnsPage::noticeText(const DebtorReturnsNotice& notice)
{
    if (notice.kind == DebtorReturnsNotice::Kind::released) {
        return tr("Debtor return %1 was released. The original invoice and customer balances will arrive with the "
                  "next synchronisation.")
            .arg(notice.returnInvoiceNo);
    }
    return tr("Debtor return %1 was completed. The original invoice and customer have been refreshed.")
        .arg(notice.returnInvoiceNo);
}

// Builds the widget tree, wires it and starts the controller, in that order. The controller is a
// QObject child of the page and is deleted with it, while the dialogs are held by reference and
// stay the caller's.
DebtorReturnsPage::DebtorReturnsPage(DebtorReturnsControllerParts parts, DebtorReturnDialogs& dialogs,
                                     std::function<void(bool)> reportRecovery, QWidget* parent)
    : QWidget(parent), controller_(new DebtorReturnsController(std::move(parts), this)), dialogs_(dialogs),
      reportRecovery_(std::move(reportRecovery))
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. The search card.
    auto* search = new SearchCard({.title = tr("Start with the original invoice"),
                                   .placeholder = tr("Invoice number"),
                                   .buttonText = tr("Search"),
                                   .keys = {.field = QStringLiteral("debtor_return_invoice_search"),
                                            .button = QStringLiteral("debtor_return_search")}});
    searchField_ = search->field();
    searchButton_ = search->button();
    column->addWidget(search);

    // 2. Progress; 3. notice, pending notice and failure.
    progress_ = busyBar(QStringLiteral("debtor_return_progress"));
    column->addWidget(progress_);
    // This notice and the two after it start with empty text; render supplies the words and
    // decides which are visible. They are separate widgets because a pending return and a failure
    // can be shown at the same time.
    notice_ = new StatusNotice(QString(), false);
    notice_->setObjectName(QStringLiteral("debtor_return_notice"));
    column->addWidget(notice_);
    pendingNotice_ = new StatusNotice(QString(), StatusNoticeKind::warning);
    pendingNotice_->setObjectName(QStringLiteral("debtor_return_pending_notice"));
    column->addWidget(pendingNotice_);
    failure_ = new StatusNotice(QString(), true);
    failure_->setObjectName(QStringLiteral("debtor_return_failure"));
    column->addWidget(failure_);
    releaseButton_ = new QPushButton(tr("Release return"));
    releaseButton_->setObjectName(QStringLiteral("debtor_return_release"));
    setButtonVariant(releaseButton_, CompanyButtonVariant::outlined);
    // The alignment keeps the button at its natural width; without it the column would stretch it
    // across the page.
    column->addWidget(releaseButton_, 0, Qt::AlignLeft);

    // 4. Without an invoice.
    emptyState_ = new EmptyStateCard(glyphIcon(Glyph::searchRounded, currentCompanyTheme().tokens.bronze),
                                     tr("Find an invoice to return"),
                                     tr("Enter an invoice number. Returns are only available online."));
    emptyState_->setObjectName(QStringLiteral("debtor_return_empty_state"));
    column->addWidget(emptyState_);

    // 5. With an invoice.
    invoiceArea_ = new QWidget;
    // Everything that needs an invoice sits inside this one area, so render swaps it with the
    // empty state card by a single visibility change.
    auto* invoiceColumn = new QVBoxLayout(invoiceArea_);
    invoiceColumn->setContentsMargins(0, 0, 0, 0);
    invoiceColumn->setSpacing(16);
    auto* overviewContent = new QWidget;
    // The tiles wrap to a second row in a narrow window; an invoice number is never cut.
    auto* metrics = new FlowLayout(overviewContent, 16, 16);
    invoiceMetric_ = new MetricTile(tr("Invoice no."), QString());
    customerMetric_ = new MetricTile(tr("Customer"), QString());
    totalMetric_ = new MetricTile(tr("Selected total"), QString());
    totalMetric_->setObjectName(QStringLiteral("debtor_return_selected_total"));
    metrics->addWidget(invoiceMetric_);
    metrics->addWidget(customerMetric_);
    metrics->addWidget(totalMetric_);
    auto* overview = new CompanyGlassCard(overviewContent, QMargins(24, 24, 24, 24));
    overview->setObjectName(QStringLiteral("debtor_return_invoice_overview"));
    invoiceColumn->addWidget(overview);
    invoiceColumn->addWidget(plainLabel(tr("Choose items to return"), CompanyTextStyle::titleLarge, LabelWrap::words));
    // The description wraps in a narrow window, so that the quantity and the amount stay in sight.
    lines_ = new DataTable({DataTableColumn{QString()}, DataTableColumn{tr("Description"), false, true},
                            DataTableColumn{tr("Quantity"), true}, DataTableColumn{tr("Total incl. tax"), true}},
                           {}, 0);
    // The untitled first column holds the check boxes. The table starts without rows; render fills
    // it, and its cells must follow the column order given here.
    lines_->setObjectName(QStringLiteral("debtor_return_lines_panel"));
    invoiceColumn->addWidget(lines_);
    noLines_ = new StatusNotice(tr("This invoice has no lines available to return."), false);
    noLines_->setObjectName(QStringLiteral("debtor_return_no_lines"));
    invoiceColumn->addWidget(noLines_);

    auto* actionContent = new QWidget;
    auto* actionColumn = new QVBoxLayout(actionContent);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(12);
    actionColumn->addWidget(plainLabel(tr("Supervisor approval"), CompanyTextStyle::titleLarge, LabelWrap::words));
    actionColumn->addWidget(
        plainLabel(tr("Quantity to return per selected line"), CompanyTextStyle::labelLarge, LabelWrap::words));
    quantityField_ = new QLineEdit;
    quantityField_->setObjectName(QStringLiteral("debtor_return_quantity"));
    // An input method hint affects on-screen keyboards only and rejects nothing, so the controller
    // receives the raw text and invalid quantities have to be expected there.
    quantityField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    actionColumn->addWidget(quantityField_);
    actionColumn->addWidget(plainLabel(tr("The same quantity is returned for each selected line."),
                                       CompanyTextStyle::bodyMedium, LabelWrap::words));
    actionColumn->addWidget(
        plainLabel(tr("Supervisor authorisation code"), CompanyTextStyle::labelLarge, LabelWrap::words));
    codeField_ = supervisorCodeField(QStringLiteral("debtor_return_authorisation"));
    actionColumn->addWidget(codeField_);
    processButton_ = new QPushButton(tr("Process return"));
    processButton_->setObjectName(QStringLiteral("debtor_return_process"));
    setButtonVariant(processButton_, CompanyButtonVariant::filled);
    actionColumn->addWidget(processButton_, 0, Qt::AlignLeft);
    auto* action = new CompanyGlassCard(actionContent, QMargins(24, 24, 24, 24));
    action->setObjectName(QStringLiteral("debtor_return_action_panel"));
    invoiceColumn->addWidget(action);
    column->addWidget(invoiceArea_);
    // The stretch takes up spare height, so the cards stay at the top when parts of the page are
    // hidden.
    column->addStretch(1);

    auto* workspace = new TitledPage(
        tr("Debtor returns"),
        tr("Return items from a debtor invoice online. After posting, the original invoice and customer are "
           "refreshed from ERP."),
        glyphIcon(Glyph::assignmentReturnRounded, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    DebtorReturnsController* controller = controller_;
    // textEdited fires for the user's typing but not for setText, so the text that render writes
    // into a field is not sent back to the controller as new input.
    connect(searchField_, &QLineEdit::textEdited, controller, &DebtorReturnsController::setInvoiceNumberText);
    connect(searchField_, &QLineEdit::returnPressed, this, &DebtorReturnsPage::search);
    connect(searchButton_, &QPushButton::clicked, this, &DebtorReturnsPage::search);
    connect(quantityField_, &QLineEdit::textEdited, controller, &DebtorReturnsController::setQuantityText);
    connect(codeField_, &QLineEdit::textEdited, controller, &DebtorReturnsController::setAuthorisationCode);
    // Return in the code field does the same as the button, but it is not held back by the button
    // being disabled; process() therefore checks the state itself.
    connect(codeField_, &QLineEdit::returnPressed, this, &DebtorReturnsPage::process);
    connect(processButton_, &QPushButton::clicked, this, &DebtorReturnsPage::process);
    connect(releaseButton_, &QPushButton::clicked, this, &DebtorReturnsPage::release);
    connect(controller, &DebtorReturnsController::stateChanged, this, &DebtorReturnsPage::render);
    // The callback is optional, and calling an empty std::function throws, hence the test.
    connect(controller, &DebtorReturnsController::recoveryChanged, this, [this](bool pending) {
        if (reportRecovery_) reportRecovery_(pending);
    });
    PageFocus::install(this, [this] { return searchField_; });
    // Draws the starting state by hand, since stateChanged reports later changes only.
    // initialize() comes last so that whatever it publishes finds the connections in place.
    render(controller_->state());
    runAction(controller_->initialize());
}

DebtorReturnsPage::~DebtorReturnsPage() = default;

// Takes the whole state each time and sets every widget from it, so it can be called repeatedly
// and does not depend on which field changed. A new state field that affects the screen has to be
// applied here.
void DebtorReturnsPage::render(const DebtorReturnsPageState& state)
{
    const bool locked = state.locked();
    // While it works, the keyboard waits on the page rather than on whatever Qt finds enabled next.
    if (state.busy) PageFocus::holdWhileBusy(this);
    // Writes a field only when its text differs, because setText moves the cursor to the end. If
    // the user inserts a digit in the middle of a number, the state comes back with the same text
    // and the cursor stays put; if the controller clears the code, the texts differ and the field
    // is emptied.
    const auto show = [](QLineEdit* field, const QString& text) {
        if (field->text() == text) return;
        const QSignalBlocker blocker(field);
        field->setText(text);
    };
    show(searchField_, state.invoiceNumberText);
    show(quantityField_, state.quantityText);
    show(codeField_, state.authorisationCode);
    // Qt moves the focus away from a widget that gets disabled, so the focus hold above has to
    // come before these calls.
    searchField_->setEnabled(!locked);
    searchButton_->setEnabled(!locked);
    quantityField_->setEnabled(!locked);
    // The code has its own condition instead of following the lock, because a return recovered
    // after a restart asks for the code again while it is still pending.
    codeField_->setEnabled(state.mayTypeCode());

    progress_->setVisible(state.busy);
    notice_->setVisible(state.notice.has_value());
    if (state.notice) notice_->setMessage(noticeText(*state.notice));
    pendingNotice_->setVisible(state.pending.has_value());
    if (state.pending) {
        QString text = pendingText(*state.pending);
        // The recovery sentence goes in front of the normal pending text on a line of its own, so
        // the cashier reads both what happened and what a retry does.
        if (state.pendingRecovered)
            text = tr("This debtor return was left open when the terminal stopped. Enter the supervisor "
                      "authorisation code, then retry it; the ERP keeps it only once.") +
                   QLatin1Char('\n') + text;
        pendingNotice_->setMessage(text);
    }
    failure_->setVisible(state.failure.has_value());
    if (state.failure) failure_->setMessage(failureText(*state.failure));
    // Releasing is offered just for a return that is posted but not refreshed. Visibility follows
    // the kind and enabling follows releasable(), so the button can be in sight yet inactive.
    releaseButton_->setVisible(state.pending && state.pending->kind == DebtorReturnsPending::Kind::refresh);
    releaseButton_->setEnabled(state.releasable());

    emptyState_->setVisible(!state.invoice);
    invoiceArea_->setVisible(state.invoice.has_value());
    if (state.invoice) {
        invoiceMetric_->setValue(state.invoice->originalInvoiceNo);
        customerMetric_->setValue(state.invoice->customerName);
        // The conversion to double happens for display alone; the total itself comes from the
        // state.
        totalMetric_->setValue(formatPosMoney(state.selectedTotal().toDouble()));
        const bool withLines = !state.invoice->lines.isEmpty();
        lines_->setVisible(withLines);
        noLines_->setVisible(!withLines);
        // The rows are rebuilt only when what they show changed: typing a quantity keeps them.
        if (shownInvoice_ != state.invoice || shownSelection_ != state.selection || shownLocked_ != locked) {
            // These three copies are what the next call compares against, so they are saved
            // together. Changing the quantity from 1 to 2 touches none of them and the check boxes
            // survive with their focus; ticking a line changes the selection and remakes all rows.
            // Anything else a row comes to show must join the comparison, or it will go stale.
            shownInvoice_ = state.invoice;
            shownSelection_ = state.selection;
            shownLocked_ = locked;
            QList<DataTableRow> rows;
            for (const ReturnInvoiceLine& line : state.invoice->lines) {
                const bool selected = state.selection.contains(line.lineId);
                auto* check = new QCheckBox;
                // focusAfterSearch finds the check box by this name, so both places must build it
                // the same way.
                check->setObjectName(QStringLiteral("debtor_return_line_%1").arg(line.lineId));
                check->setChecked(selected);
                check->setEnabled(!locked);
                // The identifier is copied for the lambda because `line` refers into a state that
                // may be replaced before the box is clicked.
                const qint64 id = line.lineId;
                // The signal is clicked, which setChecked does not emit, so showing a selection
                // never toggles it. The click changes the controller's selection, and the tick is
                // then redrawn from the published state.
                connect(check, &QCheckBox::clicked, controller_, [this, id] { controller_->toggleLine(id); });
                rows.append(DataTableRow{{DataTableCell(check), line.description, quantityText(line.quantity),
                                          formatPosMoney(line.lineTotalAt.toDouble())},
                                         selected,
                                         {}});
            }
            lines_->setRows(std::move(rows));
        }
    } else {
        // An empty value differs from any invoice, so the next one found gets fresh rows even when
        // it equals the last one shown. Until then the old rows stay in the hidden area.
        shownInvoice_.reset();
    }
    // The same button and the same process() serve a first attempt and a retry; a stored command
    // changes only the label.
    processButton_->setText(state.pendingCommand ? tr("Retry debtor return updates") : tr("Process return"));
    processButton_->setEnabled(state.mayProcess());
    // The lines made for a new invoice follow the search in the Tab order, not the whole window.
    keepTabOrder(this);
}

// For actions that leave the keyboard where it is; search() and process() call the helper directly
// because they pass a follow-up for the focus.
void DebtorReturnsPage::runAction(QCoro::Task<> action)
{
    runMoneyPageAction(this, std::move(action), failure_);
}

void DebtorReturnsPage::search()
{
    runMoneyPageAction(this, controller_->search(), failure_, [this] { focusAfterSearch(); });
}

// The receipt labels are read from the active localization at the moment of processing and handed
// to the controller, which keeps the page's language out of its logic.
void DebtorReturnsPage::process()
{
    if (!controller_->state().mayProcess()) return;
    runMoneyPageAction(this, controller_->process(receiptLabels(AppLocalizations::of())), failure_,
                       [this] { focusAfterProcess(); });
}

// Works on the rows that render built from the search result. For a first line with identifier 7
// it looks for "debtor_return_line_7" inside the table.
void DebtorReturnsPage::focusAfterSearch()
{
    const DebtorReturnsPageState& state = controller_->state();
    if (state.invoice && !state.invoice->lines.isEmpty()) {
        auto* first = lines_->table()->findChild<QCheckBox*>(
            QStringLiteral("debtor_return_line_%1").arg(state.invoice->lines.front().lineId));
        // A missing or disabled box cannot take the keyboard; in that case, as with no invoice or
        // an invoice without lines, the search field gets it.
        if (first != nullptr && first->isEnabled()) {
            first->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    PageFocus::focusToFix(this, searchField_);
}

// Tells three outcomes apart from the state alone. A notice with nothing pending means the return
// is finished, so the next invoice number can be typed.
void DebtorReturnsPage::focusAfterProcess()
{
    const DebtorReturnsPageState& state = controller_->state();
    if (state.notice && !state.pending) {
        PageFocus::focusToFix(this, searchField_);
    } else if (processButton_->isEnabled() && state.pending) {
        // Something is still pending and can be retried right away, so the keyboard goes to the
        // retry button.
        processButton_->setFocus(Qt::OtherFocusReason);
    } else {
        // Here the code is the likely thing to correct, but a field that may not be typed in
        // cannot hold the focus, so the search field stands in for it.
        PageFocus::focusToFix(this, codeField_->isEnabled() ? codeField_ : searchField_);
    }
}

// The check covers a state that changed since the button was drawn. It also guards the access to
// the pending return below, so releasable() must hold only while there is one.
void DebtorReturnsPage::release()
{
    const DebtorReturnsPageState& state = controller_->state();
    if (!state.releasable()) return;
    // The dialogs go in as a plain pointer, which relies on their outliving the page; only the
    // page itself is watched through a QPointer.
    runAction(askAndRelease(QPointer<DebtorReturnsPage>(this), &dialogs_, state.pending->returnInvoiceNo));
}

} // namespace valtora
