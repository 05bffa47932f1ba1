#pragma once

// The announcement of a posted sale document: what was saved, a notice when its receipt could not
// be printed, and "New sale". Neither Escape nor a tap outside closes it: the cashier confirms.

#include "features/sales/domain/local_posted_transaction.h"

#include <QDialog>

namespace valtora {

class SalesPostedDialog : public QDialog {
    Q_OBJECT

public:
    SalesPostedDialog(const LocalPostedTransaction& posted, bool receiptPrintFailed, QWidget* parent = nullptr);

    // The text of a posted document of that kind and number, in the application's language.
    static QString postedText(LocalTransactionKind kind, const QString& number);
    static QString printFailedText();

    void reject() override {}
};

} // namespace valtora
