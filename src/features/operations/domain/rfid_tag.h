#pragma once

// The values of RFID tag control: what is asked, what came of it, and the tag as it stands after.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

enum class RfidTagAction {
    rehab,   // bring a disabled or foreign tag back into use on the terminal's branch
    disable, // take a tag out of use with a reason
};

enum class RfidMutationOutcome {
    rehabbed,        // a disabled tag was re-enabled
    alreadyActive,   // an active tag was only moved to the terminal's branch
    disabled,        // the tag was disabled now
    alreadyDisabled, // the tag was already disabled; nothing was written
};

// "RfidTagAction.rehab", "RfidMutationOutcome.alreadyActive", ...
QString toText(RfidTagAction action);
QString toText(RfidMutationOutcome outcome);

// The tag after the operation, from the local row or from the ERP's answer.
struct RfidTagSnapshot {
    QString tagId;
    std::optional<QString> ean;
    bool enabled = false;
    bool disabled = false;
    std::optional<QDateTime> dateDisabled;
    std::optional<qint64> branchId;
    std::optional<QDateTime> soldDate;

    friend bool operator==(const RfidTagSnapshot&, const RfidTagSnapshot&) = default;
};

// The supervisor who authorised the change.
struct OperationsAuthoriser {
    QString displayName;

    friend bool operator==(const OperationsAuthoriser&, const OperationsAuthoriser&) = default;
};

struct RfidMutationResult {
    RfidMutationOutcome outcome = RfidMutationOutcome::rehabbed;
    RfidTagSnapshot snapshot;
    OperationsAuthoriser authoriser;

    friend bool operator==(const RfidMutationResult&, const RfidMutationResult&) = default;
};

} // namespace valtora
