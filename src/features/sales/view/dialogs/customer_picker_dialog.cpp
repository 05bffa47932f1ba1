/*
 * Lets the cashier choose a walk-in, a found customer or a newly created one, with receipt tax
 * details at a VAT branch, and leaves the choice in selection_ on acceptance. Handlers change the
 * members and render() copies them to the widgets, so a change shows only after a render.
 * Searching and applying are coroutines that wait on the controller, and busy_ keeps a second one
 * from starting meanwhile. After each wait the dialog may be destroyed or finished, so both are
 * checked before a member is touched.
 */
#include "features/sales/view/dialogs/customer_picker_dialog.h"

#include "features/sales/application/local_sales_controller.h"
#include "features/sales/view/dialogs/customer_create_form.h"
#include "features/sales/view/dialogs/customer_create_view.h"
#include "features/sales/view/dialogs/customer_search_view.h"
#include "features/sales/view/dialogs/customer_tax_details_tab.h"
#include "ui/focus/page_focus.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/message_panel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

QString lookupFailedText()
{
    return localSalesFailureMessage(LocalSalesFailure::customerLookupFailed);
}

} // namespace

CustomerPickerDialog::CustomerPickerDialog(LocalSalesController& controller, QWidget* parent)
    : SaleDialog(QString(), parent), controller_(controller)
{
    setObjectName(QStringLiteral("customer_picker_dialog"));
    const LocalSalesState& state = controller_.state();
    // Without a configuration the dialog acts as at a duty-free branch: no tabs and no tax
    // details.
    vatBranch_ = state.configuration.has_value() && state.configuration->vatBranch;
    selected_ = state.customer;
    // A creation still pending from before reopens the dialog straight in the create view.
    createView_ = controller_.hasPendingCustomerCreation();
    setTitle(vatBranch_ ? tr("Customer & receipt details") : tr("Select a customer"));

    if (vatBranch_) {
        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        tabs_ = new QButtonGroup(this);
        const QList<std::pair<QString, QString>> names{{QStringLiteral("customer_tab_customer"), tr("Customer")},
                                                       {QStringLiteral("customer_tab_tax"), tr("VAT refund details")}};
        for (int i = 0; i < names.size(); ++i) {
            auto* segment = new QPushButton(names[i].second);
            segment->setObjectName(names[i].first);
            segment->setCheckable(true);
            segment->setAutoDefault(false);
            // The button's id is also its page index in pages_, so the names above must keep the
            // order in which the pages are added.
            tabs_->addButton(segment, i);
            segments->addWidget(segment, 1);
            tabButtons_.append(segment);
        }
        connect(tabs_, &QButtonGroup::idClicked, this, &CustomerPickerDialog::setTab);
        body()->addLayout(segments);
    }

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("customer_busy"));
    // An empty range makes Qt show a bar of unknown length, as the controller's calls report no
    // progress here.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    body()->addWidget(progress_);

    errorPanel_ = new MessagePanel(QString(), true);
    errorPanel_->setObjectName(QStringLiteral("customer_error"));
    body()->addWidget(errorPanel_);

    pages_ = new QStackedWidget;

    // ---- Customer tab ----
    auto* customerTab = new QWidget;
    auto* customerColumn = new QVBoxLayout(customerTab);
    customerColumn->setContentsMargins(0, 0, 0, 0);
    auto* views = new QStackedWidget;
    views->setObjectName(QStringLiteral("customer_views"));

    searchView_ = new CustomerSearchView;
    keepEnter(searchView_->searchInput());
    auto* searchScroll = new QScrollArea;
    searchScroll->setWidget(searchView_);
    searchScroll->setWidgetResizable(true);
    searchScroll->setFrameShape(QFrame::NoFrame);
    // Search is added first and create second; render() relies on these being indexes 0 and 1.
    views->addWidget(searchScroll);

    createPage_ = new CustomerCreateView(vatBranch_);
    auto* createScroll = new QScrollArea;
    createScroll->setWidget(createPage_);
    createScroll->setWidgetResizable(true);
    createScroll->setFrameShape(QFrame::NoFrame);
    views->addWidget(createScroll);
    customerColumn->addWidget(views);
    pages_->addWidget(customerTab);

    // ---- VAT refund details tab ----
    if (vatBranch_) {
        taxTab_ = new CustomerTaxDetailsTab(state.taxDetails);
        pages_->addWidget(taxTab_);
    }
    body()->addWidget(pages_, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("customer_cancel"));
    cancel_->setAutoDefault(false);
    apply_ = new QPushButton;
    apply_->setObjectName(QStringLiteral("customer_details_apply"));
    apply_->setDefault(true);
    setButtonVariant(apply_, CompanyButtonVariant::filled);
    actions->addWidget(cancel_);
    actions->addWidget(apply_);
    body()->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { QCoro::connect(apply(), this, [] {}); });
    connect(searchView_->walkInButton(), &QToolButton::clicked, this, [this] {
        // No selected customer means a walk-in, which apply() passes on without preparing
        // anything.
        selected_.reset();
        selectedFromResults_ = false;
        render();
    });
    connect(searchView_->searchInput(), &QLineEdit::returnPressed, this,
            [this] { QCoro::connect(runSearch(), this, [] {}); });
    connect(searchView_->searchButton(), &QToolButton::clicked, this,
            [this] { QCoro::connect(runSearch(), this, [] {}); });
    connect(searchView_->createButton(), &QPushButton::clicked, this, [this] {
        setErrorText(QString());
        showCreateView(true);
    });
    connect(createPage_->backButton(), &QPushButton::clicked, this, [this] { showCreateView(false); });
    // A creation can become pending or complete through the controller, so its changes are
    // rendered as they come.
    connect(&controller_, &LocalSalesController::stateChanged, this, [this] { render(); });

    if (createView_) createPage_->renewForm(!controller_.hasPendingCustomerCreation());
    // In the create view no target is named, since a new form focuses its own first name.
    PageFocus::install(this, [this]() -> QWidget* { return createView_ ? nullptr : searchView_->searchInput(); });
    resize(sizeHint().width(), 680);
    renderResults();
    render();
}

CustomerPickerDialog::~CustomerPickerDialog() = default;

bool CustomerPickerDialog::vatBranch() const
{
    return vatBranch_;
}

QString CustomerPickerDialog::errorText() const
{
    return error_;
}

void CustomerPickerDialog::setTab(int tab)
{
    if (!vatBranch_) tab = 0;
    tab_ = tab;
    render();
}

void CustomerPickerDialog::showCreateView(bool on)
{
    // While a created customer is pending there is no return to the search; the sync has to be
    // retried first.
    if (!on && controller_.hasPendingCustomerCreation()) return;
    // Asking for the view already shown must do nothing, as renewForm() would throw away what has
    // been typed.
    if (createView_ == on) return;
    createView_ = on;
    // The form lives only while the create view is shown: coming back gives an empty form.
    if (createPage_->renewForm(createView_ && !controller_.hasPendingCustomerCreation()) && isVisible()) {
        enforceTouchTargets();
    }
    render();
}

void CustomerPickerDialog::setBusy(bool busy)
{
    // Comes before render() disables the controls, because Qt takes the focus away from a widget
    // that is disabled.
    if (busy) PageFocus::holdWhileBusy(this);
    busy_ = busy;
    render();
}

void CustomerPickerDialog::setErrorText(const QString& text)
{
    error_ = text;
    render();
}

QCoro::Task<> CustomerPickerDialog::runSearch()
{
    if (busy_) co_return;
    setErrorText(QString());
    setBusy(true);
    // `self` turns null if the dialog is destroyed during the wait, and the local controller
    // pointer can still be used without reading a member.
    QPointer<CustomerPickerDialog> self(this);
    LocalSalesController* controller = &controller_;
    const QList<LocalCustomer> found = co_await controller->searchCustomers(searchView_->searchInput()->text());
    if (!self || isFinished()) co_return;
    // An empty list can mean no match or a failed lookup; the controller's failure tells them
    // apart. On failure searched_ stays false, so render() does not report an empty result beside
    // the error.
    const bool failed = controller->state().failure == LocalSalesFailure::customerLookupFailed;
    results_ = found;
    searched_ = !failed;
    error_ = failed ? lookupFailedText() : QString();
    renderResults();
    setBusy(false);
    // Follows setBusy(false), since a field still disabled could not take the focus.
    if (!failed) searchView_->searchInput()->setFocus(Qt::OtherFocusReason);
}

// Settles the customer by one of three routes, then accepts: create one or retry its sync, prepare
// a chosen one, or take the selection as it stands. A failure sets error_, returns to the customer
// tab and leaves the dialog open for another try. error_ is changed directly here because the
// setBusy() call that follows renders it.
QCoro::Task<> CustomerPickerDialog::apply()
{
    if (busy_) co_return;
    QPointer<CustomerPickerDialog> self(this);
    LocalSalesController* controller = &controller_;
    const bool pending = controller->hasPendingCustomerCreation();
    if (createView_ || pending) {
        std::optional<LocalCustomerDraft> draft;
        if (!pending) {
            draft = createPage_->form() ? createPage_->form()->buildDraft() : std::nullopt;
            if (!draft) {
                // The form's messages are on the customer tab, so that tab is brought forward.
                setTab(0);
                co_return;
            }
        }
        error_.clear();
        setBusy(true);
        std::optional<LocalCustomer> created;
        // A pending customer already exists, so it is sent to the retry and not through
        // createCustomer() a second time.
        if (pending) {
            created = co_await controller->retryCustomerSync();
        } else {
            created = co_await controller->createCustomer(*draft);
        }
        if (!self || isFinished()) co_return;
        if (!created) {
            tab_ = 0;
            error_ = localSalesFailureMessage(controller->state().failure.value_or(LocalSalesFailure::invalidCheckout));
            // The creation may have succeeded with only its sync outstanding; the next Apply then
            // retries that sync.
            if (controller->hasPendingCustomerCreation()) createView_ = true;
            setBusy(false);
            co_return;
        }
        selected_ = created;
        selectedFromResults_ = false;
    } else if (selected_ && (selectedFromResults_ || controller->state().customer != selected_)) {
        error_.clear();
        setBusy(true);
        const std::optional<LocalCustomer> prepared = co_await controller->prepareCustomerForSale(*selected_);
        if (!self || isFinished()) co_return;
        if (!prepared) {
            tab_ = 0;
            error_ = lookupFailedText();
            setBusy(false);
            co_return;
        }
        selected_ = prepared;
        selectedFromResults_ = false;
    }

    std::optional<ReceiptTaxDetails> taxDetails;
    if (taxTab_) taxDetails = taxTab_->details();
    // Set before accept(), so a handler of the closing signals finds the selection complete.
    selection_ = CustomerSelection{selected_, taxDetails};
    busy_ = false;
    accept();
}

void CustomerPickerDialog::renderResults()
{
    searchView_->showResults(results_, [this](int i) {
        // A row chosen during a running call is ignored, and the index is checked against the
        // current results_ before it is used.
        if (busy_ || i >= results_.size()) return;
        selected_ = results_[i];
        selectedFromResults_ = true;
        render();
        // Chosen: the next Enter applies it to the sale.
        apply_->setFocus(Qt::OtherFocusReason);
    });
    if (isVisible()) enforceTouchTargets();
}

void CustomerPickerDialog::render()
{
    const bool pending = controller_.hasPendingCustomerCreation();
    // Pending overrides the stored view, wherever the change came from.
    if (pending && !createView_) createView_ = true;

    for (int i = 0; i < tabButtons_.size(); ++i) {
        // setChecked() does not emit idClicked, so this cannot loop back through setTab().
        tabButtons_[i]->setChecked(i == tab_);
        tabButtons_[i]->setEnabled(!busy_);
    }
    pages_->setCurrentIndex(tab_);
    progress_->setVisible(busy_);
    errorPanel_->setText(error_);
    errorPanel_->setVisible(!error_.isEmpty());

    auto* views = findChild<QStackedWidget*>(QStringLiteral("customer_views"));
    views->setCurrentIndex(createView_ ? 1 : 0);
    searchView_->render(selected_, results_, busy_, searched_ && results_.isEmpty());
    // While a created customer waits to reach the terminal, the note stands in for the form.
    createPage_->render(busy_, pending);
    if (taxTab_) taxTab_->setBusy(busy_);

    cancel_->setEnabled(!busy_);
    apply_->setEnabled(!busy_);
    // A button reads a single ampersand as a shortcut marker; the text's own is doubled to show.
    QString applyText = pending ? tr("Retry customer sync") : createView_ ? tr("Create & apply") : tr("Apply to sale");
    apply_->setText(applyText.replace(u'&', QStringLiteral("&&")));
}

} // namespace valtora
