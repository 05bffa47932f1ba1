#pragma once

// The ERP's rehabilitation of an RFID tag, asked for by a terminal that does not know the tag.

#include <QJsonObject>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <map>

namespace valtora::erpsim {

class ErpSimSync;
class ErpSimulator;

struct ErpSimRfidRehabAnswer {
    int status = 200;
    QJsonObject body;
};

// Works on the synchronisation tables: the supervisor is an enabled employee whose auth_code is
// the code and who holds POS function 33 with permission 1 (a user_function row); the tag is the
// live rfid_tag row of the tag id. A rehabilitated tag is written back enabled on the branch of
// the device that asked, so it reaches the terminal SYNCED through the rfid_tag feed.
//
// Answers: 401 {"success":false,"authoriser":null} for a refused code; 404 with the authoriser
// for an unknown tag; 403 with the tag and authoriser for a tag on a branch coded TRN; else 200
// {"success":true,"rehabbed":...,"tag":{...},"authoriser":{...}}.
class ErpSimRfidRehab {
public:
    // The branch of the device that asks (the ERP knows it from the session).
    using DeviceBranch = std::function<qint64()>;

    ErpSimRfidRehab(ErpSimSync& sync, DeviceBranch branch);

    ErpSimRfidRehabAnswer rehab(const QJsonObject& body);

    // A tag the ERP knows but has not published in the rfid_tag feed: no terminal has it until it
    // is rehabilitated, which publishes it.
    void holdBackTag(const QString& guid, const QJsonObject& payload);

private:
    ErpSimSync& sync_;
    DeviceBranch branch_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    std::map<QString, QJsonObject> heldBack_;
};

// The demo's tag cases beyond the catalogue's sold and disabled tags: the in-transit branch "TRN"
// (id 9) with a tag on it, E28011700000000000009001, and a disabled tag only the ERP knows,
// E28011700000000000009002.
void seedDemoRfidRehab(ErpSimRfidRehab& rehab, ErpSimSync& sync);

// POST /api/rfid-rehab/rehab, served from `rehab`.
void addRfidRehabEndpoints(ErpSimulator& simulator, ErpSimRfidRehab& rehab);

} // namespace valtora::erpsim
