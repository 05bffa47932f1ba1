#pragma once

// The Overview section of the shift management page: the interim report of the open shift, its
// live sales, tender and payout totals and the banking total, with a refresh.

#include "features/shift/application/shift_management_state.h"

#include <QWidget>

class QVBoxLayout;

namespace valtora {

class ShiftOverviewSection : public QWidget {
    Q_OBJECT

public:
    explicit ShiftOverviewSection(QWidget* parent = nullptr);

    void render(const ShiftManagementState& state);

signals:
    void refreshRequested();

private:
    QVBoxLayout* layout_;
};

} // namespace valtora
