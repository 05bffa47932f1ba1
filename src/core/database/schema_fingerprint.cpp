/*
 * Reduces a database's schema to one digest: the stored definitions are read from sqlite_master in
 * a fixed order, joined into one text and hashed with OpenSSL's SHA-256. Two further readers take
 * a single value out of query rows and throw StateError when it is absent or not an integer.
 */
#include "core/database/schema_fingerprint.h"

#include <openssl/evp.h>

#include <array>

namespace valtora {

std::string schemaFingerprintText(sqlite::Connection& connection)
{
    // Indexes that SQLite makes itself for PRIMARY KEY or UNIQUE have no SQL and drop out here.
    // The ORDER BY makes the text independent of the order in which objects were created.
    auto statement = connection.prepare(
        "SELECT type, name, tbl_name, sql FROM sqlite_master "
        "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY type, name, tbl_name");
    std::string text;
    bool first = true;
    while (statement.step()) {
        if (!first) text.push_back('\x1e');
        first = false;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) text.push_back('\x1f');
            text += statement.column(i).toText().value_or(std::string());
        }
    }
    return text;
}

std::string schemaFingerprint(sqlite::Connection& connection)
{
    return sha256Hex(schemaFingerprintText(connection));
}

std::string sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 digest failed.");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    // The high half of the byte comes first, so 0xaf gives "af" and a 32-byte digest gives 64
    // digits.
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0f]);
    }
    return out;
}

sqlite::Value firstValue(const std::vector<sqlite::Row>& rows)
{
    if (rows.empty() || rows.front().size() == 0) throw StateError("Expected SQLite to return one value.");
    return rows.front().at(0);
}

std::int64_t readInt(sqlite::Connection& connection, std::string_view sql)
{
    const auto value = firstValue(connection.query(sql));
    if (!value.isInteger()) throw StateError("Expected SQLite to return an integer.");
    return value.integer();
}

} // namespace valtora
