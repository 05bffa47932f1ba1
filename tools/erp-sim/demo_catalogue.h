#pragma once

// The demo catalogue: the ERP data a terminal needs to be registered, signed into and sold from,
// written into the simulator's table store so that the change pages, the summary, the terminal
// setup catalogue and the customer endpoint serve it. The same options give the same rows, row
// for row (ids, GUIDs, prices, even the password hashes), so the README can name barcodes and a
// test can name rows.

#include "server/erp_sim_http.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace valtora::erpsim {

class ErpSimState;
class ErpSimSync;

struct DemoCatalogueOptions {
    // The products that the README and the tests name (tags, kits, the weighed, manually priced,
    // obsolete, promoted and unallocated ones) live among the first ids.
    static constexpr int minimumProducts = 60;
    static constexpr int defaultProducts = 300;

    // Product rows, at least minimumProducts; benchmarks ask for hundreds of thousands.
    int products = defaultProducts;
    // Drives the generated values (prices, names, sizes); ids, GUIDs and barcodes do not depend on it.
    std::uint64_t seed = 20261214;
    // The card terminals' port, written into their address as "127.0.0.1:port"; 0 leaves the
    // address alone, so the terminal uses its own port (card-terminal-sim's default). Tests give
    // the port their stand-in was assigned.
    quint16 cardTerminalPort = 0;
};

struct DemoBranch {
    qint64 id = 0;
    QString code;
    QString name;
    bool vatBranch = true;
    bool useRfid = false;
};

struct DemoTerminal {
    qint64 id = 0; // branch_terminal.id
    qint64 branchId = 0;
    int terminalNo = 0;
    // What sets it apart, in a few words for the README.
    QString note;
};

struct DemoLogin {
    qint64 employeeId = 0;
    QString loginName;
    QString password; // the demo's published password; only its bcrypt hash is in the catalogue
    qint64 branchId = 0;
    bool enabled = true;
    QString authCode; // the supervisor code, empty for a cashier
    QString role;
};

struct DemoBarcode {
    enum class Outcome { sells, asksForTag, refused };

    QString code;
    qint64 branchId = 0; // the branch it is meant for
    Outcome outcome = Outcome::sells;
    QString what;
};

// What the seeded catalogue offers a person at the till.
struct DemoCatalogue {
    QList<DemoBranch> branches;
    QList<DemoTerminal> terminals;
    QList<DemoLogin> logins;
    QList<DemoBarcode> barcodes;
    int products = 0;
    // Every table written, the 32 a terminal downloads and "customer".
    QStringList tables;
};

// Writes the catalogue through the table store. Throws std::invalid_argument when options.products
// is below the minimum, std::runtime_error when a password hash cannot be made. Password hashes
// (bcrypt, cost 10) are made in parallel and take a fraction of a second; the rest is linear in the
// number of products.
DemoCatalogue seedDemoCatalogue(ErpSimSync& sync, const DemoCatalogueOptions& options = {});

// The demo's logins, barcodes, branches and terminals without seeding anything.
DemoCatalogue describeDemoCatalogue(const DemoCatalogueOptions& options = {});

// EAN-13 check digit of the first twelve digits; -1 when they are not twelve digits.
int ean13CheckDigit(const QString& firstTwelveDigits);
// Thirteen digits whose last is the check digit of the first twelve.
bool isValidEan13(const QString& code);

// The device identity a demo terminal is provisioned with: what the installation writes into the
// terminal's config row. The refresh token is a credential: written only to a file only its owner
// reads, never logged.
struct DemoDeviceProvisioning {
    qint64 companyId = 0;
    QString deviceId;
    QString refreshToken;
    ErpSimTenant tenant;
};

// Makes a fresh refresh token for the demo device and lets the simulator accept it.
DemoDeviceProvisioning provisionDemoDevice(ErpSimState& state);

} // namespace valtora::erpsim
