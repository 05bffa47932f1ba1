/*
 * Builds the reprints page and its request form from Qt widgets and turns what the cashier does
 * into steps of the reprints controller. The form reports through signals: format and copies go
 * straight to the controller, while a kind, a load or a reprint passes through the page, which
 * adds the form's shift or customer number where needed. Each stateChanged leads back to render(),
 * which updates the fields, the two notices and, when its inputs differ, the list. A reprint has
 * two stages: select() must accept the document before the supervisor dialog opens, and the
 * dialog's answer either starts the printing step or drops the selection.
 */
#include "features/reprints/view/reprints_page.h"

#include "core/support/logging.h"
#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/format/pos_formatters.h"
#include "ui/glyphs/glyph.h"
#include "ui/tasks/guarded_action.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/status_notice.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace valtora {

namespace {

// The tint is looked up at each call, so the icons made for a new list use the theme current at
// that moment.
QIcon icon(Glyph glyph)
{
    return glyphIcon(glyph, currentCompanyTheme().tokens.bronze);
}

// Decides both whether the load button is shown and whether renderList() draws anything. IBT
// slips, debtor receipts and lay-by payment receipts answer false and are reached by a typed
// number alone; a kind added to the enum does the same until it is named here.
bool hasList(ReprintKind kind)
{
    return kind == ReprintKind::invoice || kind == ReprintKind::giftInvoice || kind == ReprintKind::shiftClose ||
           kind == ReprintKind::payout || kind == ReprintKind::paidOutCardRefund;
}

} // namespace

// ---- ReprintRequestForm ----

ReprintRequestForm::ReprintRequestForm(QWidget* parent) : QWidget(parent)
{
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    // Takes the caption pointer by reference, so one call creates the label, stores it in its
    // member and stacks it above its control. The order of the calls is therefore the order on the
    // screen. The labels stay blank until retranslate() gives them words.
    const auto field = [this, form](QLabel*& caption, QWidget* control) {
        caption = new QLabel(this);
        caption->setBuddy(control);
        form->addWidget(caption);
        form->addWidget(control);
    };
    kindChoice_ = new QComboBox(this);
    kindChoice_->setObjectName(QStringLiteral("reprint_kind"));
    field(kindCaption_, kindChoice_);
    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("reprint_help"));
    help_->setWordWrap(true);
    form->addWidget(help_);
    customerField_ = new QLineEdit(this);
    customerField_->setObjectName(QStringLiteral("reprint_customer_number"));
    field(customerCaption_, customerField_);
    formatChoice_ = new QComboBox(this);
    formatChoice_->setObjectName(QStringLiteral("reprint_format"));
    field(formatCaption_, formatChoice_);
    shiftField_ = new QLineEdit(this);
    shiftField_->setObjectName(QStringLiteral("reprint_shift_number"));
    field(shiftCaption_, shiftField_);
    numberField_ = new QLineEdit(this);
    numberField_->setObjectName(QStringLiteral("reprint_document_number"));
    field(numberCaption_, numberField_);
    copiesChoice_ = new QComboBox(this);
    copiesChoice_->setObjectName(QStringLiteral("reprint_copies"));
    // The count is stored as item data beside its text, so copiesChosen does not depend on the
    // index: the third item has index 2 and emits 3. retranslate() does not rebuild this box, so
    // the choice survives a change of language.
    for (int copies = 1; copies <= 5; ++copies) copiesChoice_->addItem(QString::number(copies), copies);
    field(copiesCaption_, copiesChoice_);
    auto* buttons = new QHBoxLayout;
    submit_ = new QPushButton(icon(Glyph::printOutlined), QString(), this);
    submit_->setObjectName(QStringLiteral("reprint_submit"));
    load_ = new QPushButton(icon(Glyph::refresh), QString(), this);
    load_->setObjectName(QStringLiteral("reprint_load_recent"));
    buttons->addWidget(submit_);
    buttons->addWidget(load_);
    buttons->addStretch();
    form->addLayout(buttons);
    // QComboBox::activated fires for a choice by the user and not for setCurrentIndex(). That is
    // why retranslate() and showKind() can fill and set the boxes without sending a kind or format
    // back to the controller.
    connect(kindChoice_, &QComboBox::activated, this,
            [this](int index) { emit kindChosen(kindChoice_->itemData(index).value<ReprintKind>()); });
    connect(formatChoice_, &QComboBox::activated, this,
            [this](int index) { emit formatChosen(formatChoice_->itemData(index).value<ReprintFormat>()); });
    connect(copiesChoice_, &QComboBox::activated, this,
            [this](int index) { emit copiesChosen(copiesChoice_->itemData(index).toInt()); });
    // Enter in the shift field loads the list, as the load button does, whereas Enter in the
    // document number asks for a reprint, as the submit button does.
    connect(shiftField_, &QLineEdit::returnPressed, this, &ReprintRequestForm::loadAsked);
    connect(numberField_, &QLineEdit::returnPressed, this, [this] { emit reprintAsked(numberField_->text()); });
    connect(submit_, &QPushButton::clicked, this, [this] { emit reprintAsked(numberField_->text()); });
    connect(load_, &QPushButton::clicked, this, &ReprintRequestForm::loadAsked);
}

// The page reads this for every kind, also while the field is hidden. Because showKind() empties
// the field, a customer typed for a debtor receipt does not travel along with the next kind.
QString ReprintRequestForm::customerNumber() const
{
    return customerField_->text().trimmed();
}

// Unlike the other two numbers, the shift number is kept by showKind(), so a cashier who leaves
// payouts and comes back finds it still filled in.
QString ReprintRequestForm::shiftNumber() const
{
    return shiftField_->text().trimmed();
}

// The item texts are translated, so both boxes are emptied and filled again. Emptying loses the
// selection, which is why the caller has to pass the chosen kind and format. Numbers already typed
// are not touched.
void ReprintRequestForm::retranslate(ReprintKind kind, ReprintFormat format)
{
    kindCaption_->setText(ReprintsPage::tr("Slip type"));
    kindChoice_->clear();
    for (ReprintKind each : allReprintKinds())
        kindChoice_->addItem(ReprintsPage::kindLabel(each), QVariant::fromValue(each));
    // The loop above added the kinds in the order of allReprintKinds(), so an index in that list
    // is also the index in the box. A kind absent from the list gives -1, which leaves nothing
    // selected.
    kindChoice_->setCurrentIndex(allReprintKinds().indexOf(kind));
    customerCaption_->setText(ReprintsPage::tr("Customer account number"));
    formatCaption_->setText(ReprintsPage::tr("Receipt format"));
    formatChoice_->clear();
    formatChoice_->addItem(ReprintsPage::tr("Slip"), QVariant::fromValue(ReprintFormat::slip));
    formatChoice_->addItem(ReprintsPage::tr("A4 page"), QVariant::fromValue(ReprintFormat::a4));
    // Relies on the two lines above: slip was added first at index 0, A4 second at index 1.
    formatChoice_->setCurrentIndex(format == ReprintFormat::a4 ? 1 : 0);
    shiftCaption_->setText(ReprintsPage::tr("Shift number"));
    numberCaption_->setText(ReprintsPage::tr("Document number"));
    copiesCaption_->setText(ReprintsPage::tr("Copies"));
    submit_->setText(ReprintsPage::tr("Reprint"));
    load_->setText(ReprintsPage::tr("Load recent slips"));
    help_->setText(ReprintsPage::kindHelp(kind));
}

// A document or customer number belongs to one kind of slip, so it must not be carried over to the
// next.
void ReprintRequestForm::showKind(ReprintKind kind)
{
    numberField_->clear();
    customerField_->clear();
    help_->setText(ReprintsPage::kindHelp(kind));
    // Needed when the kind was set by a call to the page's chooseKind() and not picked in the box;
    // after a pick it changes nothing.
    kindChoice_->setCurrentIndex(allReprintKinds().indexOf(kind));
}

// The kind decides what is visible and the busy flag decides what is enabled; the two are
// independent, so a hidden field is also disabled and enabled along with the rest.
void ReprintRequestForm::render(ReprintKind kind, bool busy)
{
    const bool debtor = kind == ReprintKind::debtorPayment;
    const bool payout = kind == ReprintKind::payout;
    customerCaption_->setVisible(debtor);
    customerField_->setVisible(debtor);
    formatCaption_->setVisible(debtor);
    formatChoice_->setVisible(debtor);
    shiftCaption_->setVisible(payout);
    shiftField_->setVisible(payout);
    load_->setVisible(hasList(kind));
    // The element type is written out because the controls have different classes, and a bare
    // braced list of unlike pointers has no common type for the loop to deduce.
    for (QWidget* control : std::initializer_list<QWidget*>{kindChoice_, customerField_, formatChoice_, shiftField_,
                                                            numberField_, copiesChoice_, submit_, load_})
        control->setEnabled(!busy);
}

// ---- ReprintsPage ----

ReprintsPage::ReprintsPage(std::unique_ptr<ReprintsController> controller, QWidget* parent)
    : TitledPage(QString(), QString(), icon(Glyph::printOutlined), nullptr, parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("reprints"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    form_ = new ReprintRequestForm;
    column->addWidget(new CompanyGlassCard(form_));

    progress_ = new QProgressBar(body);
    progress_->setObjectName(QStringLiteral("reprint_progress"));
    // A range from 0 to 0 makes Qt show a moving busy bar, as the length of a step is not known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    error_ = new StatusNotice(QString(), true, body);
    error_->setObjectName(QStringLiteral("reprint_error"));
    column->addWidget(error_);
    success_ = new StatusNotice(QString(), false, body);
    success_->setObjectName(QStringLiteral("reprint_success"));
    column->addWidget(success_);
    // An empty layout that keeps the list's place between the notices and the stretch, so
    // renderList() can replace the widget without disturbing its neighbours.
    listHost_ = new QVBoxLayout;
    column->addLayout(listHost_);
    column->addStretch();
    setChild(body);

    // The base class was given empty texts and the form has none yet, so the words are set here by
    // the same method a change of language uses.
    retranslate();
    ReprintsController* held = controller_.get();
    connect(form_, &ReprintRequestForm::kindChosen, this, &ReprintsPage::chooseKind);
    // Format and copies need nothing else from the page, so they go directly to the controller.
    // The three other requests go through page methods, which add a field's value, guard against a
    // running step or open the dialog.
    connect(form_, &ReprintRequestForm::formatChosen, held, &ReprintsController::chooseFormat);
    connect(form_, &ReprintRequestForm::copiesChosen, held, &ReprintsController::chooseCopies);
    connect(form_, &ReprintRequestForm::reprintAsked, this, &ReprintsPage::reprint);
    connect(form_, &ReprintRequestForm::loadAsked, this, &ReprintsPage::loadRecent);
    connect(held, &ReprintsController::stateChanged, this, &ReprintsPage::render);
    // No stateChanged has reached the page yet, so the starting state is drawn by hand. As listed_
    // is still empty, this also draws the list for the first time.
    render(state());
}

// Static and shared with the form, which fills its box from it. The switch has no default, so a
// compiler can warn when a new kind lacks a label; the empty string after it is for a value
// outside the enum.
QString ReprintsPage::kindLabel(ReprintKind kind)
{
    switch (kind) {
    case ReprintKind::invoice: return tr("Invoices and lay-by slips");
    case ReprintKind::giftInvoice: return tr("GIFT INVOICE");
    case ReprintKind::shiftClose: return tr("SHIFT CLOSE");
    case ReprintKind::payout: return tr("PAYOUT SLIP");
    case ReprintKind::ibt: return tr("IBT slip");
    case ReprintKind::debtorPayment: return tr("Debtor payment receipt");
    case ReprintKind::laybyPayment: return tr("Lay-by payment receipt");
    case ReprintKind::paidOutCardRefund: return tr("CARD REFUND PAID OUT");
    }
    return {};
}

QString ReprintsPage::kindHelp(ReprintKind kind)
{
    switch (kind) {
    case ReprintKind::invoice:
    case ReprintKind::giftInvoice: return tr("Available for the last 7 days, including today.");
    case ReprintKind::shiftClose:
    case ReprintKind::payout: return tr("Available for the last 30 days, including today.");
    case ReprintKind::ibt: return tr("Enter the IBT number to reprint its slip.");
    case ReprintKind::debtorPayment:
        return tr("Debtor receipts require a connection to the server. Enter the customer account and receipt "
                  "numbers.");
    case ReprintKind::laybyPayment: return tr("Payment receipts are available for today. Enter the payment number.");
    case ReprintKind::paidOutCardRefund:
        return tr("Card refunds paid out by a supervisor's release, from this terminal, for the last 30 days. Enter "
                  "the card transaction ID or choose one from the list.");
    }
    return {};
}

// The kind matters for `unavailable` alone, where debtor receipts and shift closes name the server
// as the cause. An invalid payload has no wording of its own and falls through to the general text
// at the end.
QString ReprintsPage::failureText(ReprintFailure failure, ReprintKind kind)
{
    switch (failure) {
    case ReprintFailure::unavailable:
        if (kind == ReprintKind::debtorPayment)
            return tr("Debtor receipt reprints require a connection to the server. Connect and try again.");
        if (kind == ReprintKind::shiftClose)
            return tr("Shift-close reprints require a connection to the server. Connect and try again.");
        return tr("This slip cannot be reprinted right now: the terminal is not registered or the server could not "
                  "be reached. Connect and try again.");
    case ReprintFailure::unauthorised: return tr("The authoriser code does not have permission to reprint this slip.");
    case ReprintFailure::outsideWindow: return tr("This slip is outside the permitted reprint date range.");
    case ReprintFailure::notFound: return tr("The requested slip was not found.");
    case ReprintFailure::printing:
        return tr("Printing was cancelled or failed. Check the printer. A new attempt requires authorisation again.");
    case ReprintFailure::invalidPayload: break;
    }
    return tr("The slip could not be loaded for reprinting. Please try again.");
}

// Sets the words that do not depend on a step's outcome. The notices and the list are worded in
// render(), so a change of language has to call both.
void ReprintsPage::retranslate()
{
    setTitle(tr("Reprints"));
    setSubtitle(tr("Reprint saved slips with supervisor authorisation. Only shift-close slips require an online "
                   "connection. Credit notes cannot be reprinted."));
    form_->retranslate(state().kind, state().format);
}

void ReprintsPage::changeEvent(QEvent* event)
{
    TitledPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The list's headings are words too.
        listed_.reset();
        // The notices are worded afresh on every render, so this call translates an error or
        // success message that is already showing, along with the list.
        render(state());
    }
}

void ReprintsPage::showEvent(QShowEvent* event)
{
    TitledPage::showEvent(event);
    // Qt sends a show event each time the page becomes visible again, and without this guard each
    // return to it would load the list anew.
    if (shown_) return;
    shown_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, &ReprintsPage::loadRecent);
}

// A failure outranks a notice, and nullopt hides the message line. The text is built from the
// state on every call and not stored, so it follows the active language.
std::optional<QString> ReprintsPage::errorText() const
{
    const ReprintsState& shown = state();
    if (shown.failure) return failureText(*shown.failure, shown.kind);
    if (!shown.notice) return std::nullopt;
    switch (*shown.notice) {
    case ReprintNotice::shiftNumberNeeded: return tr("Enter a shift number to load its payout slips.");
    case ReprintNotice::documentNumberNeeded: return tr("Enter a document number or choose a slip below.");
    case ReprintNotice::customerNumberNeeded: return tr("Enter the customer account number.");
    // Has no text of its own here and uses the general message for a failed action that follows
    // the switch.
    case ReprintNotice::unexpectedFault: break;
    }
    return unexpectedActionFailureText();
}

// A debtor payment prints a receipt and not a slip, hence the two wordings.
std::optional<QString> ReprintsPage::successText() const
{
    if (!state().sent) return std::nullopt;
    return state().kind == ReprintKind::debtorPayment ? tr("The receipt was sent to the printer.")
                                                      : tr("The slip was sent to the printer.");
}

// The message handed over by the guard is dropped. The controller is told instead, so whatever the
// page shows about the fault comes from its state through errorText(), like other errors.
void ReprintsPage::start(QCoro::Task<> step)
{
    runGuardedAction(this, std::move(step), logging::app, [this](const QString&) { controller_->actionFailed(); });
}

// The form's boxes are disabled while busy, but this method is public, so it checks for itself.
// The form is changed before the step starts, so old numbers are gone while the new kind loads.
void ReprintsPage::chooseKind(ReprintKind kind)
{
    if (busy()) return;
    form_->showKind(kind);
    start(controller_->chooseKind(kind));
}

// The shift number is passed for every kind and may be empty. The page does not judge it; a
// missing number comes back as the notice shiftNumberNeeded.
void ReprintsPage::loadRecent()
{
    if (busy()) return;
    start(controller_->loadRecent(form_->shiftNumber()));
}

// Serves the form's number as typed as well as a row's button. The dialog opens only when select()
// accepts the document, so no supervisor is asked for a code over a missing number.
void ReprintsPage::reprint(const QString& number)
{
    if (controller_->select(number, form_->customerNumber())) askForCode();
}

ReprintsPage::~ReprintsPage()
{
    // A supervisor dialog still open goes first, while the page can still hear that it was cancelled;
    // steps still running then find the controller closed and change nothing.
    qDeleteAll(findChildren<SupervisorCodeDialog*>());
    // Done in the destructor's body because the members, the controller among them, are destroyed
    // after it, and the remaining child widgets later still, by the base class.
    controller_->close();
}

// Returns at once; the rest happens when the dialog is answered. Each call opens a new dialog and
// no code is kept, so one code serves one reprint.
void ReprintsPage::askForCode()
{
    SupervisorCodeRequest request;
    request.prompt =
        tr("Authorisation is required for each reprint. Use a code with permission for this slip type.");
    request.confirmText = tr("Authorise and print");
    request.emptyCodeError = tr("Enter a valid supervisor authorisation code.");
    request.keys.dialog = QStringLiteral("reprint_authorisation_dialog");
    request.keys.field = QStringLiteral("reprint_authorisation_code");
    request.keys.error = QStringLiteral("reprint_authorisation_error");
    request.keys.cancel = QStringLiteral("reprint_authorisation_cancel");
    request.keys.confirm = QStringLiteral("reprint_authorisation_submit");
    // The page is the context object, so the callback is not run once the page is gone.
    QCoro::connect(SupervisorCodeDialog::ask(this, std::move(request)), this,
                   [this](const std::optional<QString>& code) {
                       // No code means the dialog was cancelled. The selection made by select() is
                       // dropped, so it does not linger for a later step.
                       if (!code) {
                           controller_->deselect();
                           return;
                       }
                       // The slip's labels are read when the code is confirmed, so they are in the
                       // language active at that moment.
                       start(controller_->reprint(*code, reprintLabels(AppLocalizations::of(this))));
                   });
}

// The notices are worded by errorText() and successText(), which read the controller's state and
// not the argument. The two must therefore be the same state, as they are for each caller here.
void ReprintsPage::render(const ReprintsState& state)
{
    form_->render(state.kind, state.busy);
    // The bar stays hidden while a code is being checked, although the form is locked during that
    // time too.
    progress_->setVisible(state.busy && !state.authorising);
    const std::optional<QString> error = errorText();
    error_->setVisible(error.has_value());
    if (error) error_->setMessage(*error);
    const std::optional<QString> success = successText();
    success_->setVisible(success.has_value());
    if (success) success_->setMessage(*success);
    // Names just the parts of the state the list is drawn from. A new number of copies or format
    // leaves the table as it is, and so does one failure replacing another, because failure and
    // notice count only as present or absent.
    const auto drawnFrom = [](const ReprintsState& s) {
        return std::tuple(s.kind, s.busy, s.failure.has_value() || s.notice.has_value(), s.entries);
    };
    // An empty listed_, on the first render or after a change of language, always draws.
    if (listed_ && drawnFrom(*listed_) == drawnFrom(state)) return;
    listed_ = state;
    renderList(state);
}

void ReprintsPage::renderList(const ReprintsState& state)
{
    if (list_) {
        // A row's button may be the sender: the old list goes once control is back in the event loop.
        list_->hide();
        // The old widget lives on until the event loop deletes it. Without its name, a search by
        // object name finds the new list and not the one on its way out.
        list_->setObjectName(QString());
        list_->deleteLater();
    }
    list_ = nullptr;
    // The place stays empty for a kind without a list, during a step and beside an error, so a row
    // cannot be clicked then and "No results found" is not shown for a load that failed.
    if (!hasList(state.kind) || state.busy || state.failure || state.notice) return;
    if (state.entries.isEmpty()) {
        list_ = new EmptyStateCard(
            icon(Glyph::assignmentReturnOutlined), tr("No results found"),
            tr("No eligible slips were found. For payouts, enter a shift number and load its slips."));
        list_->setObjectName(QStringLiteral("reprint_empty"));
    } else {
        QList<DataTableRow> rows;
        for (const ReprintEntry& entry : state.entries) {
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("reprint_row_") + entry.number);
            button->setIcon(icon(Glyph::printOutlined));
            button->setToolTip(tr("Reprint"));
            // The click comes long after this loop, when the entry may have been replaced in the
            // state, so the handler owns a copy of the number.
            const QString number = entry.number;
            connect(button, &QToolButton::clicked, this, [this, number] { reprint(number); });
            // Texts from the ERP or the database are shown as they are, never as markup.
            rows.append(DataTableRow{{entry.number, formatPosDate(entry.date), entry.description,
                                      entry.amount ? formatPosMoney(*entry.amount) : QString(), button},
                                     false,
                                     {}});
        }
        list_ = new DataTable(
            {{tr("Document number")}, {tr("Date")}, {tr("Description")}, {tr("Amount"), true}, {tr("Reprint")}}, rows,
            1050);
        list_->setObjectName(QStringLiteral("reprint_list"));
    }
    // The new widget was created without a parent; adding it to the layout gives it one.
    listHost_->addWidget(list_);
}

} // namespace valtora
