#pragma once

// The Reconciliation section of the shift management page: a supervisor's code lists the closed
// shifts of this branch and terminal; one chosen shows its expected and actual tenders and their
// differences.

#include "features/shift/application/shift_management_state.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class ShiftReconciliationSection : public QWidget {
    Q_OBJECT

public:
    // Renders from `state`, which the shift controller owns and changes; the code typed and the
    // closed shift chosen are the section's own.
    explicit ShiftReconciliationSection(const ShiftManagementState& state, QWidget* parent = nullptr);

    void render(const ShiftManagementState& state);
    // Once the closed shifts asked for have loaded (or not): the code is cleared, and a single
    // closed shift is chosen.
    void finishLoad();

signals:
    void loadRequested(const QString& authoriserCode);
    void generateRequested(const QString& shiftNo);

private:
    void renderReport(const std::optional<ShiftReconciliation>& reconciliation);

    const ShiftManagementState& state_;
    QLineEdit* code_;
    QPushButton* load_;
    QWidget* selectorRow_;
    QComboBox* selector_;
    QPushButton* generate_;
    QLabel* empty_;
    QVBoxLayout* reportHost_;
    QString selected_;
};

} // namespace valtora
