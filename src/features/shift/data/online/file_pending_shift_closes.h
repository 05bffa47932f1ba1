#pragma once

#include "features/shift/domain/pending_shift_closes.h"

#include <QString>

#include <map>

namespace valtora {

// The pending ERP close results in a small JSON file (in the application-support folder in the
// application), rewritten whole and atomically at every change, so that a restart between the
// ERP's close and the local close keeps the ERP's figures and the retry asks the ERP nothing.
//
// The entries are also kept in memory: when the file cannot be written the change is logged and
// still holds for as long as the application runs. A file that cannot be read counts as empty.
class FilePendingShiftCloses final : public PendingShiftCloses {
public:
    static constexpr const char* fileName = "pending_shift_closes.json";

    explicit FilePendingShiftCloses(QString path);

    std::optional<ServerShiftClosure> find(const QString& shiftNo) const override;
    void put(const QString& shiftNo, const ServerShiftClosure& closure) override;
    void remove(const QString& shiftNo) override;

    // False when the last write of the file failed.
    bool isStored() const { return stored_; }

private:
    void write();

    QString path_;
    std::map<QString, ServerShiftClosure> entries_;
    bool stored_ = true;
};

} // namespace valtora
