#pragma once

// The synchronisation journal (sync_log) is never pruned, so it must not become a store of
// secrets: every value held under a credential-like key is blanked in the request and response
// payloads it records. The queued upload payload itself is left whole, because the ERP needs it.

#include <nlohmann/json.hpp>

#include <string_view>

namespace valtora {

// Keys (compared without case) that name a credential: password, passwd, secret or token
// anywhere in the key (voucher_terminal_password, refresh_token), and the exact keys auth_code,
// pin, pin_code, api_key and private_key. Authoriser names and card approval codes are not
// credentials and are kept.
bool isCredentialKey(std::string_view key);

// A copy in which every non-null value under a credential key, at any depth, is the empty text.
nlohmann::ordered_json redactCredentials(nlohmann::ordered_json document);
// Whether redactCredentials would change the document: a credential key, at any depth, holds a
// value that is neither null nor the empty text.
bool holdsCredentials(const nlohmann::ordered_json& document);

} // namespace valtora
