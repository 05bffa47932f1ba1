#include "features/access/data/bcrypt_password_check.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace valtora::bcrypt {

namespace {

constexpr int hashLength = 7 + 53; // "$2b$NN$" and salt plus digest

bool isHashCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'.' || u == u'/' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Compares without stopping at the first difference, so the time taken says nothing about how much
// of the hash matched.
bool equalInConstantTime(const char* a, const char* b, std::size_t length)
{
    unsigned char difference = 0;
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

bool isSupportedHash(const QString& storedHash)
{
    if (storedHash.size() != hashLength) return false;
    if (storedHash[0] != u'$' || storedHash[1] != u'2' || storedHash[3] != u'$' || storedHash[6] != u'$') return false;
    const char16_t variant = storedHash[2].unicode();
    if (variant != u'a' && variant != u'b' && variant != u'y') return false;
    if (!isDigit(storedHash[4]) || !isDigit(storedHash[5])) return false;
    const int cost = (storedHash[4].unicode() - u'0') * 10 + (storedHash[5].unicode() - u'0');
    if (cost < minCost || cost > maxCost) return false;
    for (qsizetype i = 7; i < storedHash.size(); ++i) {
        if (!isHashCharacter(storedHash[i])) return false;
    }
    return true;
}

bool passwordMatches(const QByteArray& passwordUtf8, const QByteArray& storedHash)
{
    if (passwordUtf8.contains('\0') || storedHash.size() != hashLength) return false;
    // The work area is large (about 32 KiB); it lives on the heap and is wiped afterwards because
    // it held the password.
    auto work = std::make_unique<crypt_data>();
    std::memset(work.get(), 0, sizeof(crypt_data));
    // QByteArray keeps its bytes NUL-terminated, as crypt expects.
    const char* hashed = crypt_rn(passwordUtf8.constData(), storedHash.constData(), work.get(), sizeof(crypt_data));
    const bool matches = hashed != nullptr && std::strlen(hashed) == static_cast<std::size_t>(hashLength) &&
                         equalInConstantTime(hashed, storedHash.constData(), hashLength);
    explicit_bzero(work.get(), sizeof(crypt_data));
    return matches;
}

} // namespace valtora::bcrypt
