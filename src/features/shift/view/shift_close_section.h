#pragma once

// The Close shift section of the shift management page: the counted actual tenders and the button
// that asks for the close.

#include "features/shift/application/shift_management_state.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace valtora {

class ShiftCloseSection : public QWidget {
    Q_OBJECT

public:
    explicit ShiftCloseSection(QWidget* parent = nullptr);

    void render(const ShiftManagementState& state);
    // The amounts as typed; a blank field counts as zero.
    ShiftActuals actuals() const;

signals:
    void closeRequested();

private:
    QList<QLineEdit*> fields_;
    QPushButton* close_;
};

} // namespace valtora
