#pragma once

#include "features/operations/application/report_queries.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;

namespace valtora {

class ReportPageFrame;
class ReportRunButton;

// The dashboard's customer sales section: the invoice lines the ERP holds for one exact customer
// account number. Online only; it keeps nothing after it is closed, and an answer that arrives
// after that changes nothing.
class CustomerSalesReportPage : public QWidget {
    Q_OBJECT

public:
    // The page holds `query` and draws its state.
    explicit CustomerSalesReportPage(std::unique_ptr<CustomerSalesQuery> query, QWidget* parent = nullptr);
    ~CustomerSalesReportPage() override;

    const CustomerSalesQuery& query() const { return *query_; }
    void runReport();

private:
    void render();

    std::unique_ptr<CustomerSalesQuery> query_;
    QLineEdit* field_ = nullptr;
    ReportRunButton* run_ = nullptr;
    std::unique_ptr<ReportPageFrame> frame_;
    // What the page was last drawn from, so that the notice and the result are redrawn only when
    // they change.
    std::optional<CustomerSalesQuery::State> drawn_;
};

} // namespace valtora
