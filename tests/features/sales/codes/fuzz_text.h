#pragma once

// Turns a fuzzer's bytes into the text a scan field could hold. The first byte picks the reading:
// UTF-8, as a keyboard-emulating scanner produces it, or raw UTF-16 code units, which also reach
// lone surrogates and every other code unit a QString can carry.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace valtora::fuzz {

inline QString scannedText(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return {};
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    if ((data[0] & 1) == 0) return QString::fromUtf8(bytes, length);
    QString text(length / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    }
    return text;
}

// A broken rule is a finding: stop the way the fuzzer recognises as a crash.
inline void require(bool holds)
{
    if (!holds) std::abort();
}

} // namespace valtora::fuzz
