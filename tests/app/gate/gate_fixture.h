#pragma once

// A start-up gate environment over a temporary folder: the application-support folder inside it,
// an in-memory secret store, the real embedded schema asset (loads counted), a latch that can hold
// an attempt at its first step, HTTP clients that record their closing, and a record of every
// attempt's opened handles.

#include "app/operational_database_gate.h"
#include "support/doubles/memory_secret_store.h"

#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace valtora::test {

// Holds every attempt at its first step while armed, until released.
class AttemptLatch : public QObject {
    Q_OBJECT

public:
    bool isArmed() const { return armed_; }
    void arm() { armed_ = true; }
    // Lets every held attempt go on and disarms.
    void release()
    {
        armed_ = false;
        emit released();
    }

signals:
    void released();

private:
    bool armed_ = false;
};

struct AttemptRecord {
    OperationalGateHandles opened;
    bool succeeded = false;
};

// How often each kind of client was made and closed.
struct ClientLog {
    int plainMade = 0;
    int plainCloses = 0;
    int erpMade = 0;
    int erpCloses = 0;
};

class GateFixture {
public:
    GateFixture();

    // The application-support folder (not created beforehand: the gate makes it).
    QString supportFolder() const;
    QString provisionedDatabase() const;
    QString recoveryDatabase() const;
    // A path inside the temporary folder, outside the support folder.
    QString path(const QString& name) const;

    // The terminal's own environment with the seams above; the ERP address is a local https one
    // that is never called.
    OperationalDatabaseGateEnvironment environment() const;

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<int> assetLoads = std::make_shared<int>(0);
    std::shared_ptr<AttemptLatch> latch = std::make_shared<AttemptLatch>();
    std::shared_ptr<ClientLog> clients = std::make_shared<ClientLog>();
    std::shared_ptr<std::vector<AttemptRecord>> attempts = std::make_shared<std::vector<AttemptRecord>>();

private:
    QTemporaryDir root_;
};

// Waits until the spy on attemptFinished has seen `count` attempts (an attempt may already have
// ended inside the call that started it).
bool awaitAttempts(QSignalSpy& finished, int count);

// The number of file descriptors of this process open on the file or its -wal, -shm and -journal
// companions.
int descriptorsOpenOn(const QString& file);

// Copies the schema asset the build made to `target` (a ready operational database).
void putOperationalDatabase(const QString& target);

// Writes the config row into an operational database file; branch and terminal only when given.
void insertConfigRow(const QString& database, std::optional<int> branchId, std::optional<int> terminalNo);

} // namespace valtora::test
