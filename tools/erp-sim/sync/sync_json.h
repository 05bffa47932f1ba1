#pragma once

#include "sync_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

// How the synchronisation side reads requests and row payloads and writes pages.
namespace valtora::erpsim::syncjson {

// A JSON number without fraction, or (in row payloads, with `acceptText`) a text holding one.
std::optional<qint64> wholeNumber(const QJsonValue& value, bool acceptText = false);
// A text or number value as text; empty for anything else.
QString text(const QJsonValue& value);
QJsonValue timeOrNull(const std::optional<QDateTime>& time);
// The device, branch and terminal a request body names, or none when one is missing or invalid.
std::optional<ErpSimSyncIdentity> bodyIdentity(const QJsonObject& body);
// The rows as the "changes" list of an answer.
QJsonArray changeList(const QList<ErpSimSyncRow>& rows);
// A page as the answer of a page endpoint: nextCursor, hasMore and changes.
QJsonObject pageAnswer(const ErpSimSyncPage& page);

} // namespace valtora::erpsim::syncjson
