#pragma once

// The one-line synchronisation status the dashboard shows on every section: a sign and a label for
// the controller's state, the last run's counts, a button that starts a run and a tap that opens
// the Synchronization section. The strip draws itself from the SyncState it is given and sends its
// intents out as signals; it knows nothing of the controller (bindSyncStatusStrip connects them).

#include "features/sync/domain/sync_state.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QToolButton;

namespace valtora {

class CompanyElidedLabel;
struct CompanyTheme;

// The label of a state in the active language (the installed translator: English or Spanish).
QString syncStateLabel(const SyncState& state);

// The colour of a state: the error colour whenever something failed or conflicts, else by status.
QColor syncStateColor(const CompanyTheme& theme, const SyncState& state);

// The sign shown before the label.
enum class SyncStatusSign {
    spinner,      // a run is in flight
    error,        // failures or conflicts in the snapshot, or configuration failed
    crossedCloud, // not configured, or offline
    queuedCloud,  // idle: runs are due
    tickedCloud,  // online: the last run succeeded
};

SyncStatusSign syncStatusSign(const SyncState& state);

// The sign of the strip in the state's colour; while it shows the spinner a timer turns it, and
// the timer runs only then (and only while the sign is visible).
class SyncStatusSignView : public QWidget {
    Q_OBJECT

public:
    static constexpr int size = 22;

    explicit SyncStatusSignView(QWidget* parent = nullptr);

    SyncStatusSign sign() const { return sign_; }
    QColor color() const { return color_; }
    void setSign(SyncStatusSign sign, const QColor& color);
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    SyncStatusSign sign_ = SyncStatusSign::queuedCloud;
    QColor color_;
    QTimer* spin_;
    int step_ = 0;
};

// The strip ("sync_status_strip"), in one row inside a rounded, outlined, translucent box:
// sign, label ("sync_status_label", one line with an ellipsis), the last run's counts
// ("sync_status_last_run", only with a last result and when the texts have at least 520 px),
// the run button ("sync_status_run_now") and a chevron ("sync_status_open_details").
// A tap anywhere on it, the chevron included, runs the tap action and emits tapped().
class SyncStatusStrip : public QWidget {
    Q_OBJECT

public:
    // Narrower texts leave out the last run's counts.
    static constexpr int lastRunMinimumTextWidth = 520;

    explicit SyncStatusStrip(std::function<void()> onTap = {}, QWidget* parent = nullptr);

    const SyncState& state() const { return state_; }
    // The width the label and the last run's counts share.
    int textWidth() const;

public slots:
    void setState(const valtora::SyncState& state);

signals:
    // The run button was pressed: start a normal run.
    void runNowRequested();
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshLastRun();
    void tap();

    std::function<void()> onTap_;
    SyncState state_;
    bool pressed_ = false;
    SyncStatusSignView* sign_;
    QWidget* texts_;
    CompanyElidedLabel* label_;
    QLabel* lastRun_;
    QToolButton* runNow_;
    QToolButton* details_;
};

} // namespace valtora
