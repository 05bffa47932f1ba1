#pragma once

#include "features/transactions/application/returns_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace valtora {

class CompanyGlassCard;
class EmptyStateCard;
class StatusNotice;
class ReturnActionPanel;
class ReturnDialogs;
class ReturnInvoiceOverview;
class ReturnLinesPanel;
class ReturnPanelsRow;

// The dashboard's Returns section: look a normal invoice up online, tick the lines to return,
// refund them (cash, or card on the card terminal) or issue a credit note, with a supervisor's
// code. It owns its controller, starts it at once and renders every state the controller
// publishes; an approved card refund waiting for its return is shown with its release.
class ReturnsPage : public QWidget {
    Q_OBJECT

public:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whenever
    // an approved card refund starts or stops waiting for its return.
    ReturnsPage(ReturnsControllerParts parts, ReturnDialogs& dialogs, std::function<void(bool)> reportRecovery = {},
                QWidget* parent = nullptr);
    ~ReturnsPage() override;

    ReturnsController& controller() const { return *controller_; }

    // The failure's text in the active language.
    static QString failureText(const ReturnsPageFailure& failure);
    // What the held refund's card says to do, by where its command stands.
    static QString heldRefundAdvice(const ReturnsPageState& state);
    static QString noticeText(const ReturnsPageNotice& notice);

protected:
    // The page is kept while the cashier works elsewhere: each time it is shown again it reads the
    // terminal's configuration and pay types anew.
    void showEvent(QShowEvent* event) override;

private:
    void render(const ReturnsPageState& state);
    // Runs an action the page does not await; a failure it did not turn into state is shown in the
    // page's failure area.
    void runAction(QCoro::Task<> action);
    void search();
    void process();
    void releaseHeldRefund();
    // A supervisor's word on the held refund the card terminal could not account for.
    void settleHeldRefund(bool approved);
    // Where the keyboard goes after a search (the first line to tick, else the search field) and
    // after a return (the search field once it is completed, else the code to fix).
    void focusAfterSearch();
    void focusAfterProcess();

    ReturnsController* controller_;
    ReturnDialogs& dialogs_;
    std::function<void(bool)> reportRecovery_;

    QLineEdit* searchField_;
    QPushButton* searchButton_;
    StatusNotice* failure_;
    StatusNotice* notice_;
    CompanyGlassCard* heldCard_;
    StatusNotice* heldAdvice_;
    QLabel* heldDetails_;
    QPushButton* releaseButton_;
    QPushButton* terminalApprovedButton_;
    QPushButton* terminalDeclinedButton_;
    EmptyStateCard* emptyState_;
    StatusNotice* noLines_;
    ReturnInvoiceOverview* overview_;
    ReturnPanelsRow* panels_;
    ReturnLinesPanel* lines_;
    ReturnActionPanel* action_;
    QProgressBar* progress_;
};

} // namespace valtora
