#pragma once

#include "features/sales/domain/receipt_duty_free_details.h"
#include "ui/dialogs/sale_dialog.h"

#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace valtora {

// The passenger and flight details of a duty-free sale, typed or decoded from a scanned boarding
// pass or passport. Continue closes it (accepted) with the nine details, each trimmed, once none
// is blank.
class DutyFreeDetailsDialog : public SaleDialog {
    Q_OBJECT

public:
    explicit DutyFreeDetailsDialog(const std::optional<ReceiptDutyFreeDetails>& current, QWidget* parent = nullptr);

    const std::optional<ReceiptDutyFreeDetails>& details() const { return details_; }
    // The nine fields as they stand, untrimmed.
    ReceiptDutyFreeDetails typedDetails() const;

    void submit();
    // Decodes the scan field; `showError`: a scan that does not decode shows its error (asked for by
    // Enter or the decode button), else it changes nothing (the automatic decode while typing).
    void decodeBoardingPass(bool showError = true);
    void decodePassport(bool showError = true);

    QString boardingPassError() const;
    QString passportError() const;

private:
    struct Field {
        QLineEdit* edit;
        QLabel* required;
    };
    void setBoardingPassError(const QString& text);
    void setPassportError(const QString& text);

    std::optional<ReceiptDutyFreeDetails> details_;
    QLineEdit* boardingPass_;
    QLabel* boardingPassError_;
    QToolButton* decodeBoardingPass_;
    QPlainTextEdit* passport_;
    QLabel* passportError_;
    QToolButton* decodePassport_;
    QList<Field> fields_; // first name, surname, passport, class, gender, seat, destination, flight, carrier
};

} // namespace valtora
