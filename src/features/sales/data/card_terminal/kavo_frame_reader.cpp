#include "features/sales/data/card_terminal/kavo_frame_reader.h"

#include <QStringDecoder>

#include <algorithm>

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
    buffer_.append(bytes);
    // The buffer is cut once at the end rather than after every frame, so a block holding many
    // frames costs no more than one pass over it.
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = buffer_.indexOf(stx, at);
        if (start < 0) {
            at = buffer_.size(); // bytes outside a frame are discarded
            scanned_ = 0;
            break;
        }
        if (start != at) scanned_ = 0;
        at = start;
        // Bytes of this frame already searched for ETX in an earlier block need no second look.
        const qsizetype end = buffer_.indexOf(etx, at + std::max<qsizetype>(scanned_, 1));
        const qsizetype frameLength = (end < 0 ? buffer_.size() : end + 1) - at;
        if (frameLength > maxFrameBytes_) {
            buffer_.clear();
            buffer_.squeeze();
            scanned_ = 0;
            overflowed_ = true;
            return frames;
        }
        if (end < 0) {
            scanned_ = frameLength; // keep the unfinished frame, starting at its STX
            break;
        }
        frames.append(decode(QByteArrayView(buffer_).sliced(at, frameLength)));
        at = end + 1;
        scanned_ = 0;
    }
    buffer_.remove(0, at);
    return frames;
}

} // namespace valtora
