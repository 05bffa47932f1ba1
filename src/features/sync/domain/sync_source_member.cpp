/*
 * Turns a member into a JSON object and back, answering an unusable table name, GUID or version
 * with one fixed error text.
 */
#include "features/sync/domain/sync_source_member.h"

#include "features/sync/domain/sync_errors.h"

#include <cmath>

namespace valtora {

nlohmann::ordered_json SyncSourceMember::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["tableName"] = tableName;
    json["recordGuid"] = recordGuid;
    json["localVersion"] = localVersion;
    json["needsUpload"] = needsUpload;
    return json;
}

SyncSourceMember SyncSourceMember::fromJson(const nlohmann::ordered_json& json)
{
    static const std::string malformed = "A queued synchronization member is malformed.";
    if (!json.is_object()) throw SyncFormatError(malformed);
    const auto table = json.find("tableName");
    const auto guid = json.find("recordGuid");
    const auto version = json.find("localVersion");
    // Each end() test stands before the type test of the same field, since a missing field has
    // nothing to dereference.
    if (table == json.end() || !table->is_string() || guid == json.end() || !guid->is_string() ||
        version == json.end() || !version->is_number()) {
        throw SyncFormatError(malformed);
    }
    SyncSourceMember member;
    member.tableName = table->get<std::string>();
    member.recordGuid = guid->get<std::string>();
    if (version->is_number_float()) {
        const double d = version->get<double>();
        // Casting a double beyond the int64 range is undefined, so the limit stays below 2^63
        // (about 9.223e18); NaN and the infinities are refused too. Within it the cast drops the
        // fraction: 3.9 gives 3.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18) throw SyncFormatError(malformed);
        member.localVersion = static_cast<std::int64_t>(d);
    } else if (version->is_number_unsigned()) {
        const auto u = version->get<std::uint64_t>();
        // The parser stores non-negative integers as unsigned, so 9223372036854775808 reaches this
        // test and is refused rather than turning negative.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) throw SyncFormatError(malformed);
        member.localVersion = static_cast<std::int64_t>(u);
    } else {
        member.localVersion = version->get<std::int64_t>();
    }
    const auto needs = json.find("needsUpload");
    member.needsUpload = needs != json.end() && needs->is_boolean() && needs->get<bool>();
    return member;
}

} // namespace valtora
