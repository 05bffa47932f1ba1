#pragma once

// The one way every reader of reprint payloads folds an object: each key replaced by its lower-cased
// text, values unchanged. Where two keys fold to the same text, the first one written is kept, as
// the case-insensitive lookup of the sources finds it.

#include "features/reprints/domain/reprints.h"

#include <QList>
#include <QString>

namespace valtora::reprint_payload {

inline ReprintPayload folded(const ReprintPayload& object)
{
    ReprintPayload result = ReprintPayload::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = QString::fromStdString(it.key()).toLower().toStdString();
        if (!result.contains(key)) result[key] = it.value();
    }
    return result;
}

// The entry under a lower-case key of a folded object, or null when there is none.
inline const ReprintPayload* entry(const ReprintPayload& foldedObject, const char* key)
{
    const auto it = foldedObject.find(key);
    return it == foldedObject.end() ? nullptr : &*it;
}

inline bool absentOrNull(const ReprintPayload* value)
{
    return value == nullptr || value->is_null();
}

// The trimmed text of a value; empty for absent or null.
inline QString text(const ReprintPayload* value)
{
    return reprintrules::textOf(value);
}

// The trimmed text under a lower-case key of a folded object.
inline QString textAt(const ReprintPayload& foldedObject, const char* key)
{
    return text(entry(foldedObject, key));
}

[[noreturn]] inline void invalid()
{
    failReprint(ReprintFailure::invalidPayload);
}

// A map folded; anything else, absent or null included, is an unreadable payload.
inline ReprintPayload map(const ReprintPayload* value)
{
    if (value == nullptr || !value->is_object()) invalid();
    return folded(*value);
}

// A list of maps, each folded; absent or null is an empty list, anything else is unreadable.
inline QList<ReprintPayload> rows(const ReprintPayload* value)
{
    QList<ReprintPayload> result;
    if (absentOrNull(value)) return result;
    if (!value->is_array()) invalid();
    for (const ReprintPayload& element : *value)
        result.append(map(&element));
    return result;
}

} // namespace valtora::reprint_payload
