#pragma once

#include "features/operations/domain/stock_lookup.h"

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

struct StockLookupPageState {
    StockLookupMode mode = StockLookupMode::supplierReference;
    bool loading = false;
    std::optional<QList<StockLookupRow>> rows;
    std::optional<qint64> selectedBranchId;
    std::optional<QString> error;

    friend bool operator==(const StockLookupPageState&, const StockLookupPageState&) = default;
};

// The dashboard's stock lookup section: the ERP's live stock of a product in every branch, by
// exact supplier reference (a summary per branch, then one branch's lines) or exact EAN (every
// line at once). Online only; it keeps nothing after it is closed, and an answer that arrives
// after that changes nothing.
class StockLookupPage : public QWidget {
    Q_OBJECT

public:
    // The lookup port outlives the page.
    explicit StockLookupPage(OnlineStockLookup& lookup, QWidget* parent = nullptr);
    ~StockLookupPage() override;

    const StockLookupPageState& state() const { return state_; }
    void search();
    void chooseMode(StockLookupMode mode);
    void selectBranch(std::optional<qint64> branchId);

private:
    void update(StockLookupPageState next);
    void render();
    void renderResult();

    OnlineStockLookup& lookup_;
    StockLookupPageState state_;
    ReportSegments* mode_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    QLineEdit* field_ = nullptr;
    ReportRunButton* run_ = nullptr;
    std::unique_ptr<ReportPageFrame> frame_;
    std::optional<StockLookupPageState> drawn_;
};

} // namespace valtora
