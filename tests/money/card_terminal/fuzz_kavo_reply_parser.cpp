// Reads arbitrary text as a card terminal reply, and round-trips requests built from arbitrary
// ids and amounts through the reply reader.
//
// The first input byte picks how the rest is used: as raw text, as the inside of a framed
// Message, or as a recipe for tag soup made of the reply's own element names (a coverage-guided
// fuzzer cannot learn those names from inside the regular expression engine).

#include "money/data/card_terminal/kavo_xml_codec.h"
#include "money/domain/card_terminal_exception.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace valtora;

namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

const QString stx(QChar(u'\x02'));
const QString etx(QChar(u'\x03'));

constexpr std::array<const char*, 16> tagNames = {
    "TransactionID", "RESULT", "ISO_RESPONSE_CODE", "RESPONSE_CODE", "DISPLAY_TEXT", "AUTH_CODE",
    "PAN",           "RRN",    "UTI",               "ENTRY_MODE",    "TERMINAL_ID",  "TERMINAL_NO",
    "RECEIPT_NO",    "Message", "iso_response_code", "Body"};

constexpr std::array<const char*, 12> fragments = {
    " ", "\t", "\n", ">", "<", "/", "=\"a\"", "&amp;", "&lt;", "&", "00", "\xc3\xa9"};

// The pieces tag soup is made of, built once rather than on every run.
struct SoupPieces {
    std::array<QString, tagNames.size()> opening, closing, withAttribute, lowerOpening;
    std::array<QString, fragments.size()> fragment;

    SoupPieces()
    {
        for (std::size_t i = 0; i < tagNames.size(); ++i) {
            const QString name = QString::fromLatin1(tagNames[i]);
            opening[i] = QStringLiteral("<") + name + QStringLiteral(">");
            closing[i] = QStringLiteral("</") + name + QStringLiteral(">");
            withAttribute[i] = QStringLiteral("<") + name + QStringLiteral(" a=\"") + name + QStringLiteral("\">");
            lowerOpening[i] = QStringLiteral("<") + name.toLower() + QStringLiteral(">");
        }
        for (std::size_t i = 0; i < fragments.size(); ++i) fragment[i] = QString::fromUtf8(fragments[i]);
    }
};

// Builds a reply from recipe bytes: each pair of bytes adds an opening tag, an end tag, a tag with
// attributes, a framing character or a fragment of text.
QString tagSoup(const std::uint8_t* data, std::size_t size)
{
    static const SoupPieces pieces;
    QString text = stx + QStringLiteral("<Message>");
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t what = data[i];
        const std::size_t name = data[i + 1] % tagNames.size();
        switch (what % 8) {
        case 0: text += pieces.opening[name]; break;
        case 1: text += pieces.closing[name]; break;
        case 2: text += pieces.withAttribute[name]; break;
        case 3: text += pieces.lowerOpening[name]; break;
        case 4: text += (what & 0x10) ? stx : etx; break;
        case 5: text += pieces.fragment[data[i + 1] % fragments.size()]; break;
        default: text += QChar(u'A' + data[i + 1] % 26); break;
        }
    }
    text += QStringLiteral("</Message>");
    text += etx;
    return text;
}

void readReply(const QString& text)
{
    try {
        const CardPaymentEvidence evidence = KavoXmlCodec::parseResponse(text, QStringLiteral("SENT"));
        require(evidence.rawResponse == text);
        require(!evidence.transactionId.isEmpty());
        require(evidence.approved() == (evidence.isoResponseCode == QLatin1String("00")));
    } catch (const CardTerminalException&) {
    }
}

void roundTrip(const QString& text, std::int64_t cents)
{
    require(KavoXmlCodec::unescapeXml(KavoXmlCodec::escapeXml(text)) == text);

    const QString id = KavoXmlCodec::terminalTransactionId(text);
    require(id.size() <= KavoXmlCodec::maxTransactionIdLength);
    const Decimal amount = Decimal::fromInt(cents) / Decimal::fromInt(100);
    try {
        const QString request = KavoXmlCodec::purchaseRequest(amount, id);
        require(!id.isEmpty() && cents > 0);
        const CardPaymentEvidence echoed = KavoXmlCodec::parseResponse(request, QString());
        require(echoed.transactionId == id);
        require(KavoXmlCodec::elementText(request, QStringLiteral("TransactionAmount")) ==
                QString::fromStdString(amount.toFixed(2)));
    } catch (const CardTerminalException&) {
        require(id.isEmpty() || cents <= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(rest), static_cast<qsizetype>(restSize));
    switch (mode % 3) {
    case 0:
        readReply(raw);
        break;
    case 1:
        readReply(stx + QStringLiteral("<Message>") + raw + QStringLiteral("</Message>") + etx);
        break;
    default:
        readReply(tagSoup(rest, restSize));
        break;
    }
    std::int64_t cents = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(restSize, 3); ++i) cents = cents * 256 + rest[i];
    roundTrip(raw, cents - 1000);
    return 0;
}
