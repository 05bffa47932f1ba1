#pragma once

#include "core/support/decimal.h"
#include "features/sales/domain/local_discount_proposal.h"
#include "features/sales/view/dialogs/discount_input.h"
#include "ui/dialogs/sale_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace valtora {

class DecimalField;

// A discount on one line or on the whole sale, entered as a new price, a percentage or an amount,
// with the authorising employee's code. Only the percentage reaches the sale; the new price is a
// preview. Apply closes it (accepted) with a DiscountInput; with a check, only once the check has
// applied it: a refusal stays in the dialog, with what was typed and the reason.
class DiscountDialog : public SaleDialog {
    Q_OBJECT

public:
    // Applies the discount; answers the reason of a refusal, or nothing once it applies.
    using Check = std::function<QCoro::Task<std::optional<QString>>(DiscountInput)>;

    DiscountDialog(const QString& title, Decimal oldPrice, Decimal currentPercentage, QWidget* parent = nullptr);

    void setCheck(Check check) { check_ = std::move(check); }
    // The reason the last discount was refused, empty when none was.
    QString errorText() const;

    const std::optional<DiscountInput>& input() const { return input_; }
    LocalDiscountInputKind kind() const { return kind_; }
    void setKind(LocalDiscountInputKind kind);
    // What the value typed now gives; none when it does not parse or gives no discount.
    std::optional<LocalDiscountProposal> proposal() const;
    // Closes with the proposal's percentage and the trimmed code; nothing happens without a
    // proposal or with an empty code.
    void submit();

private:
    void render();
    QCoro::Task<> runCheck(DiscountInput input);

    Decimal oldPrice_;
    LocalDiscountInputKind kind_ = LocalDiscountInputKind::percentage;
    std::optional<DiscountInput> input_;
    Check check_;
    bool checking_ = false;

    QComboBox* method_;
    QLabel* valueLabel_;
    DecimalField* value_;
    QLabel* oldPriceText_;
    QLabel* newPriceText_;
    QLabel* percentageText_;
    QLineEdit* code_;
    QPushButton* apply_;
    QLabel* error_;
};

} // namespace valtora
