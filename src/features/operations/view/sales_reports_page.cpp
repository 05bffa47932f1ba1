/*
 * Draws the sales report screen and turns each click into a change of the criteria or a call on
 * one of two queries, one for the filter options and one for the report. Criteria changes go
 * through update(), which replaces the whole state and redraws only when something differs. Both
 * queries signal their changes to render(), so an answer, a failure and a click all end in the
 * same drawing step. render() compares the queries' states with the copies it kept from the last
 * pass and rebuilds the filter, error and result areas only where those differ. Most edits are
 * refused while a report is loading, and a change of type, date or filter also discards the report
 * drawn for the old criteria.
 */
#include "features/operations/view/sales_reports_page.h"

#include "features/operations/view/report_page_parts.h"
#include "ui/format/pos_formatters.h"
#include "ui/pages/titled_page.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// The earliest day handed to the date picker for both ends of the range; the latest is today, read
// anew at each pick.
const QDate firstSelectableDay(2000, 1, 1);

// What the page tells the cashier of each failure.
QString failureText(ReportsFailure failure)
{
    // reportUnavailable leaves the switch and gets the general text at the end, as would a value
    // outside the enumeration, so the function returns a text on every path.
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

// The default picker. It blocks in a modal dialog until the user answers and returns nothing when
// the dialog is cancelled or closed, so the caller can tell "no choice" from choosing the same day
// again.
std::optional<QDate> pickDateInDialog(QWidget* parent, QDate current, QDate first, QDate last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("sales_reports_date_picker"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    // The calendar itself limits the choice to first..last, both included; the result is not
    // checked against the range again.
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(current);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a day, by double click or Enter, accepts the dialog just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The day is read while the dialog still lives, since the calendar is its child and goes with
    // it when the function returns.
    return calendar->selectedDate();
}

// A chip shows an ERP description as it stands: "&" is not a mnemonic.
QString chipText(const QString& description)
{
    // Works on a copy, because replace() changes the string in place. "Bags & Belts" becomes "Bags
    // && Belts", which a button draws with a single "&"; undoubled, the "&" would vanish and mark
    // a shortcut key.
    QString text = description;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Builds the row of totals above the table. The transactions tile appears only when a count is
// given: the category report passes none and gets five tiles, the salesperson report gets six. The
// row has no parent yet; adding it to a layout gives it one.
QWidget* reportMetrics(std::optional<qint64> transactions, double quantity, double totalBt, double vat, double totalAt,
                       double discount)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("sales_reports_metrics"));
    auto* flow = new ReportFlowLayout(row);
    if (transactions)
        flow->addWidget(new MetricTile(SalesReportsPage::tr("Transactions"), QString::number(*transactions)));
    flow->addWidget(new MetricTile(SalesReportsPage::tr("Total quantity"), formatPosNumber(quantity)));
    flow->addWidget(new MetricTile(SalesReportsPage::tr("Total excl. tax"), formatPosMoney(totalBt)));
    flow->addWidget(new MetricTile(SalesReportsPage::tr("VAT"), formatPosMoney(vat)));
    flow->addWidget(new MetricTile(SalesReportsPage::tr("Total incl. tax"), formatPosMoney(totalAt)));
    flow->addWidget(new MetricTile(SalesReportsPage::tr("Discount"), formatPosMoney(discount)));
    return row;
}

// Shown when a report did run but returned no rows, as opposed to the "criteria ready" card of
// renderResult(), which stands for no answer at all.
QWidget* noResults()
{
    auto* empty = new EmptyStateCard(reportIcon(Glyph::manageSearchRounded), SalesReportsPage::tr("No results found"),
                                     SalesReportsPage::tr("No sales matched the selected branch, dates, and filters."));
    empty->setObjectName(QStringLiteral("sales_reports_no_results"));
    return empty;
}

// Builds the category report from its answer: totals first, then the table. The totals come from
// the result's own methods and are not added up here. The view is returned without a parent, and
// the caller hands it over by adding it to a layout.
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
    // Cells are placed by position, so their order here must match the column list below: seven
    // values for seven headings. A column added to one must be added to the other at the same
    // place.
    QList<DataTableRow> rows;
    for (const SalesReportRow& row : result.rows) {
        rows.append(
            reportTableRow({row.category, row.group, formatPosNumber(row.quantity), formatPosMoney(row.totalBeforeTax),
                            formatPosMoney(row.vat), formatPosMoney(row.totalAt), formatPosMoney(row.discount)}));
    }
    auto* table = new DataTable({{SalesReportsPage::tr("Category")},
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

// The salesperson counterpart of salesResultView(), with the login name in place of category and
// group and a transaction count both in the totals and in each row. It uses the same object names
// for view and table, so a lookup by name finds whichever report is shown.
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
    // As in the category table, the values follow the order of the headings below, and both lists
    // must change together.
    QList<DataTableRow> rows;
    for (const SalespersonReportRow& row : result.rows) {
        rows.append(reportTableRow({row.loginName, QString::number(row.transactionCount), formatPosNumber(row.quantity),
                                    formatPosMoney(row.totalBeforeTax), formatPosMoney(row.vat),
                                    formatPosMoney(row.totalAt), formatPosMoney(row.discount)}));
    }
    auto* table = new DataTable({{SalesReportsPage::tr("Salesperson")},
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

// Adds an empty nested layout that keeps its place in the column while its content is cleared and
// refilled. Without it, a rebuilt notice or result would have to be inserted at a computed
// position among its neighbours.
QVBoxLayout* area(QVBoxLayout* parent)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    parent->addLayout(layout);
    return layout;
}

} // namespace

// Needs both queries to be set, since they are connected and read here without a check. An empty
// `today` falls back to the system date, so today_ can be called without testing it.
SalesReportsPage::SalesReportsPage(const SignedInSession& session, SalesReportsQueries queries, Today today,
                                   QWidget* parent)
    : QWidget(parent), queries_(std::move(queries)),
      today_(today ? std::move(today) : Today([] { return QDate::currentDate(); })), picker_(pickDateInDialog)
{
    // The range starts as the current month so far: opened on the 17th, it runs from the 1st to
    // the 17th. The clock is read once here, so both ends belong to the same month even around
    // midnight.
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
    // Index 0 is the category report and 1 the salesperson report, in the order the labels were
    // passed; render() uses the same mapping the other way round.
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
    // A range of 0 to 0 makes the bar an endless busy indicator, as the length of the load is
    // unknown; render() only shows or hides it.
    filtersBusy_->setRange(0, 0);
    filtersBusy_->setTextVisible(false);
    filtersBusy_->setMaximumHeight(4);
    criteriaLayout->addWidget(filtersBusy_);
    filterArea_ = area(criteriaLayout);
    column->addWidget(new CompanyGlassCard(criteria, QMargins(20, 20, 20, 20)));

    reportErrorArea_ = area(column);
    resultArea_ = area(column);
    column->addStretch(1);

    workspace_ = new TitledPage(
        tr("Sales reports"),
        tr("Analyse current-branch sales from the ERP by category and group or by salesperson. These reports require "
           "an online connection."),
        reportIcon(Glyph::queryStatsRounded), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace_);
    // Connected before the first render() and after the widgets exist, because render() uses the
    // controls and the three areas without null checks. The filters are not asked for here but
    // when the page is first shown.
    connect(queries_.filters.get(), &SalesReportFiltersQuery::stateChanged, this, &SalesReportsPage::render);
    connect(queries_.report.get(), &SalesReportQuery::stateChanged, this, &SalesReportsPage::render);
    render();
}

SalesReportsPage::~SalesReportsPage() = default;

void SalesReportsPage::setDatePicker(DatePicker picker)
{
    picker_ = std::move(picker);
}

// The filters load on the first show and not on later ones. The flag is set by loadFilters() once
// it gets past its own check, so a show during a running report leaves it unset and the next show
// tries again. After a failed load the flag stays set and Retry is the way to ask again.
void SalesReportsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!state_.filtersRequested) loadFilters();
}

// The single way in for changed criteria. An equal state returns early without drawing, so callers
// that must redraw regardless, such as chooseType(), call render() themselves.
void SalesReportsPage::update(SalesReportsPageState next)
{
    if (next == state_) return;
    state_ = std::move(next);
    render();
}

// Used by the first show and by Retry. The flag is stored before the query is asked; on a retry it
// is already set, so update() does nothing and only the question is sent again.
void SalesReportsPage::loadFilters()
{
    if (queries_.report->state().loading) return;
    SalesReportsPageState next = state_;
    next.filtersRequested = true;
    update(std::move(next));
    queries_.filters->ask({});
}

void SalesReportsPage::runReport()
{
    // The pickers limit each date on its own and let the start fall after the end, so the order is
    // checked here. From the 20th to the 10th is refused without a request; the same day at both
    // ends is accepted as a one-day range.
    if (state_.startDate > state_.endDate) {
        queries_.report->refuse(ReportsFailure::dateRange, LastAnswer::dropped);
        return;
    }
    // The request takes a copy of the criteria as they are now. Empty category or group sets are
    // passed on as they are, which is the state when no chip is chosen.
    queries_.report->ask(
        SalesReportAsk{state_.type, SalesReportRequest{state_.startDate, state_.endDate, state_.selectedCategoryIds,
                                                       state_.selectedGroupIds}});
}

// Has no loading check of its own; render() disables the selector while a report runs. The chosen
// categories and groups stay in the state when the type changes.
void SalesReportsPage::chooseType(SalesReportType type)
{
    SalesReportsPageState next = state_;
    next.type = type;
    update(std::move(next));
    queries_.report->clear();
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
    // An empty picker can be set through setDatePicker(), and calling an empty std::function would
    // throw, so it counts as no choice.
    if (queries_.report->state().loading || !picker_) return;
    // The picker may run its own event loop, in which the page can be destroyed. The pointer then
    // turns null, and it has to be tested before any member is touched.
    QPointer<SalesReportsPage> self(this);
    const std::optional<QDate> day =
        picker_(this, start ? state_.startDate : state_.endDate, firstSelectableDay, today_());
    if (!self || !day || !day->isValid()) return;
    // The state is copied after the picker returns and not before, so that changes made while it
    // was open are not overwritten by an older copy.
    SalesReportsPageState next = state_;
    (start ? next.startDate : next.endDate) = *day;
    update(std::move(next));
    queries_.report->clear();
}

// Flips one id: erase() returns 0 when the id was absent, and only then is it inserted. With {3,
// 7} chosen, toggling 7 leaves {3}, and toggling it again gives {3, 7}. The result is dropped
// because it was made for the old selection.
void SalesReportsPage::toggleCategory(qint64 id)
{
    if (queries_.report->state().loading) return;
    SalesReportsPageState next = state_;
    if (!next.selectedCategoryIds.erase(id)) next.selectedCategoryIds.insert(id);
    update(std::move(next));
    queries_.report->dropResult();
}

void SalesReportsPage::toggleGroup(qint64 id)
{
    if (queries_.report->state().loading) return;
    SalesReportsPageState next = state_;
    if (!next.selectedGroupIds.erase(id)) next.selectedGroupIds.insert(id);
    update(std::move(next));
    queries_.report->dropResult();
}

// Brings every control in line with the state and the two queries. It may run several times for
// one click, once from update() and again from a query's signal, so it must stay repeatable:
// simple properties are set each time, while the areas are rebuilt only on a difference.
void SalesReportsPage::render()
{
    const SalesReportFiltersQuery::State& filters = queries_.filters->state();
    const SalesReportQuery::State& report = queries_.report->state();
    const bool idle = !report.loading;
    type_->setCurrent(state_.type == SalesReportType::sales ? 0 : 1);
    type_->setEnabled(idle);
    start_->setText(tr("From ") + formatPosDay(state_.startDate));
    end_->setText(tr("To ") + formatPosDay(state_.endDate));
    start_->setEnabled(idle);
    end_->setEnabled(idle);
    run_->setEnabled(idle);
    run_->setBusy(report.loading);
    filtersBusy_->setVisible(filters.loading);

    // `loading` is left out of the comparison on purpose: a change of that flag alone must not
    // destroy and rebuild the chips.
    if (!drawnFilters_ || drawnFilters_->result != filters.result || drawnFilters_->failure != filters.failure)
        renderFilters();
    // The chips are found by name because no member holds them. This has to follow
    // renderFilters(), so that chips built in this pass get their checked and enabled state at
    // once.
    for (auto* chip : findChildren<QPushButton*>(QStringLiteral("sales_reports_chip"))) {
        const qint64 id = chip->property("optionId").toLongLong();
        // Category and group ids are separate sets, so the flag decides which one to look in:
        // category 5 and group 5 are different chips.
        const bool category = chip->property("category").toBool();
        const auto& selected = category ? state_.selectedCategoryIds : state_.selectedGroupIds;
        // setChecked() does not emit clicked(), the signal the toggles are connected to, so
        // drawing the state cannot change it.
        chip->setChecked(selected.count(id) != 0);
        chip->setEnabled(idle);
    }
    // The button exists only while a filter failure is drawn, so it is looked up each time. It is
    // off during a report too, when loadFilters() would return without doing anything.
    if (auto* retry = findChild<QPushButton*>(QStringLiteral("sales_reports_retry")))
        retry->setEnabled(idle && !filters.loading);

    if (!drawnReport_ || drawnReport_->failure != report.failure) {
        clearReportLayout(reportErrorArea_);
        if (report.failure) {
            auto* notice = new StatusNotice(failureText(*report.failure), true);
            notice->setObjectName(QStringLiteral("sales_reports_error"));
            reportErrorArea_->addWidget(notice);
        }
    }
    if (!drawnReport_ || drawnReport_->result != report.result) renderResult();
    // Stored last, after the comparisons above have used the previous copies.
    drawnFilters_ = filters;
    drawnReport_ = report;
}

// Rebuilds the whole filter area. Failure and result are handled separately: a failure alone gives
// the notice and Retry, a result alone gives the chips, and if the query holds both, both are
// drawn.
void SalesReportsPage::renderFilters()
{
    clearReportLayout(filterArea_);
    const SalesReportFiltersQuery::State& filters = queries_.filters->state();
    if (filters.failure) {
        auto* notice = new StatusNotice(failureText(*filters.failure), true);
        notice->setObjectName(QStringLiteral("sales_reports_filter_error"));
        filterArea_->addWidget(notice);
        auto* retry = new QPushButton(tr("Retry"));
        retry->setObjectName(QStringLiteral("sales_reports_retry"));
        setButtonVariant(retry, CompanyButtonVariant::outlined);
        connect(retry, &QPushButton::clicked, this, &SalesReportsPage::loadFilters);
        filterArea_->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (!filters.result) return;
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
            // The id and kind travel on the button as properties, which is how render() matches a
            // chip to the state.
            chip->setProperty("optionId", option.id);
            chip->setProperty("category", category);
            setButtonVariant(chip, CompanyButtonVariant::outlined);
            showCheckedAsChosen(chip);
            // Copied for the handler, which runs long after the loop's `option` reference has
            // gone.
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
    addChips(tr("Categories"), filters.result->categories, true);
    addChips(tr("Groups"), filters.result->groups, false);
}

void SalesReportsPage::renderResult()
{
    clearReportLayout(resultArea_);
    const std::optional<SalesReportAnswer>& answer = queries_.report->state().result;
    // With no answer yet, both tests yield null and the last branch draws the invitation to run a
    // report. The type of the answer picks the view, not the type chosen in the state, so the
    // table always fits the data it shows.
    if (const auto* sales = answer ? std::get_if<SalesReportResult>(&*answer) : nullptr) {
        resultArea_->addWidget(salesResultView(*sales));
    } else if (const auto* salesperson = answer ? std::get_if<SalespersonReportResult>(&*answer) : nullptr) {
        resultArea_->addWidget(salespersonResultView(*salesperson));
    } else {
        auto* empty = new EmptyStateCard(reportIcon(Glyph::queryStatsRounded), tr("Report criteria ready"),
                                         tr("Choose dates and optional filters, then run the report."));
        empty->setObjectName(QStringLiteral("sales_reports_ready"));
        resultArea_->addWidget(empty);
    }
}

} // namespace valtora
