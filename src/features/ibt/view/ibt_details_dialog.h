#pragma once

// One transfer with its lines: who sent it where, its reference and status, and each line's
// product, quantity, RFID tag and total.

#include "features/ibt/domain/ibt_record.h"

#include <QDialog>

namespace valtora {

class IbtDetailsDialog : public QDialog {
    Q_OBJECT

public:
    IbtDetailsDialog(const IbtRecord& record, QWidget* parent);
};

} // namespace valtora
