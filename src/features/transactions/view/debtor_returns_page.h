#pragma once

#include "features/transactions/application/debtor_returns_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class EmptyStateCard;
class MetricTile;
class StatusNotice;
class DataTable;

// The debtor returns screen's question to the supervisor, behind a port so that its tests script
// the answer and the wiring chooses the real dialog.
class DebtorReturnDialogs {
public:
    virtual ~DebtorReturnDialogs() = default;

    // A supervisor's code to release a posted return whose refresh failed, asked in a confirmation
    // that shows the return number and says the balances arrive with the next synchronisation;
    // none when cancelled.
    virtual QCoro::Task<std::optional<QString>> releaseUnrefreshedReturn(QWidget* parent, QString returnInvoiceNo) = 0;
};

// The supervisor code dialog.
std::unique_ptr<DebtorReturnDialogs> makeModalDebtorReturnDialogs();

// The dashboard's Debtor returns section: look a debtor invoice up online, tick the lines, type one
// quantity returned on every ticked line and a supervisor's code, post the return and print its
// receipt. It owns its controller, starts it at once and renders every state the controller
// publishes.
class DebtorReturnsPage : public QWidget {
    Q_OBJECT

public:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whenever a
    // debtor return starts or stops being unfinished.
    DebtorReturnsPage(DebtorReturnsControllerParts parts, DebtorReturnDialogs& dialogs,
                      std::function<void(bool)> reportRecovery = {}, QWidget* parent = nullptr);
    ~DebtorReturnsPage() override;

    DebtorReturnsController& controller() const { return *controller_; }

    static QString failureText(const DebtorReturnsFailure& failure);
    static QString pendingText(const DebtorReturnsPending& pending);
    static QString noticeText(const DebtorReturnsNotice& notice);

private:
    void render(const DebtorReturnsPageState& state);
    // Runs an action the page does not await; a failure it did not turn into state is shown in the
    // page's failure area.
    void runAction(QCoro::Task<> action);
    void search();
    void process();
    // Where the keyboard goes after a search (the first line to tick, else the search field) and
    // after a return (the search field once it is completed, else the code to fix).
    void focusAfterSearch();
    void focusAfterProcess();
    void release();

    DebtorReturnsController* controller_;
    DebtorReturnDialogs& dialogs_;
    std::function<void(bool)> reportRecovery_;
    QLineEdit* searchField_;
    QPushButton* searchButton_;
    QProgressBar* progress_;
    StatusNotice* notice_;
    StatusNotice* pendingNotice_;
    StatusNotice* failure_;
    QPushButton* releaseButton_;
    EmptyStateCard* emptyState_;
    QWidget* invoiceArea_;
    MetricTile* invoiceMetric_;
    MetricTile* customerMetric_;
    MetricTile* totalMetric_;
    DataTable* lines_;
    StatusNotice* noLines_;
    QLineEdit* quantityField_;
    QLineEdit* codeField_;
    QPushButton* processButton_;
    std::optional<ReturnInvoice> shownInvoice_;
    std::set<qint64> shownSelection_;
    bool shownLocked_ = false;
};

} // namespace valtora
