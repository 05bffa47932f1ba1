#pragma once

#include "ui/pages/company_status_page.h"

namespace valtora {

// What the start-up gate shows when the local resources could not be opened: the page surface
// with the top bar (no user, no sign-out) and, centred, a glass card at most 520 px wide with a
// storage glyph in the error colour, "Local database unavailable", how to fix it, and Retry.
// The texts are the same whatever the failure was; the failure itself is not shown.
class DatabaseUnavailablePage : public CompanyStatusPage {
    Q_OBJECT

public:
    explicit DatabaseUnavailablePage(QWidget* parent = nullptr);

    CompanyGlassCard* card() const { return parts_.card; }
    // "database_unavailable_heading", "database_unavailable_message"
    QLabel* headingLabel() const { return parts_.heading; }
    QLabel* messageLabel() const { return parts_.message; }
    // "database_unavailable_retry"
    QPushButton* retryButton() const { return parts_.retry; }

    // While busy (an attempt runs) Retry is disabled, so that presses do not pile up attempts.
    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

signals:
    void retryRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    StatusCard parts_;
    bool busy_ = false;
};

} // namespace valtora
