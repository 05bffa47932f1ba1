#pragma once

// Lenient readings of JSON values shared by the queue, the acknowledgements and the journal.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valtora {

// The document parse(text, nullptr, false) makes (a discarded value when the text is not JSON),
// built without searching each object for the key at every member: queued payloads are objects of
// some fifty members, read a hundred at a time.
nlohmann::ordered_json parseOrderedJson(std::string_view text);

// Compact JSON text; bytes that are not UTF-8 become U+FFFD rather than failing the write.
std::string compactJson(const nlohmann::ordered_json& value);

// A string as itself; every other value as its compact JSON text ("12", "12.5", "true", "null").
std::string jsonText(const nlohmann::ordered_json& value);

// An integer unchanged, another number truncated, a text parsed as a decimal integer; anything
// else (null, unparsable text, objects) is none.
std::optional<std::int64_t> jsonNullableInt(const nlohmann::ordered_json& value);

// The member of an object, or null when the value is no object or lacks the key.
const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key);

} // namespace valtora
