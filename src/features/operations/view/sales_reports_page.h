#pragma once

#include "features/operations/application/report_queries.h"
#include "till/signed_in_session.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class TitledPage;
class ReportFlowLayout;
class ReportRunButton;
class ReportSegments;

// The criteria of the next report as the user chose them; replaced whole at every step. The
// filters and the report themselves, with their failures, belong to the page's two queries.
struct SalesReportsPageState {
    QDate startDate;
    QDate endDate;
    SalesReportType type = SalesReportType::sales;
    bool filtersRequested = false;
    std::set<qint64> selectedCategoryIds;
    std::set<qint64> selectedGroupIds;

    friend bool operator==(const SalesReportsPageState&, const SalesReportsPageState&) = default;
};

// The dashboard's reports section: the ERP's sales report by category and group, or by
// salesperson, for a date range and optional category and group filters. Online only; it keeps
// nothing after it is closed, and an answer that arrives after that changes nothing.
class SalesReportsPage : public QWidget {
    Q_OBJECT

public:
    // Today's date (a seam for tests).
    using Today = std::function<QDate()>;
    // Asks for a day between `first` and `last`, starting at `current`; none when cancelled.
    using DatePicker = std::function<std::optional<QDate>(QWidget* parent, QDate current, QDate first, QDate last)>;

    // The page holds `queries` and draws their state.
    SalesReportsPage(const SignedInSession& session, SalesReportsQueries queries, Today today = {},
                     QWidget* parent = nullptr);
    ~SalesReportsPage() override;

    const SalesReportsPageState& state() const { return state_; }
    const SalesReportFiltersQuery& filtersQuery() const { return *queries_.filters; }
    const SalesReportQuery& reportQuery() const { return *queries_.report; }
    // Replaces the date picker (a dialog with a calendar); tests answer it directly.
    void setDatePicker(DatePicker picker);

    void loadFilters();
    void runReport();
    void chooseType(SalesReportType type);
    void chooseStartDate();
    void chooseEndDate();
    void toggleCategory(qint64 id);
    void toggleGroup(qint64 id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update(SalesReportsPageState next);
    void render();
    void renderFilters();
    void renderResult();
    void chooseDate(bool start);

    SalesReportsQueries queries_;
    Today today_;
    DatePicker picker_;
    SalesReportsPageState state_;
    QString branchName_;

    TitledPage* workspace_ = nullptr;
    ReportSegments* type_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* end_ = nullptr;
    ReportRunButton* run_ = nullptr;
    QProgressBar* filtersBusy_ = nullptr;
    QVBoxLayout* filterArea_ = nullptr;
    QVBoxLayout* reportErrorArea_ = nullptr;
    QVBoxLayout* resultArea_ = nullptr;
    // What the filter and result areas were last drawn from, so that they are redrawn only when it
    // changes.
    std::optional<SalesReportFiltersQuery::State> drawnFilters_;
    std::optional<SalesReportQuery::State> drawnReport_;
};

} // namespace valtora
