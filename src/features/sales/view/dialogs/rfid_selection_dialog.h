#pragma once

#include "features/sales/domain/local_rfid_tag.h"
#include "ui/dialogs/sale_dialog.h"

#include <QList>

class QPushButton;

#include <optional>

namespace valtora {

// Which of the free RFID tags offered for the scanned EAN is the item being sold. Choosing a row
// closes it (accepted) with that tag.
class RfidSelectionDialog : public SaleDialog {
    Q_OBJECT

public:
    explicit RfidSelectionDialog(QList<LocalRfidTag> tags, QWidget* parent = nullptr);

    const std::optional<LocalRfidTag>& tag() const { return tag_; }
    void choose(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<LocalRfidTag> tags_;
    QList<QPushButton*> rows_;
    std::optional<LocalRfidTag> tag_;
};

} // namespace valtora
