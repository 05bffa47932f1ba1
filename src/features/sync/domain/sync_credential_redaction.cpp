/*
 * Walks nested JSON for credential keys, either blanking what they hold or reporting whether there
 * is something to blank. Both walks rely on isCredentialKey and treat null and empty text alike; a
 * change to one has to be made in the other, or their answers drift apart.
 */
#include "features/sync/domain/sync_credential_redaction.h"

#include <array>
#include <string>

namespace valtora {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void redactInPlace(nlohmann::ordered_json& value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isCredentialKey(it.key())) {
                // The whole value is replaced, even an object or array, so there is no need to
                // descend into it.
                if (!it.value().is_null()) it.value() = "";
            } else {
                redactInPlace(it.value());
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            redactInPlace(element);
    }
}

} // namespace

bool isCredentialKey(std::string_view key)
{
    static constexpr std::array<std::string_view, 4> fragments{"password", "passwd", "secret", "token"};
    static constexpr std::array<std::string_view, 5> exact{"auth_code", "pin", "pin_code", "api_key", "private_key"};
    const std::string k = lower(key);
    for (auto fragment : fragments) {
        if (k.find(fragment) != std::string::npos) return true;
    }
    // These names must match in full: as a fragment, "pin" would also hit "shipping".
    for (auto name : exact) {
        if (k == name) return true;
    }
    return false;
}

// The parameter is taken by value, so the edits stay in this copy.
nlohmann::ordered_json redactCredentials(nlohmann::ordered_json document)
{
    redactInPlace(document);
    return document;
}

bool holdsCredentials(const nlohmann::ordered_json& document)
{
    if (document.is_object()) {
        for (auto it = document.begin(); it != document.end(); ++it) {
            if (isCredentialKey(it.key())) {
                // An empty object or array differs from the empty text and so counts as held, just
                // as redaction would replace it.
                if (!it.value().is_null() && it.value() != "") return true;
            } else if (holdsCredentials(it.value())) {
                return true;
            }
        }
    } else if (document.is_array()) {
        for (const auto& element : document) {
            if (holdsCredentials(element)) return true;
        }
    }
    return false;
}

} // namespace valtora
