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
#include "ui/widgets/operations_empty_state.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/operations_table.h"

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


namespace valtora {

namespace {

QIcon icon(Glyph glyph)
{
    return glyphIcon(glyph, currentCompanyTheme().tokens.bronze);
}

// The failure a step's caught exception stands for; only inside a handler of std::exception. An
// exception that is not the feature's leaves the slip unreadable.
ReprintFailure reprintFailureOfCurrent()
{
    try {
        throw;
    } catch (const ReprintException& e) {
        return e.failure();
    } catch (const std::exception&) {
        return ReprintFailure::invalidPayload;
    }
}

bool hasList(ReprintKind kind)
{
    return kind == ReprintKind::invoice || kind == ReprintKind::giftInvoice || kind == ReprintKind::shiftClose ||
           kind == ReprintKind::payout;
}

} // namespace

// ---- ReprintRequestForm ----

ReprintRequestForm::ReprintRequestForm(QWidget* parent) : QWidget(parent)
{
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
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
    connect(kindChoice_, &QComboBox::activated, this,
            [this](int index) { emit kindChosen(kindChoice_->itemData(index).value<ReprintKind>()); });
    connect(formatChoice_, &QComboBox::activated, this,
            [this](int index) { emit formatChosen(formatChoice_->itemData(index).value<ReprintFormat>()); });
    connect(copiesChoice_, &QComboBox::activated, this,
            [this](int index) { emit copiesChosen(copiesChoice_->itemData(index).toInt()); });
    connect(shiftField_, &QLineEdit::returnPressed, this, &ReprintRequestForm::loadAsked);
    connect(numberField_, &QLineEdit::returnPressed, this, [this] { emit reprintAsked(numberField_->text()); });
    connect(submit_, &QPushButton::clicked, this, [this] { emit reprintAsked(numberField_->text()); });
    connect(load_, &QPushButton::clicked, this, &ReprintRequestForm::loadAsked);
}

QString ReprintRequestForm::customerNumber() const
{
    return customerField_->text().trimmed();
}

QString ReprintRequestForm::shiftNumber() const
{
    return shiftField_->text().trimmed();
}

void ReprintRequestForm::retranslate(ReprintKind kind, ReprintFormat format)
{
    kindCaption_->setText(ReprintsPage::tr("Slip type"));
    kindChoice_->clear();
    for (ReprintKind each : allReprintKinds())
        kindChoice_->addItem(ReprintsPage::kindLabel(each), QVariant::fromValue(each));
    kindChoice_->setCurrentIndex(allReprintKinds().indexOf(kind));
    customerCaption_->setText(ReprintsPage::tr("Customer account number"));
    formatCaption_->setText(ReprintsPage::tr("Receipt format"));
    formatChoice_->clear();
    formatChoice_->addItem(ReprintsPage::tr("Slip"), QVariant::fromValue(ReprintFormat::slip));
    formatChoice_->addItem(ReprintsPage::tr("A4 page"), QVariant::fromValue(ReprintFormat::a4));
    formatChoice_->setCurrentIndex(format == ReprintFormat::a4 ? 1 : 0);
    shiftCaption_->setText(ReprintsPage::tr("Shift number"));
    numberCaption_->setText(ReprintsPage::tr("Document number"));
    copiesCaption_->setText(ReprintsPage::tr("Copies"));
    submit_->setText(ReprintsPage::tr("Reprint"));
    load_->setText(ReprintsPage::tr("Load recent slips"));
    help_->setText(ReprintsPage::kindHelp(kind));
}

void ReprintRequestForm::showKind(ReprintKind kind)
{
    numberField_->clear();
    customerField_->clear();
    help_->setText(ReprintsPage::kindHelp(kind));
    kindChoice_->setCurrentIndex(allReprintKinds().indexOf(kind));
}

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
    for (QWidget* control : std::initializer_list<QWidget*>{kindChoice_, customerField_, formatChoice_, shiftField_,
                                                            numberField_, copiesChoice_, submit_, load_})
        control->setEnabled(!busy);
}

// ---- ReprintsPage ----

ReprintsPage::ReprintsPage(TerminalRegistration terminal, ReprintsPageServices services, QWidget* parent)
    : OperationsWorkspace(QString(), QString(), icon(Glyph::printOutlined), nullptr, parent),
      terminal_(std::move(terminal)), services_(std::move(services))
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
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    error_ = new OperationsNotice(QString(), true, body);
    error_->setObjectName(QStringLiteral("reprint_error"));
    column->addWidget(error_);
    success_ = new OperationsNotice(QString(), false, body);
    success_->setObjectName(QStringLiteral("reprint_success"));
    column->addWidget(success_);
    listHost_ = new QVBoxLayout;
    column->addLayout(listHost_);
    column->addStretch();
    setChild(body);

    retranslate();
    connect(form_, &ReprintRequestForm::kindChosen, this, &ReprintsPage::chooseKind);
    connect(form_, &ReprintRequestForm::formatChosen, this, [this](ReprintFormat format) { format_ = format; });
    connect(form_, &ReprintRequestForm::copiesChosen, this, [this](int copies) { copies_ = copies; });
    connect(form_, &ReprintRequestForm::reprintAsked, this, &ReprintsPage::reprint);
    connect(form_, &ReprintRequestForm::loadAsked, this, &ReprintsPage::loadRecent);
    render();
}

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
    }
    return {};
}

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

void ReprintsPage::retranslate()
{
    setTitle(tr("Reprints"));
    setSubtitle(tr("Reprint saved slips with supervisor authorisation. Only shift-close slips require an online "
                   "connection. Credit notes cannot be reprinted."));
    form_->retranslate(kind_, format_);
}

void ReprintsPage::changeEvent(QEvent* event)
{
    OperationsWorkspace::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        render();
    }
}

void ReprintsPage::showEvent(QShowEvent* event)
{
    OperationsWorkspace::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, &ReprintsPage::loadRecent);
}

void ReprintsPage::chooseKind(ReprintKind kind)
{
    if (busy_) return;
    kind_ = kind;
    entries_.clear();
    form_->showKind(kind);
    errorText_.reset();
    successText_.reset();
    render();
    if (kind == ReprintKind::invoice || kind == ReprintKind::giftInvoice || kind == ReprintKind::shiftClose)
        loadRecent();
}

void ReprintsPage::loadRecent()
{
    if (busy_) return;
    if (kind_ == ReprintKind::payout && form_->shiftNumber().isEmpty()) {
        errorText_ = tr("Enter a shift number to load its payout slips.");
        render();
        return;
    }
    runGuardedAction(this, runLoad(), logging::app, [this](const QString& text) { actionFailed(text); });
}

QCoro::Task<> ReprintsPage::runLoad()
{
    busy_ = true;
    entries_.clear();
    errorText_.reset();
    successText_.reset();
    render();
    const QPointer<ReprintsPage> self(this);
    const ReprintKind kind = kind_;
    ReprintsGateway& gateway = services_.gateway;
    std::optional<ReprintFailure> failure;
    QList<ReprintEntry> found;
    try {
        found = co_await gateway.list(kind, form_->shiftNumber());
    } catch (const std::exception&) {
        failure = reprintFailureOfCurrent();
    }
    if (!self) co_return;
    entries_ = found;
    if (failure) errorText_ = failureText(*failure, kind);
    busy_ = false;
    render();
}

void ReprintsPage::reprint(const QString& number)
{
    if (busy_) return;
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty()) {
        errorText_ = tr("Enter a document number or choose a slip below.");
        render();
        return;
    }
    if (kind_ == ReprintKind::debtorPayment && form_->customerNumber().isEmpty()) {
        errorText_ = tr("Enter the customer account number.");
        render();
        return;
    }
    askForCode(trimmed);
}

ReprintsPage::~ReprintsPage()
{
    // A supervisor dialog still open goes first, while the page can still hear that it was cancelled.
    qDeleteAll(findChildren<SupervisorCodeDialog*>());
}

void ReprintsPage::askForCode(const QString& number)
{
    busy_ = true;
    authorising_ = true;
    errorText_.reset();
    successText_.reset();
    render();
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
    QCoro::connect(SupervisorCodeDialog::ask(this, std::move(request)), this,
                   [this, number](const std::optional<QString>& code) {
                       authorising_ = false;
                       if (!code) {
                           busy_ = false;
                           render();
                           return;
                       }
                       render();
                       runGuardedAction(this, runReprint(number, *code), logging::app,
                                        [this](const QString& text) { actionFailed(text); });
                   });
}

QCoro::Task<> ReprintsPage::runReprint(QString number, QString code)
{
    const QPointer<ReprintsPage> self(this);
    const ReprintKind kind = kind_;

    ReprintRequest request;
    request.kind = kind;
    request.number = number;
    request.copies = copies_;
    request.format = kind == ReprintKind::debtorPayment ? format_ : ReprintFormat::slip;
    if (kind == ReprintKind::debtorPayment) request.customerNo = form_->customerNumber();
    const bool a4 = kind == ReprintKind::debtorPayment && format_ == ReprintFormat::a4;
    ReprintsPageServices& services = services_;
    const TerminalRegistration terminal = terminal_;
    std::optional<ReprintFailure> failure;
    try {
        std::optional<QString> printerName;
        if (!a4) printerName = co_await services.slipPrinter(terminal);
        if (!self) co_return;
        QList<ReprintJob> jobs = co_await services.gateway.prepare(request, code);
        if (!self) co_return;
        co_await services.printer.printJobs(std::move(jobs), reprintLabels(AppLocalizations::of(this)), printerName);
    } catch (const std::exception&) {
        failure = reprintFailureOfCurrent();
    }
    if (!self) co_return;
    if (failure) {
        errorText_ = failureText(*failure, kind);
    } else {
        successText_ = kind == ReprintKind::debtorPayment ? tr("The receipt was sent to the printer.")
                                                          : tr("The slip was sent to the printer.");
    }
    busy_ = false;
    render();
}

void ReprintsPage::actionFailed(const QString& text)
{
    authorising_ = false;
    busy_ = false;
    successText_.reset();
    errorText_ = text;
    render();
}

void ReprintsPage::render()
{
    form_->render(kind_, busy_);
    progress_->setVisible(busy_ && !authorising_);
    error_->setVisible(errorText_.has_value());
    if (errorText_) error_->setMessage(*errorText_);
    success_->setVisible(successText_.has_value());
    if (successText_) success_->setMessage(*successText_);
    renderList();
}

void ReprintsPage::renderList()
{
    if (list_) {
        // A row's button may be the sender: the old list goes once control is back in the event loop.
        list_->hide();
        list_->setObjectName(QString());
        list_->deleteLater();
    }
    list_ = nullptr;
    if (!hasList(kind_) || busy_ || errorText_) return;
    if (entries_.isEmpty()) {
        list_ = new OperationsEmptyState(
            icon(Glyph::assignmentReturnOutlined), tr("No results found"),
            tr("No eligible slips were found. For payouts, enter a shift number and load its slips."));
        list_->setObjectName(QStringLiteral("reprint_empty"));
    } else {
        QList<OperationsTableRow> rows;
        for (const ReprintEntry& entry : entries_) {
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("reprint_row_") + entry.number);
            button->setIcon(icon(Glyph::printOutlined));
            button->setToolTip(tr("Reprint"));
            const QString number = entry.number;
            connect(button, &QToolButton::clicked, this, [this, number] { reprint(number); });
            // Texts from the ERP or the database are shown as they are, never as markup.
            rows.append(OperationsTableRow{{entry.number, formatPosDate(entry.date), entry.description,
                                            entry.amount ? formatPosMoney(*entry.amount) : QString(), button},
                                           false,
                                           {}});
        }
        list_ = new OperationsTable({{tr("Document number")},
                                     {tr("Date")},
                                     {tr("Description")},
                                     {tr("Amount"), true},
                                     {tr("Reprint")}},
                                    rows, 1050);
        list_->setObjectName(QStringLiteral("reprint_list"));
    }
    listHost_->addWidget(list_);
}

} // namespace valtora
