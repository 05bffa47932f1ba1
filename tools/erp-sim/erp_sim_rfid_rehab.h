#pragma once

// The ERP's rehabilitation of an RFID tag, asked for by a terminal that does not know the tag.

#include <QJsonObject>

#include <functional>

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

private:
    ErpSimSync& sync_;
    DeviceBranch branch_;
};

// POST /api/rfid-rehab/rehab, served from `rehab`.
void addRfidRehabEndpoints(ErpSimulator& simulator, ErpSimRfidRehab& rehab);

} // namespace valtora::erpsim
