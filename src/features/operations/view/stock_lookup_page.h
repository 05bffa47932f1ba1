#pragma once

#include "features/operations/application/report_queries.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace valtora {

class ReportPageFrame;
class ReportRunButton;
class ReportSegments;

// One branch's line of the summary: its first row's name and the figures of all its rows.
struct StockTotals {
    QString branchName;
    double onHand = 0;
    double reserved = 0;
    double onOrder = 0;

    static StockTotals fromRow(const StockLookupRow& row);
    StockTotals add(const StockLookupRow& row) const;
    double available() const { return onHand - reserved; }

    friend bool operator==(const StockTotals&, const StockTotals&) = default;
};

// The branches of the rows in the order of each branch's first row, with their totals.
QList<std::pair<qint64, StockTotals>> branchStockSummary(const QList<StockLookupRow>& rows);

// How the page reads the lookup: the mode the next search uses and the branch whose lines are
// shown. The search itself, its rows and its failure belong to the page's StockQuery.
struct StockLookupPageState {
    StockLookupMode mode = StockLookupMode::supplierReference;
    std::optional<qint64> selectedBranchId;

    friend bool operator==(const StockLookupPageState&, const StockLookupPageState&) = default;
};

// The dashboard's stock lookup section: the ERP's live stock of a product in every branch, by
// exact supplier reference (a summary per branch, then one branch's lines) or exact EAN (every
// line at once). Online only; it keeps nothing after it is closed, and an answer that arrives
// after that changes nothing.
class StockLookupPage : public QWidget {
    Q_OBJECT

public:
    // The page holds `query` and draws its state.
    explicit StockLookupPage(std::unique_ptr<StockQuery> query, QWidget* parent = nullptr);
    ~StockLookupPage() override;

    const StockLookupPageState& state() const { return state_; }
    const StockQuery& query() const { return *query_; }
    void search();
    void chooseMode(StockLookupMode mode);
    void selectBranch(std::optional<qint64> branchId);

private:
    void update(StockLookupPageState next);
    void render();
    void renderResult();

    std::unique_ptr<StockQuery> query_;
    StockLookupPageState state_;
    ReportSegments* mode_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    QLineEdit* field_ = nullptr;
    ReportRunButton* run_ = nullptr;
    std::unique_ptr<ReportPageFrame> frame_;
    // What the page was last drawn from, so that the notice and the result are redrawn only when
    // they change.
    std::optional<StockLookupPageState> drawn_;
    std::optional<StockQuery::State> drawnQuery_;
};

} // namespace valtora
