#pragma once

// The Payout section of the shift management page: a petty-cash expense or supplier purchase
// against the open shift, authorised by a supervisor's code, and the shift's payouts so far.

#include "core/support/decimal.h"
#include "features/shift/application/shift_management_state.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace valtora {

// A payout as typed.
struct ShiftPayoutEntry {
    QString authoriserCode;
    QString reference;
    QString supplier;
    PayoutType type = PayoutType::expense;
    Decimal amount;
};

class ShiftPayoutSection : public QWidget {
    Q_OBJECT

public:
    explicit ShiftPayoutSection(QWidget* parent = nullptr);

    void render(const ShiftManagementState& state);
    // Once the save asked for has ended: the code is always cleared, the amount and reference only
    // when the payout was saved.
    void finishSave(bool saved);

signals:
    void saveRequested(const valtora::ShiftPayoutEntry& entry);

private:
    void save();

    QComboBox* type_;
    QLineEdit* amount_;
    QLineEdit* reference_;
    QLineEdit* supplier_;
    QLineEdit* authoriser_;
    QPushButton* save_;
    QLabel* summary_;
};

} // namespace valtora
