/*
 * Runs the stock search screen and works out the totals it shows. A search sends the trimmed text
 * and the chosen mode to the query, whose state changes come back through render(). A supplier
 * reference result opens as one line per branch, and choosing a branch narrows the same rows to
 * its detail without asking again; an EAN result goes straight to the detail of all rows. The page
 * state holds the mode and chosen branch, while the rows, the loading flag and the failure stay in
 * the query. The result area is rebuilt only when one of these differs from what was last drawn.
 */
#include "features/operations/view/stock_lookup_page.h"

#include "features/operations/view/report_page_frame.h"
#include "features/operations/view/report_page_parts.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// What the page tells the cashier of each failure.
QString failureText(StockFailure failure)
{
    // notLoaded leaves the switch for the general text below, which also serves a value outside
    // the enumeration.
    switch (failure) {
    case StockFailure::offline:
        return StockLookupPage::tr("Stock lookup requires a connection to the server. Connect and try again.");
    case StockFailure::noValue:
        return StockLookupPage::tr("Enter a value to search.");
    case StockFailure::notLoaded:
        break;
    }
    return StockLookupPage::tr("Unable to load stock from the server. Please try again.");
}

QString fieldLabel(StockLookupMode mode)
{
    return mode == StockLookupMode::ean ? StockLookupPage::tr("EAN") : StockLookupPage::tr("Supplier reference");
}

// A missing amount gives an empty cell, so that an item without a promo price is not shown as
// costing zero.
QString optionalMoney(const std::optional<double>& amount)
{
    return amount ? formatPosMoney(*amount) : QString();
}

// Builds the detail view from exactly the rows given, so the tiles total one branch or all of them
// depending on what the caller passes.
QWidget* stockDetails(const QList<StockLookupRow>& rows)
{
    double onHand = 0;
    double reserved = 0;
    double onOrder = 0;
    for (const StockLookupRow& row : rows) {
        onHand += row.onHand;
        reserved += row.reserved;
        onOrder += row.onOrder;
    }
    // Available is worked out from the sums: rows with 5 and 3 on hand and 1 and 0 reserved give
    // 8, 1 and 7. Stock on order is not counted in, and the figure goes below zero if more is
    // reserved than on hand.
    const QList<QWidget*> metrics{new MetricTile(StockLookupPage::tr("On hand"), formatPosNumber(onHand)),
                                  new MetricTile(StockLookupPage::tr("Lay-by reserved"), formatPosNumber(reserved)),
                                  new MetricTile(StockLookupPage::tr("Available"), formatPosNumber(onHand - reserved)),
                                  new MetricTile(StockLookupPage::tr("On order"), formatPosNumber(onOrder))};
    // Twelve values per row, in the order of the twelve headings below; a column has to be added
    // or moved in both places.
    QList<DataTableRow> lines;
    for (const StockLookupRow& row : rows) {
        lines.append(reportTableRow({row.branchName, row.ean, row.suppRef, row.description, row.colour, row.size,
                                     optionalMoney(row.price), optionalMoney(row.promoPrice),
                                     formatPosNumber(row.onHand), formatPosNumber(row.reserved),
                                     formatPosNumber(row.available()), formatPosNumber(row.onOrder)}));
    }
    auto* table = new DataTable({{StockLookupPage::tr("Branch")},
                                 {StockLookupPage::tr("EAN")},
                                 {StockLookupPage::tr("Supplier reference")},
                                 {StockLookupPage::tr("Description")},
                                 {StockLookupPage::tr("Colour")},
                                 {StockLookupPage::tr("Size")},
                                 {StockLookupPage::tr("Price"), true},
                                 {StockLookupPage::tr("Promo price"), true},
                                 {StockLookupPage::tr("On hand"), true},
                                 {StockLookupPage::tr("Lay-by reserved"), true},
                                 {StockLookupPage::tr("Available"), true},
                                 {StockLookupPage::tr("On order"), true}},
                                lines, 1050);
    table->setObjectName(QStringLiteral("stock_lookup_details_table"));
    return reportResultView(QStringLiteral("stock_lookup_details"), QStringLiteral("stock_lookup_metrics"), metrics,
                            table);
}

} // namespace

StockTotals StockTotals::fromRow(const StockLookupRow& row)
{
    return StockTotals{row.branchName, row.onHand, row.reserved, row.onOrder};
}

// Returns new totals and leaves this one unchanged. The branch name is kept from the first row,
// and the row's branch is not checked, so the caller must pass only rows of the same branch.
StockTotals StockTotals::add(const StockLookupRow& row) const
{
    return StockTotals{branchName, onHand + row.onHand, reserved + row.reserved, onOrder + row.onOrder};
}

// Groups rows by branch id, keeping branches in the order they first appear. Rows for branch 2
// with 4 on hand, branch 1 with 1 and branch 2 with 3 give branch 2 with 7, then branch 1 with 1.
// Each row searches the list built so far, which suits a modest number of branches. No rows give
// an empty list.
QList<std::pair<qint64, StockTotals>> branchStockSummary(const QList<StockLookupRow>& rows)
{
    QList<std::pair<qint64, StockTotals>> branches;
    for (const StockLookupRow& row : rows) {
        auto found = std::find_if(branches.begin(), branches.end(),
                                  [&row](const auto& branch) { return branch.first == row.branchId; });
        if (found == branches.end())
            branches.append({row.branchId, StockTotals::fromRow(row)});
        else
            found->second = found->second.add(row);
    }
    return branches;
}

// Needs a query that is set, as it is connected and read without a check. The frame is created
// before render(), which writes the error and the result into it.
StockLookupPage::StockLookupPage(std::unique_ptr<StockQuery> query, QWidget* parent)
    : QWidget(parent), query_(std::move(query))
{
    mode_ = new ReportSegments(tr("Supplier reference"), QStringLiteral("stock_lookup_mode_supplier_reference"),
                               tr("EAN"), QStringLiteral("stock_lookup_mode_ean"));
    // Index 0 is the supplier reference and 1 the EAN, in the order of the labels; render() relies
    // on the same order.
    connect(mode_, &ReportSegments::chosen, this,
            [this](int index) { chooseMode(index == 0 ? StockLookupMode::supplierReference : StockLookupMode::ean); });
    fieldLabel_ = plainLabel(QString(), CompanyTextStyle::labelLarge, LabelWrap::words);
    fieldLabel_->setObjectName(QStringLiteral("stock_lookup_search_label"));
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("stock_lookup_search"));
    // Enter in the field and the Search button run the same method, so its checks hold for both.
    connect(field_, &QLineEdit::returnPressed, this, &StockLookupPage::search);
    auto* fieldBox = reportSearchField(fieldLabel_, field_);
    run_ = new ReportRunButton(tr("Search"), Glyph::manageSearchRounded, QStringLiteral("stock_lookup_run"));
    connect(run_, &QPushButton::clicked, this, &StockLookupPage::search);
    frame_ = std::make_unique<ReportPageFrame>(
        this, QList<QWidget*>{mode_, fieldBox, run_}, tr("Stock lookup"),
        tr("Check live stock, lay-by reserves, pricing, and orders across branches. An online connection is "
           "required."),
        Glyph::warehouseOutlined, QStringLiteral("stock_lookup_error"));
    frame_->resultArea()->setSpacing(12);
    connect(query_.get(), &StockQuery::stateChanged, this, &StockLookupPage::render);
    PageFocus::install(this, [this] { return field_; });
    render();
}

StockLookupPage::~StockLookupPage() = default;

// Draws only on a real change. search() and chooseMode() bypass it and write to the state
// directly, leaving the drawing to a query signal or to their own render() call.
void StockLookupPage::update(StockLookupPageState next)
{
    if (next == state_) return;
    state_ = std::move(next);
    render();
}

void StockLookupPage::search()
{
    if (query_->state().loading) return;
    // Surrounding spaces are removed first, so a field with only spaces counts as empty and is
    // refused without a request.
    const QString value = field_->text().trimmed();
    if (value.isEmpty()) {
        query_->refuse(StockFailure::noValue, LastAnswer::kept);
        return;
    }
    // A branch chosen in the previous result must not carry over: the new rows might not contain
    // it, and the summary would be skipped.
    state_.selectedBranchId.reset();
    query_->ask(StockRequest{state_.mode, value});
}

void StockLookupPage::chooseMode(StockLookupMode mode)
{
    // While a search runs the choice is ignored, yet render() below still runs and sets the
    // selector back to the mode in use.
    if (!query_->state().loading) {
        state_.mode = mode;
        state_.selectedBranchId.reset();
        // The layout of the result depends on the current mode and not on the mode it was searched
        // with, so a kept answer would be drawn in the wrong form.
        query_->dropResult();
    }
    render(); // the selector shows the state even when nothing changed
}

// An id opens that branch's detail and no value returns to the summary. Both reuse the rows
// already held by the query.
void StockLookupPage::selectBranch(std::optional<qint64> branchId)
{
    StockLookupPageState next = state_;
    next.selectedBranchId = branchId;
    update(std::move(next));
}

void StockLookupPage::render()
{
    const StockQuery::State& query = query_->state();
    const bool idle = !query.loading;
    mode_->setCurrent(state_.mode == StockLookupMode::supplierReference ? 0 : 1);
    mode_->setEnabled(idle);
    fieldLabel_->setText(fieldLabel(state_.mode));
    field_->setPlaceholderText(fieldLabel(state_.mode));
    field_->setEnabled(idle);
    run_->setEnabled(idle);
    run_->setBusy(query.loading);
    if (!drawnQuery_ || drawnQuery_->failure != query.failure)
        frame_->showError(query.failure ? std::optional(failureText(*query.failure)) : std::nullopt);
    // drawnQuery_ is read without its own test because it is set together with drawn_ just below,
    // and the first condition ends the check on the first pass. `loading` is compared too, since
    // the area is emptied while a search runs.
    if (!drawn_ || drawn_ != state_ || drawnQuery_->result != query.result || drawnQuery_->loading != query.loading)
        renderResult();
    drawn_ = state_;
    drawnQuery_ = query;
}

// The order of the cases matters: loading leaves the area blank, then comes no answer, then an
// answer without rows, then the branch summary, and last the detail. Each early return lets the
// later cases rely on the earlier ones being ruled out, such as reading *query.result.
void StockLookupPage::renderResult()
{
    QVBoxLayout* resultArea = frame_->resultArea();
    clearReportLayout(resultArea);
    const StockQuery::State& query = query_->state();
    if (query.loading) return;
    if (!query.result) {
        auto* empty = new EmptyStateCard(reportIcon(Glyph::warehouseOutlined), tr("Search live stock"),
                                         tr("Search by an exact supplier reference or EAN."));
        empty->setObjectName(QStringLiteral("stock_lookup_ready"));
        resultArea->addWidget(empty);
        return;
    }
    const QList<StockLookupRow>& rows = *query.result;
    if (rows.isEmpty()) {
        auto* empty = new EmptyStateCard(reportIcon(Glyph::manageSearchRounded), tr("No results found"),
                                         tr("No inventory product matched the exact search value."));
        empty->setObjectName(QStringLiteral("stock_lookup_no_results"));
        resultArea->addWidget(empty);
        return;
    }
    // Only a supplier reference search without a chosen branch gets the summary; an EAN search
    // skips it.
    if (state_.mode == StockLookupMode::supplierReference && !state_.selectedBranchId) {
        auto* summary = new QWidget;
        summary->setObjectName(QStringLiteral("stock_lookup_summary"));
        auto* layout = new QVBoxLayout(summary);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(plainLabel(tr("Branch stock summary"), CompanyTextStyle::titleLarge, LabelWrap::words));
        layout->addWidget(plainLabel(tr("Select a branch to see its matching product detail."),
                                     CompanyTextStyle::bodyMedium, LabelWrap::words));
        QList<DataTableRow> lines;
        for (const auto& [branchId, totals] : branchStockSummary(rows)) {
            // The click handler needs its own copy of the id, because the summary list is a
            // temporary that is gone once the loop ends.
            const qint64 id = branchId;
            lines.append(
                reportTableRow({totals.branchName, formatPosNumber(totals.onHand), formatPosNumber(totals.reserved),
                                formatPosNumber(totals.available()), formatPosNumber(totals.onOrder)},
                               [this, id] { selectBranch(id); }));
        }
        auto* table = new DataTable({{tr("Branch")},
                                     {tr("On hand"), true},
                                     {tr("Lay-by reserved"), true},
                                     {tr("Available"), true},
                                     {tr("On order"), true}},
                                    lines, 760);
        table->setObjectName(QStringLiteral("stock_lookup_summary_table"));
        layout->addWidget(table);
        resultArea->addWidget(summary);
        return;
    }
    // Reached with a chosen branch or in EAN mode. With a branch, only its rows are kept, so the
    // tiles agree with that branch's line in the summary; without one, all rows are shown and
    // there is no way back to offer.
    QList<StockLookupRow> shown;
    if (state_.selectedBranchId) {
        auto* back = new QPushButton(tr("Back to branch summary"));
        back->setObjectName(QStringLiteral("stock_lookup_back"));
        setButtonVariant(back, CompanyButtonVariant::outlined);
        connect(back, &QPushButton::clicked, this, [this] { selectBranch(std::nullopt); });
        resultArea->addWidget(back, 0, Qt::AlignLeft);
        for (const StockLookupRow& row : rows) {
            if (row.branchId == *state_.selectedBranchId) shown.append(row);
        }
    } else {
        shown = rows;
    }
    resultArea->addWidget(stockDetails(shown));
}

} // namespace valtora
