#pragma once

#include "ui/pages/company_status_page.h"

#include <functional>

class QLabel;
class QPushButton;

namespace valtora {

class CompanyProgressIndicator;

// The page of stage checking: the page surface with the top bar (no user, no sign-out) and, centred,
// a progress indicator over "Opening local database…". When the ERP has refused the device session
// the flow stops here; the page then shows that, instead of turning on for ever.
class AccessLoadingPage : public CompanyStatusPage {
    Q_OBJECT

public:
    explicit AccessLoadingPage(QWidget* parent = nullptr);

    void setSessionInvalid(bool invalid);
    bool isSessionInvalid() const { return sessionInvalid_; }

    CompanyProgressIndicator* progressIndicator() const { return indicator_; }
    // "access_loading_message"
    QLabel* messageLabel() const { return message_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    CompanyProgressIndicator* indicator_;
    QLabel* icon_;
    QLabel* message_;
    bool sessionInvalid_ = false;
};

// The page of stage unavailable: a glass card at most 520 px wide with a storage glyph in the error
// colour, "Local database unavailable", the database failure's text and Retry, always enabled, which
// runs the given action (the controller's start-up decision).
class AccessUnavailablePage : public CompanyStatusPage {
    Q_OBJECT

public:
    explicit AccessUnavailablePage(std::function<void()> retry, QWidget* parent = nullptr);

    CompanyGlassCard* card() const { return parts_.card; }
    // "access_unavailable_heading", "access_unavailable_message", "access_unavailable_retry"
    QLabel* headingLabel() const { return parts_.heading; }
    QLabel* messageLabel() const { return parts_.message; }
    QPushButton* retryButton() const { return parts_.retry; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::function<void()> retryAction_;
    StatusCard parts_;
};

} // namespace valtora
