#pragma once

#include "features/operations/domain/sales_reports.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;

namespace valtora {

class ReportPageFrame;
class ReportRunButton;

struct CustomerSalesReportPageState {
    std::optional<CustomerSalesReport> report;
    bool loading = false;
    std::optional<QString> error;

    friend bool operator==(const CustomerSalesReportPageState&, const CustomerSalesReportPageState&) = default;
};

// The dashboard's customer sales section: the invoice lines the ERP holds for one exact customer
// account number. Online only; it keeps nothing after it is closed, and an answer that arrives
// after that changes nothing.
class CustomerSalesReportPage : public QWidget {
    Q_OBJECT

public:
    // The report port outlives the page.
    explicit CustomerSalesReportPage(OnlineCustomerSalesReport& report, QWidget* parent = nullptr);
    ~CustomerSalesReportPage() override;

    const CustomerSalesReportPageState& state() const { return state_; }
    void runReport();

private:
    void update(CustomerSalesReportPageState next);
    void render();

    OnlineCustomerSalesReport& report_;
    CustomerSalesReportPageState state_;
    QLineEdit* field_ = nullptr;
    ReportRunButton* run_ = nullptr;
    std::unique_ptr<ReportPageFrame> frame_;
    std::optional<CustomerSalesReportPageState> drawn_;
};

} // namespace valtora
