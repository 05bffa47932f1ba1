#pragma once

#include "features/sales/view/dialogs/sale_dialog.h"

#include <optional>

class QLineEdit;

namespace valtora {

// A supervisor's authoriser code for a guarded action. It checks nothing: Enter or Confirm close
// it (accepted) with the trimmed code, even an empty one, which the sale controller refuses.
class AuthorisationDialog : public SaleDialog {
    Q_OBJECT

public:
    explicit AuthorisationDialog(const QString& prompt, QWidget* parent = nullptr);

    const std::optional<QString>& code() const { return code_; }
    void submit();

private:
    std::optional<QString> code_;
    QLineEdit* field_;
};

} // namespace valtora
