/*
 * Pins how KavoFrameReader cuts a stream of bytes into frames that run from STX (0x02) to ETX
 * (0x03), both kept in the frame's text. The table test feeds a row's blocks one after another to
 * a single reader, gathers the frames from each feed and then checks how many bytes are still
 * held. The remaining tests cover a frame that is not UTF-8 and the size limit passed to the
 * constructor, past which a reader returns no more frames.
 */
#include "money/data/card_terminal/kavo_frame_reader.h"

#include <QtTest>

using namespace valtora;

using Blocks = QList<QByteArray>;

class TestKavoFrameReader : public QObject {
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<QStringList>("frames");
        // Bytes held after the last block for a frame still without its ETX, counting the STX;
        // noise outside a frame adds nothing.
        QTest::addColumn<qsizetype>("leftOver");

        QTest::newRow("one whole frame") << Blocks{"\x02<a>\x03"} << QStringList{"\x02<a>\x03"} << qsizetype(0);
        QTest::newRow("frame split over three blocks")
            << Blocks{"\x02<Mes", "sage>x</Mess", "age>\x03"} << QStringList{"\x02<Message>x</Message>\x03"}
            << qsizetype(0);
        // STX is a literal of its own wherever a hex digit follows, because a hex escape takes in
        // all hex digits after it: \x02 directly before b would become one character code.
        QTest::newRow("STX and ETX in blocks of their own")
            << Blocks{"\x02", "body", "\x03"} << QStringList{"\x02" "body\x03"} << qsizetype(0);
        QTest::newRow("bytes before STX in the same block")
            << Blocks{"\r\nACK\x03\x02reply\x03"} << QStringList{"\x02reply\x03"} << qsizetype(0);
        QTest::newRow("bytes before STX in an earlier block")
            << Blocks{"garbage\x03", "\x02reply\x03"} << QStringList{"\x02reply\x03"} << qsizetype(0);
        QTest::newRow("nothing but noise") << Blocks{"abc", "\x03\x03"} << QStringList{} << qsizetype(0);
        QTest::newRow("two frames in one block")
            << Blocks{"\x02one\x03\x02two\x03"} << QStringList{"\x02one\x03", "\x02two\x03"} << qsizetype(0);
        QTest::newRow("a frame and the start of the next")
            << Blocks{"\x02one\x03junk\x02tw"} << QStringList{"\x02one\x03"} << qsizetype(3);
        QTest::newRow("the first STX opens the frame")
            << Blocks{"\x02" "a\x02" "b\x03"} << QStringList{"\x02" "a\x02" "b\x03"} << qsizetype(0);
        QTest::newRow("an empty frame") << Blocks{"\x02\x03"} << QStringList{"\x02\x03"} << qsizetype(0);
        // The last letter is the two bytes c3 a9, so text can be decoded only once the whole frame
        // is together; decoding block by block would spoil both halves.
        QTest::newRow("a character split between blocks")
            << Blocks{"\x02" "caf\xc3", "\xa9\x03"} << QStringList{QStringLiteral("\x02" "caf\u00e9\x03")}
            << qsizetype(0);
        QTest::newRow("unfinished frame waits") << Blocks{"\x02waiting"} << QStringList{} << qsizetype(8);
        QTest::newRow("a waiting frame ends and more follow in the same block")
            << Blocks{"\x02on", "e\x03x\x02two\x03\x02th"} << QStringList{"\x02one\x03", "\x02two\x03"}
            << qsizetype(3);
    }

    void frames()
    {
        QFETCH(Blocks, blocks);
        QFETCH(QStringList, frames);
        QFETCH(qsizetype, leftOver);
        KavoFrameReader reader;
        QStringList received;
        for (const QByteArray& block : blocks) {
            for (const KavoFrame& frame : reader.feed(block)) {
                QVERIFY2(frame.validUtf8, qPrintable(frame.text));
                received.append(frame.text);
            }
        }
        QCOMPARE(received, frames);
        QCOMPARE(reader.buffered(), leftOver);
        QVERIFY(!reader.overflowed());
    }

    void frameThatIsNotUtf8IsMarked()
    {
        KavoFrameReader reader;
        const QList<KavoFrame> frames = reader.feed("\x02" "bad \xff\xfe\x03\x02good\x03");
        QCOMPARE(frames.size(), 2);
        QVERIFY(!frames[0].validUtf8);
        QVERIFY(frames[1].validUtf8);
        QCOMPARE(frames[1].text, QStringLiteral("\x02good\x03"));
    }

    void frameLongerThanTheLimitStopsTheReader()
    {
        KavoFrameReader reader(8);
        QCOMPARE(reader.feed("\x02" "123456\x03").size(), 1); // exactly 8 bytes
        QVERIFY(!reader.overflowed());
        // The noise does not count: STX and eight digits make 9 bytes against a limit of 8.
        QVERIFY(reader.feed("noise\x02" "12345678").isEmpty());
        QVERIFY(reader.overflowed());
        QCOMPARE(reader.buffered(), qsizetype(0));
        // Even a complete frame is not returned once the reader has overflowed.
        QVERIFY(reader.feed("\x03\x02ok\x03").isEmpty());
    }

    void frameGrowingPastTheLimitAcrossBlocksStopsTheReader()
    {
        KavoFrameReader reader(8);
        QVERIFY(reader.feed("\x02" "123").isEmpty());
        QCOMPARE(reader.feed("456\x03").size(), 1); // exactly 8 bytes, the last block ending it
        QVERIFY(reader.feed("\x02" "1234").isEmpty());
        QVERIFY(reader.feed("567").isEmpty());
        QCOMPARE(reader.buffered(), qsizetype(8));
        QVERIFY(!reader.overflowed());
        // Eight bytes without an ETX were still within the limit; the digit 8 is the ninth byte,
        // so the frame is dropped although its ETX follows at once.
        QVERIFY(reader.feed("8\x03\x02ok\x03").isEmpty());
        QVERIFY(reader.overflowed());
        QCOMPARE(reader.buffered(), qsizetype(0));
    }
};

QTEST_GUILESS_MAIN(TestKavoFrameReader)
#include "tst_kavo_frame_reader.moc"
