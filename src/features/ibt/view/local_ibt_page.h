#pragma once

// The screen of inter-branch transfers: the branch's outgoing history with its filters and details,
// the creation of a transfer (destination, owner branch, scanned lines, supervisor code, send and
// print) and the confirmation of incoming transfers. Every operation asks the ERP now through the
// transfer port; nothing is queued. Texts from the ERP (messages, branch names, descriptions,
// references) are always shown as plain text. Each tab is a widget of its own that renders from the
// page's state and tells the page what was asked; the page runs the steps and shows their outcome.

#include "features/ibt/application/local_ibt_workflow.h"
#include "features/ibt/domain/local_ibt_repository.h"
#include "features/ibt/view/ibt_view_parts.h"
#include "features/ibt/view/local_ibt_page_state.h"
#include "till/signed_in_session.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDialog>
#include <QWidget>

#include <exception>
#include <optional>

class QLineEdit;
class QPushButton;
class QTabBar;

namespace valtora {

class IbtConfirmTab;
class IbtCreateTab;
class IbtHistoryTab;
class OperationsNotice;

// What the page borrows from the wiring.
struct LocalIbtPageServices {
    LocalIbtRepository& repository;
    LocalIbtWorkflow& workflow;
};

class LocalIbtPage : public QWidget {
    Q_OBJECT

public:
    LocalIbtPage(const SignedInSession& session, LocalIbtPageServices services, QWidget* parent = nullptr);
    ~LocalIbtPage() override;

    const LocalIbtPageState& state() const { return state_; }

    // The text shown for a failure, in the active language.
    static QString errorText(std::exception_ptr failure);

    // Reloads destinations, history and pending receipts (the refresh button does the same).
    QCoro::Task<> reload();
    QCoro::Task<> reloadPending();
    void selectTab(int index);
    // The history filters, as the date buttons and the selectors set them.
    void setFromDate(QDate date);
    void setToDate(QDate date);

private:
    void connectTabs();
    void render();
    void renderControls();
    void showMessage(const QString& text, bool isError);
    void addLine(const IbtProduct& product, const std::optional<IbtRfidTag>& tag);
    void changeQuantity(int index, int step);
    void removeLine(int index);
    void resetDraft();
    bool canSend() const;
    void start(QCoro::Task<> task);

    QCoro::Task<> view(IbtRecord record, bool downloaded);
    QCoro::Task<> confirm(QString number);
    QCoro::Task<> chooseDestination(qint64 id);
    QCoro::Task<> scan();
    QCoro::Task<> send();

    TerminalRegistration terminal_;
    LocalEmployee employee_;
    LocalShift shift_;
    LocalIbtPageServices services_;
    LocalIbtPageState state_;
    bool closing_ = false;

    QPushButton* refresh_ = nullptr;
    QTabBar* tabs_ = nullptr;
    IbtHistoryTab* history_ = nullptr;
    IbtCreateTab* create_ = nullptr;
    IbtConfirmTab* confirm_ = nullptr;
    OperationsNotice* message_ = nullptr;
};

} // namespace valtora
