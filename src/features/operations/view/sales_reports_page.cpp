#include "features/operations/view/sales_reports_page.h"

#include "features/operations/domain/operations_exceptions.h"
#include "features/operations/view/report_page_parts.h"
#include "ui/format/pos_formatters.h"
#include "ui/pages/operations_workspace.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/operations_empty_state.h"
#include "ui/widgets/operations_metric.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/operations_table.h"
#include "ui/widgets/plain_label.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace valtora {

namespace {

const QDate firstSelectableDay(2000, 1, 1);

// Why filters or a report could not be shown, as the page tells the cashier.
enum class ReportsFailure { offline, filtersUnavailable, reportUnavailable, dateRange };

QString failureText(ReportsFailure failure)
{
    switch (failure) {
    case ReportsFailure::offline:
        return SalesReportsPage::tr(
            "Sales and salesperson reports require a connection to the server. Connect and try again.");
    case ReportsFailure::filtersUnavailable:
        return SalesReportsPage::tr("The report filters could not be loaded. Retry to load categories and groups.");
    case ReportsFailure::reportUnavailable:
        break;
    case ReportsFailure::dateRange:
        return SalesReportsPage::tr("The start date must be on or before the end date.");
    }
    return SalesReportsPage::tr("The sales report could not be loaded. Please try again.");
}

// The failure the exception being handled stands for; only inside a handler of std::exception.
// `otherwise` is what a refusal or an unreadable answer means for the request that failed.
ReportsFailure currentFailure(ReportsFailure otherwise)
{
    try {
        throw;
    } catch (const InvalidReportDateRangeException&) {
        return ReportsFailure::dateRange;
    } catch (const SalesReportsException& failure) {
        return failure.failure() == SalesReportsFailure::unavailable ? ReportsFailure::offline : otherwise;
    } catch (const std::exception&) {
        return otherwise;
    }
}

struct FiltersOutcome {
    std::optional<SalesReportFilters> filters;
    std::optional<ReportsFailure> failure;
};

// The coroutines take what they use by value; the reports port outlives every page.
QCoro::Task<FiltersOutcome> fetchFilters(OnlineSalesReports* reports)
{
    try {
        co_return FiltersOutcome{co_await reports->loadSalesReportFilters(), {}};
    } catch (const std::exception&) {
        co_return FiltersOutcome{std::nullopt, currentFailure(ReportsFailure::filtersUnavailable)};
    }
}

struct ReportOutcome {
    std::optional<SalesReportResult> sales;
    std::optional<SalespersonReportResult> salesperson;
    std::optional<ReportsFailure> failure;
};

QCoro::Task<ReportOutcome> fetchReport(OnlineSalesReports* reports, SalesReportType type, SalesReportRequest request)
{
    try {
        ReportOutcome outcome;
        if (type == SalesReportType::sales)
            outcome.sales = co_await reports->loadSalesReport(std::move(request));
        else
            outcome.salesperson = co_await reports->loadSalespersonReport(std::move(request));
        co_return outcome;
    } catch (const std::exception&) {
        co_return ReportOutcome{{}, {}, currentFailure(ReportsFailure::reportUnavailable)};
    }
}

std::optional<QDate> pickDateInDialog(QWidget* parent, QDate current, QDate first, QDate last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("sales_reports_date_picker"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(current);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

// A chip shows an ERP description as it stands: "&" is not a mnemonic.
QString chipText(const QString& description)
{
    QString text = description;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QWidget* reportMetrics(std::optional<qint64> transactions, double quantity, double totalBt, double vat, double totalAt,
                       double discount)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("sales_reports_metrics"));
    auto* flow = new ReportFlowLayout(row);
    if (transactions)
        flow->addWidget(new OperationsMetric(SalesReportsPage::tr("Transactions"), QString::number(*transactions)));
    flow->addWidget(new OperationsMetric(SalesReportsPage::tr("Total quantity"), formatPosNumber(quantity)));
    flow->addWidget(new OperationsMetric(SalesReportsPage::tr("Total excl. tax"), formatPosMoney(totalBt)));
    flow->addWidget(new OperationsMetric(SalesReportsPage::tr("VAT"), formatPosMoney(vat)));
    flow->addWidget(new OperationsMetric(SalesReportsPage::tr("Total incl. tax"), formatPosMoney(totalAt)));
    flow->addWidget(new OperationsMetric(SalesReportsPage::tr("Discount"), formatPosMoney(discount)));
    return row;
}

QWidget* noResults()
{
    auto* empty =
        new OperationsEmptyState(reportIcon(Glyph::manageSearchRounded), SalesReportsPage::tr("No results found"),
                                 SalesReportsPage::tr("No sales matched the selected branch, dates, and filters."));
    empty->setObjectName(QStringLiteral("sales_reports_no_results"));
    return empty;
}

QWidget* salesResultView(const SalesReportResult& result)
{
    if (result.rows.isEmpty()) return noResults();
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("sales_reports_result"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(reportMetrics(std::nullopt, result.quantity(), result.totalBeforeTax(), result.vat(),
                                    result.totalAt(), result.discount()));
    QList<OperationsTableRow> rows;
    for (const SalesReportRow& row : result.rows) {
        rows.append(
            reportTableRow({row.category, row.group, formatPosNumber(row.quantity), formatPosMoney(row.totalBeforeTax),
                            formatPosMoney(row.vat), formatPosMoney(row.totalAt), formatPosMoney(row.discount)}));
    }
    auto* table = new OperationsTable({{SalesReportsPage::tr("Category")},
                                       {SalesReportsPage::tr("Group")},
                                       {SalesReportsPage::tr("Quantity"), true},
                                       {SalesReportsPage::tr("Total excl. tax"), true},
                                       {SalesReportsPage::tr("VAT"), true},
                                       {SalesReportsPage::tr("Total incl. tax"), true},
                                       {SalesReportsPage::tr("Discount"), true}},
                                      rows, 1050);
    table->setObjectName(QStringLiteral("sales_reports_table"));
    layout->addWidget(table);
    return view;
}

QWidget* salespersonResultView(const SalespersonReportResult& result)
{
    if (result.rows.isEmpty()) return noResults();
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("sales_reports_result"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(reportMetrics(result.transactionCount(), result.quantity(), result.totalBeforeTax(), result.vat(),
                                    result.totalAt(), result.discount()));
    QList<OperationsTableRow> rows;
    for (const SalespersonReportRow& row : result.rows) {
        rows.append(reportTableRow({row.loginName, QString::number(row.transactionCount), formatPosNumber(row.quantity),
                                    formatPosMoney(row.totalBeforeTax), formatPosMoney(row.vat),
                                    formatPosMoney(row.totalAt), formatPosMoney(row.discount)}));
    }
    auto* table = new OperationsTable({{SalesReportsPage::tr("Salesperson")},
                                       {SalesReportsPage::tr("Transactions"), true},
                                       {SalesReportsPage::tr("Quantity"), true},
                                       {SalesReportsPage::tr("Total excl. tax"), true},
                                       {SalesReportsPage::tr("VAT"), true},
                                       {SalesReportsPage::tr("Total incl. tax"), true},
                                       {SalesReportsPage::tr("Discount"), true}},
                                      rows, 1050);
    table->setObjectName(QStringLiteral("sales_reports_table"));
    layout->addWidget(table);
    return view;
}

QVBoxLayout* area(QVBoxLayout* parent)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    parent->addLayout(layout);
    return layout;
}

} // namespace

SalesReportsPage::SalesReportsPage(const SignedInSession& session, OnlineSalesReports& reports, Today today,
                                   QWidget* parent)
    : QWidget(parent), reports_(reports), today_(today ? std::move(today) : Today([] { return QDate::currentDate(); })),
      picker_(pickDateInDialog)
{
    const QDate now = today_();
    state_.startDate = QDate(now.year(), now.month(), 1);
    state_.endDate = now;
    branchName_ = session.terminal.branchName;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* criteria = new QWidget;
    auto* criteriaLayout = new QVBoxLayout(criteria);
    criteriaLayout->setContentsMargins(0, 0, 0, 0);
    criteriaLayout->setSpacing(12);
    auto* controls = new QWidget;
    auto* flow = new ReportFlowLayout(controls);
    type_ = new ReportSegments(tr("Sales by category"), QStringLiteral("sales_reports_type_sales"), tr("Salesperson"),
                               QStringLiteral("sales_reports_type_salesperson"));
    connect(type_, &ReportSegments::chosen, this,
            [this](int index) { chooseType(index == 0 ? SalesReportType::sales : SalesReportType::salesperson); });
    start_ = new QPushButton;
    start_->setObjectName(QStringLiteral("sales_reports_start"));
    setButtonVariant(start_, CompanyButtonVariant::outlined);
    connect(start_, &QPushButton::clicked, this, &SalesReportsPage::chooseStartDate);
    end_ = new QPushButton;
    end_->setObjectName(QStringLiteral("sales_reports_end"));
    setButtonVariant(end_, CompanyButtonVariant::outlined);
    connect(end_, &QPushButton::clicked, this, &SalesReportsPage::chooseEndDate);
    run_ = new ReportRunButton(tr("Run report"), Glyph::queryStatsRounded, QStringLiteral("sales_reports_run"));
    connect(run_, &QPushButton::clicked, this, &SalesReportsPage::runReport);
    flow->addWidget(type_);
    flow->addWidget(start_);
    flow->addWidget(end_);
    flow->addWidget(run_);
    criteriaLayout->addWidget(controls);
    auto* branch = plainLabel(tr("Current branch: ") + branchName_, CompanyTextStyle::bodyMedium, LabelWrap::words);
    branch->setObjectName(QStringLiteral("sales_reports_branch"));
    criteriaLayout->addWidget(branch);
    filtersBusy_ = new QProgressBar;
    filtersBusy_->setObjectName(QStringLiteral("sales_reports_filters_loading"));
    filtersBusy_->setRange(0, 0);
    filtersBusy_->setTextVisible(false);
    filtersBusy_->setMaximumHeight(4);
    criteriaLayout->addWidget(filtersBusy_);
    filterArea_ = area(criteriaLayout);
    column->addWidget(new CompanyGlassCard(criteria, QMargins(20, 20, 20, 20)));

    reportErrorArea_ = area(column);
    resultArea_ = area(column);
    column->addStretch(1);

    workspace_ = new OperationsWorkspace(
        tr("Sales reports"),
        tr("Analyse current-branch sales from the ERP by category and group or by salesperson. These reports require "
           "an online connection."),
        reportIcon(Glyph::queryStatsRounded), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace_);
    render();
}

SalesReportsPage::~SalesReportsPage() = default;

void SalesReportsPage::setDatePicker(DatePicker picker)
{
    picker_ = std::move(picker);
}

void SalesReportsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!state_.filtersRequested) loadFilters();
}

void SalesReportsPage::update(SalesReportsPageState next)
{
    if (next == state_) return;
    state_ = std::move(next);
    render();
}

void SalesReportsPage::clearResults(SalesReportsPageState& state) const
{
    state.salesResult.reset();
    state.salespersonResult.reset();
}

void SalesReportsPage::loadFilters()
{
    if (state_.filtersLoading || state_.reportRunning) return;
    SalesReportsPageState next = state_;
    next.filtersRequested = true;
    next.filtersLoading = true;
    next.filterError.reset();
    update(std::move(next));
    QCoro::connect(fetchFilters(&reports_), this, [this](FiltersOutcome outcome) {
        SalesReportsPageState done = state_;
        if (outcome.filters)
            done.filters = std::move(outcome.filters);
        else
            done.filterError = failureText(outcome.failure.value_or(ReportsFailure::filtersUnavailable));
        done.filtersLoading = false;
        update(std::move(done));
    });
}

void SalesReportsPage::runReport()
{
    if (state_.reportRunning) return;
    SalesReportsPageState next = state_;
    clearResults(next);
    if (state_.startDate > state_.endDate) {
        next.reportError = failureText(ReportsFailure::dateRange);
        update(std::move(next));
        return;
    }
    next.reportRunning = true;
    next.reportError.reset();
    update(std::move(next));
    SalesReportRequest request{state_.startDate, state_.endDate, state_.selectedCategoryIds, state_.selectedGroupIds};
    QCoro::connect(fetchReport(&reports_, state_.type, std::move(request)), this, [this](ReportOutcome outcome) {
        SalesReportsPageState done = state_;
        done.salesResult = std::move(outcome.sales);
        done.salespersonResult = std::move(outcome.salesperson);
        if (outcome.failure) done.reportError = failureText(*outcome.failure);
        done.reportRunning = false;
        update(std::move(done));
    });
}

void SalesReportsPage::chooseType(SalesReportType type)
{
    SalesReportsPageState next = state_;
    next.type = type;
    clearResults(next);
    next.reportError.reset();
    update(std::move(next));
    render(); // the selector shows the state even when nothing changed
}

void SalesReportsPage::chooseStartDate()
{
    chooseDate(true);
}

void SalesReportsPage::chooseEndDate()
{
    chooseDate(false);
}

void SalesReportsPage::chooseDate(bool start)
{
    if (state_.reportRunning || !picker_) return;
    QPointer<SalesReportsPage> self(this);
    const std::optional<QDate> day =
        picker_(this, start ? state_.startDate : state_.endDate, firstSelectableDay, today_());
    if (!self || !day || !day->isValid()) return;
    SalesReportsPageState next = state_;
    (start ? next.startDate : next.endDate) = *day;
    clearResults(next);
    next.reportError.reset();
    update(std::move(next));
}

void SalesReportsPage::toggleCategory(qint64 id)
{
    if (state_.reportRunning) return;
    SalesReportsPageState next = state_;
    if (!next.selectedCategoryIds.erase(id)) next.selectedCategoryIds.insert(id);
    clearResults(next);
    update(std::move(next));
}

void SalesReportsPage::toggleGroup(qint64 id)
{
    if (state_.reportRunning) return;
    SalesReportsPageState next = state_;
    if (!next.selectedGroupIds.erase(id)) next.selectedGroupIds.insert(id);
    clearResults(next);
    update(std::move(next));
}

void SalesReportsPage::render()
{
    const bool idle = !state_.reportRunning;
    type_->setCurrent(state_.type == SalesReportType::sales ? 0 : 1);
    type_->setEnabled(idle);
    start_->setText(tr("From ") + formatPosDay(state_.startDate));
    end_->setText(tr("To ") + formatPosDay(state_.endDate));
    start_->setEnabled(idle);
    end_->setEnabled(idle);
    run_->setEnabled(idle);
    run_->setBusy(state_.reportRunning);
    filtersBusy_->setVisible(state_.filtersLoading);

    if (!drawn_ || drawn_->filters != state_.filters || drawn_->filterError != state_.filterError) renderFilters();
    for (auto* chip : findChildren<QPushButton*>(QStringLiteral("sales_reports_chip"))) {
        const qint64 id = chip->property("optionId").toLongLong();
        const bool category = chip->property("category").toBool();
        const auto& selected = category ? state_.selectedCategoryIds : state_.selectedGroupIds;
        chip->setChecked(selected.count(id) != 0);
        chip->setEnabled(idle);
    }
    if (auto* retry = findChild<QPushButton*>(QStringLiteral("sales_reports_retry")))
        retry->setEnabled(idle && !state_.filtersLoading);

    if (!drawn_ || drawn_->reportError != state_.reportError) {
        clearReportLayout(reportErrorArea_);
        if (state_.reportError) {
            auto* notice = new OperationsNotice(*state_.reportError, true);
            notice->setObjectName(QStringLiteral("sales_reports_error"));
            reportErrorArea_->addWidget(notice);
        }
    }
    if (!drawn_ || drawn_->salesResult != state_.salesResult || drawn_->salespersonResult != state_.salespersonResult)
        renderResult();
    drawn_ = state_;
}

void SalesReportsPage::renderFilters()
{
    clearReportLayout(filterArea_);
    if (state_.filterError) {
        auto* notice = new OperationsNotice(*state_.filterError, true);
        notice->setObjectName(QStringLiteral("sales_reports_filter_error"));
        filterArea_->addWidget(notice);
        auto* retry = new QPushButton(tr("Retry"));
        retry->setObjectName(QStringLiteral("sales_reports_retry"));
        setButtonVariant(retry, CompanyButtonVariant::outlined);
        connect(retry, &QPushButton::clicked, this, &SalesReportsPage::loadFilters);
        filterArea_->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (!state_.filters) return;
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    filterArea_->addWidget(divider);
    const auto addChips = [this](const QString& heading, const QList<ReportFilterOption>& options, bool category) {
        filterArea_->addWidget(plainLabel(heading, CompanyTextStyle::titleMedium, LabelWrap::words));
        auto* chips = new QWidget;
        chips->setObjectName(category ? QStringLiteral("sales_reports_categories")
                                      : QStringLiteral("sales_reports_groups"));
        auto* flow = new ReportFlowLayout(chips, 8);
        for (const ReportFilterOption& option : options) {
            auto* chip = new QPushButton(chipText(option.description));
            chip->setObjectName(QStringLiteral("sales_reports_chip"));
            chip->setCheckable(true);
            chip->setProperty("optionId", option.id);
            chip->setProperty("category", category);
            setButtonVariant(chip, CompanyButtonVariant::outlined);
            showCheckedAsChosen(chip);
            const qint64 id = option.id;
            connect(chip, &QPushButton::clicked, this, [this, id, category] {
                if (category)
                    toggleCategory(id);
                else
                    toggleGroup(id);
                render(); // a chip refused while a report runs shows the state again
            });
            flow->addWidget(chip);
        }
        filterArea_->addWidget(chips);
    };
    addChips(tr("Categories"), state_.filters->categories, true);
    addChips(tr("Groups"), state_.filters->groups, false);
}

void SalesReportsPage::renderResult()
{
    clearReportLayout(resultArea_);
    if (state_.salesResult) {
        resultArea_->addWidget(salesResultView(*state_.salesResult));
    } else if (state_.salespersonResult) {
        resultArea_->addWidget(salespersonResultView(*state_.salespersonResult));
    } else {
        auto* empty = new OperationsEmptyState(reportIcon(Glyph::queryStatsRounded), tr("Report criteria ready"),
                                               tr("Choose dates and optional filters, then run the report."));
        empty->setObjectName(QStringLiteral("sales_reports_ready"));
        resultArea_->addWidget(empty);
    }
}

} // namespace valtora
