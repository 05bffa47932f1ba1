/*
 * Searches the branch's invoice lines by EAN or supplier reference, pages through the matches and
 * opens one invoice in a dialog. User actions only call the controller; what they bring about
 * comes back through stateChanged, and render() draws it. The results view is thrown away and
 * built anew when the result, the page or the busy flag changes, and otherwise kept. Details
 * appearing in the state open the dialog, and closing it tells the controller, which ends the
 * round.
 */
#include "features/operations/view/invoice_lookup_page.h"

#include "features/operations/view/invoice_details_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// What the page tells the cashier of each failure.
QString failureText(InvoiceLookupFailure failure)
{
    // A database failure leaves the switch and takes the general text below, as would a value
    // outside the enumeration.
    switch (failure) {
    case InvoiceLookupFailure::invoiceGone:
        return InvoiceLookupPage::tr("The invoice is no longer available for this branch.");
    case InvoiceLookupFailure::noValue:
        return InvoiceLookupPage::tr("Enter a value to search.");
    case InvoiceLookupFailure::database:
        break;
    }
    return InvoiceLookupPage::tr("The local database operation could not be completed.");
}

// The text on the invoice line comes before the product's own; an empty one counts as missing.
// With neither, the cell is empty.
QString describe(const InvoiceLookupRow& row)
{
    if (row.lineDescription && !row.lineDescription->isEmpty()) return *row.lineDescription;
    return row.productDescription.value_or(QString());
}

} // namespace

// Lays out the search card, the notice and the still empty results area, then connects the
// controller and draws its present state. The session is read only for the branch name and is not
// kept.
InvoiceLookupPage::InvoiceLookupPage(const SignedInSession& session,
                                     std::unique_ptr<InvoiceLookupController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* searchRow = new QWidget;
    auto* row = new QHBoxLayout(searchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(plainLabel(tr("EAN or supplier reference"), CompanyTextStyle::labelSmall));
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("invoice_lookup_search"));
    field_->setPlaceholderText(tr("EAN or supplier reference"));
    // 420 wide where there is room, narrower on a small screen rather than pushing the page sideways.
    field_->setMinimumWidth(180);
    field_->setMaximumWidth(420);
    // Expanding lets the field take up spare width between the two limits above.
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fieldColumn->addWidget(field_);
    row->addLayout(fieldColumn, 2);
    submit_ = new QPushButton(glyphIcon(Glyph::manageSearchRounded, currentCompanyTheme().ink), tr("Search"));
    submit_->setObjectName(QStringLiteral("invoice_lookup_submit"));
    setButtonVariant(submit_, CompanyButtonVariant::filled);
    row->addWidget(submit_, 0, Qt::AlignBottom);
    spinner_ = new CompanyProgressIndicator(20);
    spinner_->setObjectName(QStringLiteral("invoice_lookup_progress"));
    row->addWidget(spinner_, 0, Qt::AlignBottom);
    const QString branchName = session.terminal.branchName;
    QLabel* branch = plainLabel(tr("Current branch: ") + branchName, CompanyTextStyle::bodyMedium, LabelWrap::words);
    branch->setObjectName(QStringLiteral("invoice_lookup_branch"));
    row->addWidget(branch, 1, Qt::AlignBottom);
    column->addWidget(new CompanyGlassCard(searchRow, QMargins(24, 24, 24, 24)));

    notice_ = new StatusNotice(QString(), true);
    notice_->setObjectName(QStringLiteral("invoice_lookup_error"));
    column->addWidget(notice_);
    // Holds at most one widget, the current results view, which render() puts in. The stretch
    // after it keeps the view at the top of the page.
    results_ = new QVBoxLayout;
    results_->setSpacing(12);
    column->addLayout(results_);
    column->addStretch(1);

    auto* workspace = new TitledPage(tr("Invoice lookup"),
                                     tr("Find completed invoices from this branch by exact EAN or supplier reference."),
                                     glyphIcon(Glyph::manageSearchRounded, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    // A new search starts at page 0, because the page on show belongs to the earlier result.
    connect(submit_, &QPushButton::clicked, this, [this] { search(0); });
    // Enter searches even while a search runs: the field stays usable.
    connect(field_, &QLineEdit::returnPressed, this, [this] { search(0); });
    connect(controller_.get(), &InvoiceLookupController::stateChanged, this, &InvoiceLookupPage::render);
    PageFocus::install(this, [this] { return field_; });
    // Nothing has been drawn yet, so this call builds the first results view. It needs all the
    // widgets above to exist.
    render();
}

InvoiceLookupPage::~InvoiceLookupPage() = default;

// Shared by the button, Enter and the two pager arrows. The text is passed just as it stands in
// the field at that moment, untrimmed.
void InvoiceLookupPage::search(int page)
{
    controller_->search(field_->text(), page);
}

// Only asks the controller. The dialog follows from render(), once the details are in the state.
void InvoiceLookupPage::openInvoice(const QString& invoiceNo)
{
    controller_->openInvoice(invoiceNo);
}

// open() returns at once and leaves the dialog modal to its window, so the page goes on receiving
// state changes meanwhile. The dialog keeps its own copy of the details and deletes itself on
// closing.
void InvoiceLookupPage::showDetails(const InvoiceDetails& details)
{
    dialog_ = new InvoiceDetailsDialog(details, this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // finished() comes however the dialog is ended, by its close button or by Escape, so the
    // controller hears of each case.
    connect(dialog_, &QDialog::finished, controller_.get(), &InvoiceLookupController::closeInvoice);
    dialog_->open();
}

// Brings the page in line with the controller's state. The simple controls are set at every call;
// the results view and the dialog depend on what has changed since drawn_.
void InvoiceLookupPage::render()
{
    const InvoiceLookupState& state = controller_->state();
    submit_->setEnabled(!state.busy);
    spinner_->setVisible(state.busy);
    notice_->setVisible(state.failure.has_value());
    if (state.failure) notice_->setMessage(failureText(*state.failure));
    // The busy flag counts because the pager arrows are enabled or disabled when the view is
    // built. A change in only the failure or the details keeps the present view, and with it the
    // table. Clearing shown_ does not delete the old view: it stays in the layout until
    // resultsView() removes it.
    if (!drawn_ || drawn_->result != state.result || drawn_->page != state.page || drawn_->busy != state.busy)
        shown_.clear();
    if (!shown_) {
        shown_ = resultsView();
        results_->addWidget(shown_);
        // A widget added to a page that is already visible is not shown at once by the layout, so
        // it is shown explicitly.
        shown_->show();
    }
    // True only on the step from no details to details. Further state changes while the invoice
    // stays open find details in drawn_ as well and open no second dialog.
    const bool detailsLoaded = state.details && (!drawn_ || !drawn_->details);
    // Stored before the dialog is opened, so that a render() set off by the opening already counts
    // these details as drawn.
    drawn_ = state;
    if (detailsLoaded) showDetails(*state.details);
}

// Clears the results area and returns one of three new views: the invitation to search, the card
// for no matches, or a page of rows with its pager. The caller puts the widget into the layout.
QWidget* InvoiceLookupPage::resultsView()
{
    // The old view may hold the button whose click got here: it leaves the page now and goes later.
    while (QLayoutItem* item = results_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting it does not delete the widget,
        // which goes by deleteLater() above.
        delete item;
    }
    const QIcon icon = glyphIcon(Glyph::manageSearchRounded, currentCompanyTheme().ink);
    const InvoiceLookupState& state = controller_->state();
    // No result means there is no answer to show, which differs from an answer without rows,
    // handled next.
    if (!state.result) {
        auto* empty =
            new EmptyStateCard(glyphIcon(Glyph::info, currentCompanyTheme().ink), tr("Search invoice history"),
                               tr("Enter an exact EAN or supplier reference to review invoice lines from the "
                                  "last two years."));
        empty->setObjectName(QStringLiteral("invoice_lookup_idle"));
        return empty;
    }
    const InvoiceLookupResult& result = *state.result;
    if (result.rows.isEmpty()) {
        auto* empty = new EmptyStateCard(icon, tr("No results found"),
                                         tr("No completed invoice lines matched this branch and search value."));
        empty->setObjectName(QStringLiteral("invoice_lookup_no_results"));
        return empty;
    }

    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* pager = new QHBoxLayout;
    // The total covers all matches, not just the rows on this page.
    QLabel* count = plainLabel(QString::number(result.total) + tr(" record(s) found"), CompanyTextStyle::titleMedium);
    count->setObjectName(QStringLiteral("invoice_lookup_count"));
    pager->addWidget(count, 1);
    auto* previous = new QToolButton;
    previous->setObjectName(QStringLiteral("invoice_lookup_previous"));
    previous->setText(QStringLiteral("‹"));
    previous->setToolTip(tr("Previous page"));
    setButtonVariant(previous, CompanyButtonVariant::icon);
    // Pages count from 0, so there is nothing before page 0. While a search runs both arrows are
    // off, and the view built when it ends sets them again.
    previous->setEnabled(!state.busy && state.page != 0);
    pager->addWidget(previous);
    QLabel* range = plainLabel(QString::number(state.first()) + QStringLiteral("-") + QString::number(state.last()) +
                                   tr(" of ") + QString::number(result.total),
                               CompanyTextStyle::bodyMedium);
    range->setObjectName(QStringLiteral("invoice_lookup_range"));
    pager->addWidget(range);
    auto* next = new QToolButton;
    next->setObjectName(QStringLiteral("invoice_lookup_next"));
    next->setText(QStringLiteral("›"));
    next->setToolTip(tr("Next page"));
    setButtonVariant(next, CompanyButtonVariant::icon);
    // last() is the position of the page's last row among all matches: with 120 matches, a page
    // ending at 50 leaves the arrow on and one ending at 120 turns it off.
    next->setEnabled(!state.busy && state.last() < result.total);
    pager->addWidget(next);
    column->addLayout(pager);
    // The page is read from the controller at the click and not captured here. From page 2 the
    // arrows ask for pages 1 and 3.
    connect(previous, &QToolButton::clicked, this, [this] { search(controller_->state().page - 1); });
    connect(next, &QToolButton::clicked, this, [this] { search(controller_->state().page + 1); });

    QList<DataTableRow> rows;
    for (const InvoiceLookupRow& row : result.rows) {
        // The row's action keeps its own copy of the number, since the loop's row reference must
        // not be used after this function returns.
        const QString invoiceNo = row.invoiceNo;
        rows.append(DataTableRow{{row.invoiceNo, formatPosDate(row.date), row.customerName(),
                                  row.ean.value_or(QString()), row.suppRef.value_or(QString()), describe(row),
                                  formatPosNumber(row.quantity), formatPosMoney(row.lineTotalAt)},
                                 false,
                                 [this, invoiceNo] { openInvoice(invoiceNo); }});
    }
    // The headers follow the order of the cells built in the loop above; a column added here needs
    // its cell at the same position there.
    auto* table = new DataTable({{tr("Invoice no.")},
                                 {tr("Date")},
                                 {tr("Customer")},
                                 {tr("EAN")},
                                 {tr("Supplier reference")},
                                 {tr("Description")},
                                 {tr("Quantity"), true},
                                 {tr("Total incl. tax"), true}},
                                rows, 1050);
    table->setObjectName(QStringLiteral("invoice_lookup_table"));
    column->addWidget(table);
    return view;
}

} // namespace valtora
