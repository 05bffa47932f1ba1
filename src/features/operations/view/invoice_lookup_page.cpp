#include "features/operations/view/invoice_lookup_page.h"

#include "features/operations/domain/operations_exceptions.h"
#include "features/operations/view/invoice_details_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/operations_workspace.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/operations_empty_state.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/operations_table.h"
#include "ui/widgets/plain_label.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace valtora {

namespace {

constexpr int pageRows = InvoiceLookupResult::pageSize;

enum class LookupFailure { database, invoiceGone };

// The store's answer or what went wrong, so that the screen decides after the await.
template <typename T> using Outcome = std::variant<T, LookupFailure>;

QCoro::Task<Outcome<InvoiceLookupResult>> lookup(LocalOperationsRepository& store, qint64 branchId, int page,
                                                 QString code)
{
    try {
        co_return co_await store.lookupInvoices(branchId, page, pageRows, std::move(code));
    } catch (const std::exception&) {
        co_return LookupFailure::database;
    }
}

QCoro::Task<Outcome<InvoiceDetails>> details(LocalOperationsRepository& store, qint64 branchId, QString invoiceNo)
{
    try {
        co_return co_await store.loadInvoiceDetails(branchId, std::move(invoiceNo));
    } catch (const InvoiceNotFoundException&) {
        co_return LookupFailure::invoiceGone;
    } catch (const std::exception&) {
        co_return LookupFailure::database;
    }
}

QString failureText(LookupFailure failure)
{
    return failure == LookupFailure::invoiceGone
               ? InvoiceLookupPage::tr("The invoice is no longer available for this branch.")
               : InvoiceLookupPage::tr("The local database operation could not be completed.");
}

QString describe(const InvoiceLookupRow& row)
{
    if (row.lineDescription && !row.lineDescription->isEmpty()) return *row.lineDescription;
    return row.productDescription.value_or(QString());
}

} // namespace

int InvoiceLookupPageState::first() const
{
    return result && result->total != 0 ? page * pageRows + 1 : 0;
}

int InvoiceLookupPageState::last() const
{
    if (!result) return 0;
    return std::clamp(page * pageRows + pageRows, 0, result->total);
}

InvoiceLookupPage::InvoiceLookupPage(const SignedInSession& session, LocalOperationsRepository& store, QWidget* parent)
    : QWidget(parent), session_(session), store_(store)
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

    notice_ = new OperationsNotice(QString(), true);
    notice_->setObjectName(QStringLiteral("invoice_lookup_error"));
    column->addWidget(notice_);
    results_ = new QVBoxLayout;
    results_->setSpacing(12);
    column->addLayout(results_);
    column->addStretch(1);

    auto* workspace = new OperationsWorkspace(
        tr("Invoice lookup"), tr("Find completed invoices from this branch by exact EAN or supplier reference."),
        glyphIcon(Glyph::manageSearchRounded, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    connect(submit_, &QPushButton::clicked, this, [this] { search(0); });
    // Enter searches even while a search runs: the field stays usable.
    connect(field_, &QLineEdit::returnPressed, this, [this] { search(0); });
    PageFocus::install(this, [this] { return field_; });
    render();
}

void InvoiceLookupPage::setState(InvoiceLookupPageState next)
{
    const bool resultChanged = next.result != state_.result || next.page != state_.page || next.busy != state_.busy;
    state_ = std::move(next);
    if (resultChanged) shown_.clear();
    render();
}

void InvoiceLookupPage::search(int page)
{
    if (field_->text().trimmed().isEmpty()) {
        InvoiceLookupPageState next = state_;
        next.error = tr("Enter a value to search.");
        setState(std::move(next));
        return;
    }
    InvoiceLookupPageState next = state_;
    next.busy = true;
    next.error.reset();
    setState(std::move(next));
    const qint64 branchId = session_.terminal.branchId;
    QCoro::connect(lookup(store_, branchId, page, field_->text()), this,
                   [this, page](const Outcome<InvoiceLookupResult>& outcome) {
                       InvoiceLookupPageState done = state_;
                       if (const auto* result = std::get_if<InvoiceLookupResult>(&outcome)) {
                           done.result = *result;
                           done.page = page;
                       } else {
                           done.error = failureText(std::get<LookupFailure>(outcome));
                       }
                       done.busy = false;
                       setState(std::move(done));
                   });
}

void InvoiceLookupPage::openInvoice(const QString& invoiceNo)
{
    InvoiceLookupPageState next = state_;
    next.busy = true;
    next.error.reset();
    setState(std::move(next));
    const qint64 branchId = session_.terminal.branchId;
    QCoro::connect(details(store_, branchId, invoiceNo), this, [this](const Outcome<InvoiceDetails>& outcome) {
        if (const auto* loaded = std::get_if<InvoiceDetails>(&outcome)) {
            // Busy stays set while the dialog is open.
            dialog_ = new InvoiceDetailsDialog(*loaded, this);
            dialog_->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog_, &QDialog::finished, this, [this] {
                InvoiceLookupPageState done = state_;
                done.busy = false;
                setState(std::move(done));
            });
            dialog_->open();
            return;
        }
        InvoiceLookupPageState done = state_;
        done.error = failureText(std::get<LookupFailure>(outcome));
        done.busy = false;
        setState(std::move(done));
    });
}

void InvoiceLookupPage::render()
{
    submit_->setEnabled(!state_.busy);
    spinner_->setVisible(state_.busy);
    notice_->setVisible(state_.error.has_value());
    if (state_.error) notice_->setMessage(*state_.error);
    if (!shown_) {
        shown_ = resultsView();
        results_->addWidget(shown_);
        shown_->show();
    }
}

QWidget* InvoiceLookupPage::resultsView()
{
    // The old view may hold the button whose click got here: it leaves the page now and goes later.
    while (QLayoutItem* item = results_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    const QIcon icon = glyphIcon(Glyph::manageSearchRounded, currentCompanyTheme().ink);
    if (!state_.result) {
        auto* empty =
            new OperationsEmptyState(glyphIcon(Glyph::info, currentCompanyTheme().ink), tr("Search invoice history"),
                                     tr("Enter an exact EAN or supplier reference to review invoice lines from the "
                                        "last two years."));
        empty->setObjectName(QStringLiteral("invoice_lookup_idle"));
        return empty;
    }
    const InvoiceLookupResult& result = *state_.result;
    if (result.rows.isEmpty()) {
        auto* empty = new OperationsEmptyState(icon, tr("No results found"),
                                               tr("No completed invoice lines matched this branch and search value."));
        empty->setObjectName(QStringLiteral("invoice_lookup_no_results"));
        return empty;
    }

    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* pager = new QHBoxLayout;
    QLabel* count = plainLabel(QString::number(result.total) + tr(" record(s) found"), CompanyTextStyle::titleMedium);
    count->setObjectName(QStringLiteral("invoice_lookup_count"));
    pager->addWidget(count, 1);
    auto* previous = new QToolButton;
    previous->setObjectName(QStringLiteral("invoice_lookup_previous"));
    previous->setText(QStringLiteral("‹"));
    previous->setToolTip(tr("Previous page"));
    setButtonVariant(previous, CompanyButtonVariant::icon);
    previous->setEnabled(!state_.busy && state_.page != 0);
    pager->addWidget(previous);
    QLabel* range = plainLabel(QString::number(state_.first()) + QStringLiteral("-") + QString::number(state_.last()) +
                                   tr(" of ") + QString::number(result.total),
                               CompanyTextStyle::bodyMedium);
    range->setObjectName(QStringLiteral("invoice_lookup_range"));
    pager->addWidget(range);
    auto* next = new QToolButton;
    next->setObjectName(QStringLiteral("invoice_lookup_next"));
    next->setText(QStringLiteral("›"));
    next->setToolTip(tr("Next page"));
    setButtonVariant(next, CompanyButtonVariant::icon);
    next->setEnabled(!state_.busy && state_.last() < result.total);
    pager->addWidget(next);
    column->addLayout(pager);
    connect(previous, &QToolButton::clicked, this, [this] { search(state_.page - 1); });
    connect(next, &QToolButton::clicked, this, [this] { search(state_.page + 1); });

    QList<OperationsTableRow> rows;
    for (const InvoiceLookupRow& row : result.rows) {
        const QString invoiceNo = row.invoiceNo;
        rows.append(OperationsTableRow{{row.invoiceNo, formatPosDate(row.date), row.customerName(),
                                        row.ean.value_or(QString()), row.suppRef.value_or(QString()), describe(row),
                                        formatPosNumber(row.quantity), formatPosMoney(row.lineTotalAt)},
                                       false,
                                       [this, invoiceNo] { openInvoice(invoiceNo); }});
    }
    auto* table = new OperationsTable({{tr("Invoice no.")},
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
