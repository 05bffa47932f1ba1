#pragma once

// The dashboard's Synchronization section: the controller's state with the dashboard snapshot's
// counts in six tiles, the last successful synchronisation and the last run, the buttons of a
// normal run and of a download backfill, and the two optional history downloads (payouts and
// transfers) each in its own card. The page keeps no state of its own: it draws every SyncState
// it is given and sends its intents out through the actions (bindSyncDashboardPage puts it on
// the controller).

#include "features/sync/domain/sync_state.h"
#include "ui/widgets/company_glass_card.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace valtora {

class CompanyProgressIndicator;
class SyncStatusSignView;

// What the page's buttons start; each is called without waiting for the run.
struct SyncDashboardActions {
    std::function<void()> synchronize;
    std::function<void()> backfillDownloads;
    std::function<void()> downloadPayoutHistory;
    std::function<void()> downloadIbtHistory;
};

namespace sync_dashboard_page {

// A tile with an icon, a label and a value text; the value label is named `key` + "_value".
class MetricCard : public CompanyGlassCard {
    Q_OBJECT

public:
    MetricCard(const QString& key, QWidget* icon, const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* value_;
};

} // namespace sync_dashboard_page

// The texts of one history download card.
struct HistoryDownloadTexts {
    QString title;
    QString description;
    QString button;
    QString running;
    QString failure;
    std::function<QString(std::int64_t downloaded)> completion;
};

// The card of one history download: running while the status is syncing with a run of its mode;
// then its button shows the running text (disabled) above a progress bar and the state label.
// Otherwise a failure of its download shows the card's failure text (key + "_error") and the
// failure in words (key + "_error_text"), else a result shows the completion text (key + "_result"). The button (key +
// "_button") is disabled while any run is active or synchronisation is disabled.
class HistoryDownloadCard : public CompanyGlassCard {
    Q_OBJECT

public:
    HistoryDownloadCard(SyncRunMode mode, const QString& keyPrefix, HistoryDownloadTexts texts,
                        std::function<void()> start, QWidget* parent = nullptr);

    // The result and failure are this download's, taken from the state by the page.
    void setState(const SyncState& state, const std::optional<SyncRunResult>& result,
                  const std::optional<SyncFailure>& failure);
    bool isRunning() const { return running_; }

private:
    SyncRunMode mode_;
    HistoryDownloadTexts texts_;
    bool running_ = false;
    QPushButton* button_;
    QProgressBar* progress_;
    QLabel* progressLabel_;
    QLabel* failure_;
    QLabel* errorText_;
    QLabel* result_;
};

class SyncDashboardPage : public QWidget {
    Q_OBJECT

public:
    explicit SyncDashboardPage(SyncDashboardActions actions, QWidget* parent = nullptr);

    const SyncState& state() const { return state_; }

public slots:
    void setState(const valtora::SyncState& state);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    SyncDashboardActions actions_;
    SyncState state_;
    SyncStatusSignView* statusSign_;
    sync_dashboard_page::MetricCard* status_;
    sync_dashboard_page::MetricCard* queued_;
    sync_dashboard_page::MetricCard* pendingRows_;
    sync_dashboard_page::MetricCard* checkpoints_;
    sync_dashboard_page::MetricCard* failed_;
    sync_dashboard_page::MetricCard* conflicts_;
    QLabel* lastSuccess_;
    QLabel* runError_;
    QLabel* lastRun_;
    QPushButton* syncNow_;
    CompanyProgressIndicator* syncSpinner_;
    QPushButton* backfill_;
    HistoryDownloadCard* payoutCard_;
    HistoryDownloadCard* ibtCard_;
};

} // namespace valtora
