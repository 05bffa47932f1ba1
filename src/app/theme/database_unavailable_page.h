#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace valtora {

class CompanyGlassCard;
class CompanyTopBar;

// What the start-up gate shows when the local resources could not be opened: the page surface
// with the top bar (no user, no sign-out) and, centred, a glass card at most 520 px wide with a
// storage glyph in the error colour, "Local database unavailable", how to fix it, and Retry.
// The texts are the same whatever the failure was; the failure itself is not shown.
class DatabaseUnavailablePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxCardWidth = 520;

    explicit DatabaseUnavailablePage(QWidget* parent = nullptr);

    CompanyTopBar* topBar() const { return topBar_; }
    CompanyGlassCard* card() const { return card_; }
    // "database_unavailable_heading", "database_unavailable_message"
    QLabel* headingLabel() const { return heading_; }
    QLabel* messageLabel() const { return message_; }
    // "database_unavailable_retry"
    QPushButton* retryButton() const { return retry_; }

    // While busy (an attempt runs) Retry is disabled, so that presses do not pile up attempts.
    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

signals:
    void retryRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    CompanyTopBar* topBar_;
    CompanyGlassCard* card_;
    QLabel* icon_;
    QLabel* heading_;
    QLabel* message_;
    QPushButton* retry_;
    bool busy_ = false;
};

} // namespace valtora
