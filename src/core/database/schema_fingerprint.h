#pragma once

#include "core/database/sqlite.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valtora {

// SHA-256 over every stored CREATE statement the connection sees (type, name, table and SQL of
// each schema object, in a fixed order), as 64 lower-case hexadecimal digits. Two files share a
// fingerprint only when every statement is the same text, byte for byte.
std::string schemaFingerprint(sqlite::Connection& connection);

// The text that the fingerprint digests; exposed for diagnostics and tests.
std::string schemaFingerprintText(sqlite::Connection& connection);

// The first column of the first row; a state error when there is none.
sqlite::Value firstValue(const std::vector<sqlite::Row>& rows);

// Runs the query and answers its first value, which must be an integer.
std::int64_t readInt(sqlite::Connection& connection, std::string_view sql);

// Plain state failures of the value readers and of the schema checks.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

std::string sha256Hex(std::string_view bytes);

} // namespace valtora
