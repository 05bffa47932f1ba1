#pragma once

#include "core/support/decimal.h"
#include "features/shift/application/shift_management_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace valtora {

enum class ShiftSection { overview, payout, reconciliation, close };

// The dashboard's shift management section: the open shift, its live totals, payouts, the
// supervisor-guarded reconciliation of closed shifts and the shift close. A view over the
// ShiftManagementController the wiring hands it; it keeps only what is typed and which section and
// closed shift are selected. Each section is a widget of its own that renders the controller's
// state and tells the page what was asked; a section's texts live as long as the section is shown.
class LocalShiftManagementPage : public QWidget {
    Q_OBJECT

public:
    // Takes the controller made for this visit of the section; it closes with the page.
    explicit LocalShiftManagementPage(std::unique_ptr<ShiftManagementController> controller, QWidget* parent = nullptr);
    ~LocalShiftManagementPage() override;

    ShiftManagementController& controller() const { return *controller_; }
    ShiftSection section() const { return section_; }
    void showSection(ShiftSection section);

    // An amount as typed, read as every typed number is (readTypedNumber): "," is the decimal
    // point; a text that is not one number, a negative one included, gives 0.
    static Decimal parseAmount(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeSection(ShiftSection section);
    void render(const ShiftManagementState& state);
    void showFeedback(const ShiftManagementState& state);
    void showMessage(const QString& text);
    // Runs an action the page does not await; a failure it did not turn into state is shown in the
    // page's message.
    void runAction(QCoro::Task<> action);
    void placeMessage();
    void confirmClose();
    void runClose(ShiftActuals actuals);

    std::unique_ptr<ShiftManagementController> controller_;
    ShiftSection section_ = ShiftSection::overview;
    QProgressBar* busy_ = nullptr;
    QList<QLabel*> identity_;
    QList<QPushButton*> chips_;
    QVBoxLayout* sectionHost_ = nullptr;
    QPointer<QWidget> current_;
    QLabel* message_ = nullptr;
    QTimer* messageTimer_ = nullptr;
};

} // namespace valtora
