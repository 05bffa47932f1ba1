#pragma once

// The screen of inter-branch transfers: the branch's outgoing history with its filters and details,
// the creation of a transfer (destination, owner branch, scanned lines, supervisor code, send and
// print) and the confirmation of incoming transfers. A view over the transfer controller the wiring
// hands it, with the modal dialogs that controller asks through: each tab is a widget of its own
// that renders the controller's state and tells the page what was asked; the page passes it on as
// the controller's intents. Texts from the ERP (messages, branch names, descriptions, references)
// are always shown as plain text.

#include "features/ibt/application/local_ibt_controller.h"
#include "features/ibt/view/modal_ibt_dialogs.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QTabBar;

namespace valtora {

class IbtConfirmTab;
class IbtCreateTab;
class IbtHistoryTab;
class StatusNotice;

class LocalIbtPage : public QWidget {
    Q_OBJECT

public:
    // Takes the controller made for this visit of the section and the dialogs it was made to ask
    // through, which then open over this page; both close with the page.
    LocalIbtPage(std::unique_ptr<LocalIbtController> controller, std::unique_ptr<ModalIbtDialogs> dialogs,
                 QWidget* parent = nullptr);
    ~LocalIbtPage() override;

    LocalIbtController& controller() const { return *controller_; }
    const LocalIbtState& state() const { return controller_->state(); }

    // 0 History, 1 Create IBT, 2 Confirm IBT; showing Confirm IBT loads its transfers again.
    void selectTab(int index);

private:
    void connectTabs();
    void render(const LocalIbtState& state);
    void start(QCoro::Task<> task);

    QCoro::Task<> scan();
    QCoro::Task<> send();
    QCoro::Task<> confirm(QString number);

    // Declared before the controller, which asks through them, so that they outlive it.
    std::unique_ptr<ModalIbtDialogs> dialogs_;
    std::unique_ptr<LocalIbtController> controller_;
    // What was last rendered, so that a step redraws only the lists it changed.
    std::optional<LocalIbtState> shown_;
    bool closing_ = false;

    QPushButton* refresh_ = nullptr;
    QTabBar* tabs_ = nullptr;
    IbtHistoryTab* history_ = nullptr;
    IbtCreateTab* create_ = nullptr;
    IbtConfirmTab* confirm_ = nullptr;
    StatusNotice* message_ = nullptr;
};

} // namespace valtora
