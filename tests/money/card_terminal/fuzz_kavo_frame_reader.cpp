// Feeds arbitrary bytes to the card terminal frame reader, whole and in pieces, and checks that
// the network's way of splitting the stream never changes which frames come out.

#include "money/data/card_terminal/kavo_frame_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace valtora;

namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

struct Outcome {
    QList<KavoFrame> frames;
    bool overflowed = false;
};

Outcome readWhole(QByteArrayView bytes, qsizetype limit)
{
    KavoFrameReader reader(limit);
    Outcome outcome{reader.feed(bytes), false};
    outcome.overflowed = reader.overflowed();
    return outcome;
}

// Cuts the input into pieces of 1 to 16 bytes, the sizes taken from the input itself, and checks
// that the frames come out as from the whole input, each as soon as its piece arrives.
void readInPieces(QByteArrayView bytes, qsizetype limit, const Outcome& whole)
{
    KavoFrameReader reader(limit);
    qsizetype delivered = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = std::min<qsizetype>(1 + (static_cast<unsigned char>(bytes[at]) & 0x0f), bytes.size() - at);
        for (const KavoFrame& frame : reader.feed(bytes.sliced(at, length))) {
            require(delivered < whole.frames.size() && frame == whole.frames[delivered]);
            ++delivered;
        }
        at += length;
        require(reader.buffered() <= limit);
    }
    require(delivered == whole.frames.size());
    require(reader.overflowed() == whole.overflowed);
}

void checkFrames(const QList<KavoFrame>& frames)
{
    for (const KavoFrame& frame : frames) {
        if (!frame.validUtf8) continue;
        require(frame.text.size() >= 2);
        require(frame.text.front() == QChar(u'\x02'));
        require(frame.text.back() == QChar(u'\x03'));
        require(frame.text.count(QChar(u'\x03')) == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A small limit on some inputs so that running out of room is exercised as often as framing.
    const qsizetype limit = size > 0 && (data[0] & 1) ? qsizetype(24) : KavoFrameReader::defaultMaxFrameBytes;
    const Outcome whole = readWhole(bytes, limit);
    readInPieces(bytes, limit, whole);
    checkFrames(whole.frames);
    return 0;
}
