#include "money/data/card_terminal/kavo_frame_reader.h"

#include <QStringDecoder>


namespace valtora {

namespace {

KavoFrame decode(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    KavoFrame frame;
    frame.text = decoder.decode(bytes);
    frame.validUtf8 = !decoder.hasError();
    return frame;
}

} // namespace

KavoFrameReader::KavoFrameReader(qsizetype maxFrameBytes) : maxFrameBytes_(maxFrameBytes) {}

QList<KavoFrame> KavoFrameReader::feed(QByteArrayView bytes)
{
    QList<KavoFrame> frames;
    if (overflowed_) return frames;
    // Only an unfinished frame is ever held; everything else is read straight from the block, so
    // noise and whole frames are never copied into the buffer.
    QByteArrayView rest = bytes;
    if (!buffer_.isEmpty()) {
        // The held bytes were searched for ETX when they arrived; only the new ones need a look.
        const qsizetype end = rest.indexOf(etx);
        const qsizetype taken = end < 0 ? rest.size() : end + 1;
        if (buffer_.size() + taken > maxFrameBytes_) {
            overflow();
            return frames;
        }
        buffer_.append(rest.first(taken));
        if (end < 0) return frames;
        frames.append(decode(buffer_));
        buffer_.resize(0); // keeps the allocation for the next unfinished frame
        rest = rest.sliced(taken);
    }
    for (;;) {
        const qsizetype start = rest.indexOf(stx);
        if (start < 0) break; // bytes outside a frame are discarded
        const qsizetype end = rest.indexOf(etx, start + 1);
        const qsizetype frameLength = (end < 0 ? rest.size() : end + 1) - start;
        if (frameLength > maxFrameBytes_) {
            overflow();
            return frames;
        }
        if (end < 0) {
            buffer_.append(rest.sliced(start)); // keep the unfinished frame, starting at its STX
            break;
        }
        frames.append(decode(rest.sliced(start, frameLength)));
        rest = rest.sliced(end + 1);
    }
    return frames;
}

void KavoFrameReader::overflow()
{
    buffer_.clear();
    buffer_.squeeze();
    overflowed_ = true;
}

} // namespace valtora
