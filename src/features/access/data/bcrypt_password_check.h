#pragma once

// The stored password hashes of employees are bcrypt texts written by the ERP. These helpers decide
// whether a stored text is a hash the terminal accepts and run the (deliberately slow) check itself;
// the repository runs the check on a worker thread.

#include <QByteArray>
#include <QString>

namespace valtora::bcrypt {

// bcrypt reads no more than this many bytes of a password; longer passwords are refused rather than
// silently cut.
inline constexpr int maxPasswordBytes = 72;
inline constexpr int minCost = 4;
inline constexpr int maxCost = 31;

// The whole text is "$2a$", "$2b$" or "$2y$", a two-digit cost from 04 to 31, "$" and exactly 53
// characters of bcrypt's alphabet ("./", A-Z, a-z, 0-9). $2x$ (the old broken variant), other
// costs, other lengths and anything with trailing text are refused.
bool isSupportedHash(const QString& storedHash);

// Whether the password, as UTF-8 bytes, hashes to `storedHash` under the hash's own salt and cost.
// A password holding a NUL byte never matches (crypt would read only up to it). Blocking: up to
// 2^cost rounds; call it from a worker thread. Answers false, never throws, on any failure.
bool passwordMatches(const QByteArray& passwordUtf8, const QByteArray& storedHash);

} // namespace valtora::bcrypt
