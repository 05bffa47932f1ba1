#pragma once

#include "features/operations/application/rfid_rehab_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class CompanyProgressIndicator;
class StatusNotice;

// "Rehabilitated", "Already active", "Disabled", "Already disabled" in the active language.
QString rfidOutcomeLabel(RfidMutationOutcome outcome);
// "Tag <id>: <label>. Authorised by <name>." in the active language.
QString rfidOutcomeMessage(const RfidMutationResult& result);

// The back-office screen on which a supervisor rehabilitates or disables one RFID tag at a time,
// retries the RFID synchronisation when an online rehabilitation has not reached the terminal yet,
// and sees the actions done while the screen is open.
class RfidRehabPage : public QWidget {
    Q_OBJECT

public:
    // The page holds `controller` and draws its state.
    explicit RfidRehabPage(std::unique_ptr<RfidRehabController> controller, QWidget* parent = nullptr);
    ~RfidRehabPage() override;

    const RfidRehabState& state() const { return controller_->state(); }
    void submit();

private:
    void render();
    void draw();

    std::unique_ptr<RfidRehabController> controller_;
    // Whether a step ran when the page was last drawn, to see its answer arrive.
    bool drawnBusy_ = false;
    QComboBox* action_;
    QLineEdit* tagId_;
    QLineEdit* code_;
    QLineEdit* reason_;
    QWidget* reasonBox_;
    QPushButton* submit_;
    CompanyProgressIndicator* spinner_;
    StatusNotice* error_;
    StatusNotice* success_;
    QVBoxLayout* history_;
};

} // namespace valtora
