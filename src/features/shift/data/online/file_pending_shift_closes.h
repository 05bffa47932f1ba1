#pragma once

#include "features/shift/domain/pending_shift_closes.h"

#include <QString>

#include <vector>

namespace valtora {

// The pending ERP close results in a small JSON file (in the application-support folder in the
// application), rewritten whole and atomically at every change, so that a restart between the
// ERP's close and the local close keeps the ERP's figures and the retry asks the ERP nothing.
//
// The file is {"closes": [...]}, each entry its key's fields beside the ERP's figures. It outlives
// the database it was written for, so an entry is found only under its whole key. The entries of
// the first format (an object keyed by the shift number alone) say nothing of whose shift they
// were: they are read without failing and never found.
//
// The entries are also kept in memory: when the file cannot be written the change is logged and
// still holds for as long as the application runs. A file that cannot be read counts as empty.
class FilePendingShiftCloses final : public PendingShiftCloses {
public:
    static constexpr const char* fileName = "pending_shift_closes.json";

    explicit FilePendingShiftCloses(QString path);

    std::optional<ServerShiftClosure> find(const PendingShiftCloseKey& key) const override;
    void put(const PendingShiftCloseKey& key, const ServerShiftClosure& closure) override;
    void remove(const PendingShiftCloseKey& key) override;

    // False when the last write of the file failed.
    bool isStored() const { return stored_; }

private:
    struct Entry {
        PendingShiftCloseKey key;
        ServerShiftClosure closure;
    };

    void write();

    QString path_;
    std::vector<Entry> entries_;
    bool stored_ = true;
};

} // namespace valtora
