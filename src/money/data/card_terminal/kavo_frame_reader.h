#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace valtora {

// One STX ... ETX frame as received from the card terminal, framing bytes included.
struct KavoFrame {
    QString text;       // the frame decoded as UTF-8
    bool validUtf8 = true; // false: the bytes were not UTF-8; such a frame must not be taken as a reply

    bool operator==(const KavoFrame&) const = default;
};

} // namespace valtora

Q_DECLARE_TYPEINFO(valtora::KavoFrame, Q_RELOCATABLE_TYPE);

namespace valtora {

// Cuts the byte stream of a card terminal connection into frames. It has no socket: the
// connection hands it every block the socket delivers, however the network split the bytes.
//
// Bytes outside a frame (line noise, a terminal's keep-alive bytes before STX) are discarded. A
// frame runs from the first STX to the first ETX after it; what follows the ETX waits for the next
// frame. A frame that grows past `maxFrameBytes` without ending is not a reply the terminal would
// send: the reader then reports overflow, drops what it holds and delivers nothing more, so a
// misbehaving peer cannot make the point of sale buffer without bound.
class KavoFrameReader {
public:
    static constexpr char stx = '\x02';
    static constexpr char etx = '\x03';
    static constexpr qsizetype defaultMaxFrameBytes = 64 * 1024;

    explicit KavoFrameReader(qsizetype maxFrameBytes = defaultMaxFrameBytes);

    // Appends one received block and returns the frames it completed, oldest first.
    QList<KavoFrame> feed(QByteArrayView bytes);

    // An unfinished frame outgrew the limit; the reader has stopped.
    bool overflowed() const { return overflowed_; }

    // Bytes held for an unfinished frame (it starts with STX), for tests.
    qsizetype buffered() const { return buffer_.size(); }

private:
    void overflow();

    qsizetype maxFrameBytes_;
    QByteArray buffer_; // an unfinished frame from its STX, its bytes searched for ETX already
    bool overflowed_ = false;
};

} // namespace valtora
