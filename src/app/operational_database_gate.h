#pragma once

// The application's resource gate. It opens every long-lived resource of the terminal in one
// asynchronous attempt (createResources): the operational database, the configuration row's
// repository, the synchronisation settings, the device session, the plain and the shared ERP HTTP
// clients, the sales-recovery database and its key. While the first attempt runs it shows the
// loading page; when an attempt fails, the "Local database unavailable" page with Retry; when one
// succeeds, the access flow of the wiring (AppWiring) it makes over the resources it yielded.
//
// The gate owns the operational database, the sales-recovery database, the device session and
// both HTTP clients for the life of the application and closes them in dispose(); everything
// below it only borrows them. A failed attempt closes what it opened before its failure is shown,
// and Retry is disabled while an attempt runs, so one set of resources is open at a time.

#include "app/operational_database_gate_environment.h"
#include "app/operational_resources.h"
#include "core/support/caught_error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

class QStackedLayout;

namespace valtora {

// An attempt that ends because the gate was disposed while it ran; what it opened is closed.
class OperationalGateDisposedException final : public std::runtime_error {
public:
    OperationalGateDisposedException() : std::runtime_error("The start-up gate was disposed during the attempt.") {}
};

// An attempt that ends because the gate already holds the resources of an earlier one; what it
// opened is closed, so the terminal never holds two sets.
class OperationalGateResourcesHeldException final : public std::runtime_error {
public:
    OperationalGateResourcesHeldException() : std::runtime_error("The start-up gate already holds open resources.") {}
};

// An attempt that failed at one of its steps; what it opened is closed. It carries the type and the
// text of the failure met.
class OperationalGateAttemptFailedException final : public std::runtime_error {
public:
    OperationalGateAttemptFailedException(const QString& failureType, const QString& failureText)
        : std::runtime_error(failureText.toStdString()), failureType_(failureType)
    {
    }
    const QString& failureType() const { return failureType_; }

private:
    QString failureType_;
};

// How an attempt ended when it did not yield the resources: a value the gate branches on. The
// unavailable page shows no detail of it.
struct OperationalAttemptFailure {
    enum class Kind { failed, disposed, resourcesHeld };
    Kind kind = Kind::failed;
    // The failure met at a step (kind failed).
    CaughtError error;
};

// An attempt's outcome: the resources, or how it ended without them.
using OperationalAttempt = std::variant<OperationalResources, OperationalAttemptFailure>;

class AppWiring;
class DatabaseLoadingPage;
class DatabaseUnavailablePage;
struct OperationalGateState;

class OperationalDatabaseGate : public QWidget {
    Q_OBJECT

public:
    enum class Status {
        attemptRunning, // the loading page, or the unavailable page while a retry runs
        failed,         // the unavailable page
        ready,          // the wiring's access flow; final for the life of the gate
    };
    Q_ENUM(Status)

    explicit OperationalDatabaseGate(OperationalDatabaseGateEnvironment environment = {}, QWidget* parent = nullptr);
    // Disposes.
    ~OperationalDatabaseGate() override;

    // Starts the first attempt; later calls do nothing. The gate calls it when it is first shown.
    void open();
    // Starts a new attempt after a failure and answers true; does nothing and answers false in any
    // other status (while an attempt runs, once ready, once disposed). The unavailable page stays
    // on screen, with Retry disabled, until the new attempt ends.
    bool retry();
    // One attempt, step by step in a fixed order; yields the resources or, after closing what it
    // had opened, fails: OperationalGateDisposedException, OperationalGateResourcesHeldException,
    // or OperationalGateAttemptFailedException with the first failure met. Records the handles it
    // opened in the gate before it yields. Only open() and retry() show an attempt's outcome.
    QCoro::Task<OperationalResources> createResources();
    // Starts closing the owned handles, in this order: operational database, sales-recovery
    // database, the device session's invalidation channel, the plain client, the shared ERP
    // client; nothing waits for the closes. An attempt still running closes what it opened
    // instead of yielding. Later calls do nothing.
    void dispose();

    Status status() const { return status_; }
    bool isDisposed() const { return disposed_; }
    // The resources of the successful attempt; none before.
    const std::optional<OperationalResources>& resources() const { return resources_; }
    // The handles dispose() closes; empty until an attempt has opened all of them.
    const OperationalGateHandles& ownedHandles() const;

    DatabaseLoadingPage* loadingPage() const { return loading_; }
    // Null until an attempt has failed: the page is made when it is first needed.
    DatabaseUnavailablePage* unavailablePage() const { return unavailable_; }
    // The wiring's access flow once ready; null before.
    QWidget* readyContent() const { return ready_; }
    // The wiring made over the resources of the successful attempt; null before.
    AppWiring* wiring() const { return wiring_.get(); }
    // The page on screen.
    QWidget* currentPage() const;

signals:
    void statusChanged(valtora::OperationalDatabaseGate::Status status);
    // An attempt started by open() or retry() has ended and its outcome is on screen.
    void attemptFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startAttempt();
    void finishAttempt(quint64 attempt, std::optional<OperationalResources> resources);
    void render();
    void setStatus(Status status);

    static QCoro::Task<> runAttempt(QPointer<OperationalDatabaseGate> gate, QCoro::Task<OperationalAttempt> attempt,
                                    quint64 attemptId);

    OperationalDatabaseGateEnvironment environment_;
    // Shared with the attempts, which may outlive the widget.
    std::shared_ptr<OperationalGateState> state_;
    QStackedLayout* stack_;
    DatabaseLoadingPage* loading_;
    DatabaseUnavailablePage* unavailable_ = nullptr;
    std::unique_ptr<AppWiring> wiring_;
    QPointer<QWidget> ready_;
    std::optional<OperationalResources> resources_;
    Status status_ = Status::attemptRunning;
    bool opened_ = false;
    bool failureKnown_ = false;
    bool disposed_ = false;
    quint64 attempt_ = 0;
};

} // namespace valtora
