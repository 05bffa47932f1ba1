#pragma once

#include "ui/pages/company_status_page.h"

class QLabel;

namespace valtora {

class CompanyProgressIndicator;

// What the start-up gate shows while the local resources are being opened for the first time:
// the page surface with the top bar (no user, no sign-out) and, centred, a progress indicator
// over "Opening local database…".
class DatabaseLoadingPage : public CompanyStatusPage {
    Q_OBJECT

public:
    explicit DatabaseLoadingPage(QWidget* parent = nullptr);

    CompanyProgressIndicator* progressIndicator() const { return indicator_; }
    // "database_loading_message"
    QLabel* messageLabel() const { return message_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    CompanyProgressIndicator* indicator_;
    QLabel* message_;
};

} // namespace valtora
