/*
 * Qt Test cases that pin down how scanned text turns into passport and boarding-pass data, and how
 * the check digit of the passport zone is calculated. Small builders assemble a scan field by
 * field and reject test data of the wrong width, so a row can vary one field while the columns of
 * the others stay put. Each data function fills a table of rows; the test function of the same
 * name then runs once per row, fetches the scan, calls the decoder and compares the answer. A
 * passport or boarding-pass row marked as not decoding ends once nothing came back. The rows share
 * no state, so their order is free.
 */
#include "features/sales/domain/codes/duty_free_scan_decoder.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <stdexcept>

using valtora::BoardingPassScanData;
using valtora::DutyFreeScanDecoder;
using valtora::PassportScanData;

namespace {

// The specimen passport of the travel-document standard: Anna Maria Eriksson, document L898902C3.
const QString specimenLine1 = QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<");
// By column: document number 0-8, its check digit 9, UTO 10-12, birth date with check digit 13-19,
// sex 20, expiry date with check digit 21-27, personal number with check digit 28-42, composite
// check digit 43.
const QString specimenLine2 = QStringLiteral("L898902C36UTO7408122F1204159ZE184226B<<<<<10");

// Returns the text unchanged, or throws when its width is wrong. Without this, a miscounted
// literal would shift every later column, and a row meant to be refused for one reason could pass
// for another.
QString fixedWidth(const QString& text, qsizetype width)
{
    if (text.size() != width) {
        throw std::logic_error(
            QStringLiteral("test data \"%1\" is not %2 characters wide").arg(text).arg(width).toStdString());
    }
    return text;
}

// Line 2 of a zone with the given document number, its check character and the sex character; the
// other fields are the specimen's.
QString line2(const QString& documentNumber, QChar checkDigit, QChar sex)
{
    // Only the number, its check digit and the sex vary: 9 + 1 + 10 + 1 + 23 = 44 characters. The
    // composite digit at the end stays 0 whatever the number is. For AB2134<<< with check digit 5
    // the sum would give 2, yet that row expects a decode, so these rows rely on the composite
    // digit not being tested.
    return fixedWidth(fixedWidth(documentNumber, 9) + checkDigit + QStringLiteral("UTO7408122") + sex +
                          QStringLiteral("1204159ZE184226B<<<<<10"),
                      44);
}

// Line 1 of a zone: the given start, padded with fillers to the line's width.
QString line1(const char* start)
{
    // leftJustified pads but does not cut, so a start longer than 44 characters reaches fixedWidth
    // and throws.
    return fixedWidth(QString::fromLatin1(start).leftJustified(44, u'<'), 44);
}

// Joins the lines without a break, 88 characters in all. Both widths are checked again because
// some rows pass literals that did not come from the builders. The parameters hide the functions
// of the same names here.
QString zone(const QString& line1, const QString& line2)
{
    return fixedWidth(line1, 44) + fixedWidth(line2, 44);
}

// A one-leg boarding pass built column by column; each argument is padded to its field's width.
QString boardingPassScan(const QString& name, const QString& destination, const QString& carrier, const QString& flight,
                         const QString& passengerClass, const QString& seat)
{
    // An argument longer than its field is not cut by leftJustified, so it throws here instead of
    // pushing the following fields to the right.
    const auto padded = [](const QString& text, qsizetype width) {
        return fixedWidth(text.leftJustified(width, u' '), width);
    };
    // The arguments land in columns 2-21 (name), 33-35 (destination), 36-38 (carrier), 39-43
    // (flight), 47 (class) and 48-51 (seat). The fixed text between them must keep its width,
    // blanks included. The whole scan has 60 characters, of which the last two lie beyond the 58
    // that a reading needs.
    return QStringLiteral("M1") + padded(name, 20) + QStringLiteral("EABC123 ") + QStringLiteral("YUL") +
           padded(destination, 3) + padded(carrier, 3) + padded(flight, 5) + QStringLiteral("326") +
           padded(passengerClass, 1) + padded(seat, 4) + QStringLiteral("0025 1") + QStringLiteral("00");
}

// The guide's pass with only the seat exchanged; seat 001A gives back the guide's literal exactly,
// which boardingPass_data checks.
QString desmarais(const QString& seat)
{
    return boardingPassScan(QStringLiteral("DESMARAIS/LUC"), QStringLiteral("FRA"), QStringLiteral("AC"),
                            QStringLiteral("0834"), QStringLiteral("J"), seat);
}

} // namespace

// Qt Test pairs a slot with its table by name, the table's slot ending in _data, so both must be
// renamed together.
class TestDutyFreeScanDecoder : public QObject {
    Q_OBJECT

private slots:
    void mrzCheckDigit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digit");

        // The standard's own worked values.
        QTest::newRow("document number") << QStringLiteral("L898902C3") << 6;
        // The weights 7, 3, 1 repeat along the text: 7*7 + 4*3 + 0*1 + 8*7 + 1*3 + 2*1 = 122, and
        // the last digit, 2, is the check digit.
        QTest::newRow("date of birth") << QStringLiteral("740812") << 2;
        QTest::newRow("date of expiry") << QStringLiteral("120415") << 9;
        QTest::newRow("personal number with fillers") << QStringLiteral("ZE184226B<<<<<") << 1;
        // The specimen's document number, birth date, expiry date and personal number, each
        // followed by its own check digit. The UTO code and the sex are left out.
        QTest::newRow("composite") << QStringLiteral("L898902C3674081221204159ZE184226B<<<<<1") << 0;
        // Letters count from A = 10 and fillers count 0: 70 + 33 + 2 + 7 + 9 + 4 = 125, which
        // gives 5.
        QTest::newRow("short number padded with fillers") << QStringLiteral("AB2134<<<") << 5;
        QTest::newRow("digits only") << QStringLiteral("D23145890") << 7;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("fillers only") << QStringLiteral("<<<<<<<<<") << 0;
        // Lower-case letters are not letters of the zone and count like the filler.
        QTest::newRow("lower case counts as zero") << QStringLiteral("l898902c3") << 3;
        // The two extra characters come last and add 0, so the digit stays that of the plain
        // document number.
        QTest::newRow("other characters count as zero") << QStringLiteral("L898902C3\u00e9-") << 6;
    }

    void mrzCheckDigit()
    {
        QFETCH(QString, text);
        QFETCH(int, digit);
        QCOMPARE(DutyFreeScanDecoder::mrzCheckDigit(text), digit);
    }

    void passport_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("givenNames");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("passportNumber");
        QTest::addColumn<QString>("sex");

        const QString specimen = zone(specimenLine1, specimenLine2);
        const auto decoded = [](const char* name, const QString& scan, const char* given, const char* surname,
                                const char* number, const char* sex) {
            QTest::newRow(name) << scan << true << QString::fromUtf8(given) << QString::fromUtf8(surname)
                                << QString::fromUtf8(number) << QString::fromUtf8(sex);
        };
        // A refused row still fills every column, as the table requires; passport() returns before
        // it reads these empty texts.
        const auto refused = [](const char* name, const QString& scan) {
            QTest::newRow(name) << scan << false << QString() << QString() << QString() << QString();
        };

        decoded("specimen typed as one run", specimen, "ANNA MARIA", "ERIKSSON", "L898902C3", "F");
        // Blanks, tabs and line breaks are dropped wherever they stand, before the characters are
        // counted.
        decoded("two lines with a line break and blanks",
                QStringLiteral("  ") + specimenLine1 + QStringLiteral(" \r\n\t") + specimenLine2 + QStringLiteral("\n"),
                "ANNA MARIA", "ERIKSSON", "L898902C3", "F");
        decoded("lower case", specimen.toLower(), "ANNA MARIA", "ERIKSSON", "L898902C3", "F");
        decoded("blanks inside a line",
                QStringLiteral("P<UTO ERIKSSON<<ANNA <MARIA") + specimenLine1.mid(25) + specimenLine2, "ANNA MARIA",
                "ERIKSSON", "L898902C3", "F");
        // The test for foreign characters may cover only the first 88; the tail here would fail
        // it.
        decoded("anything after the two lines is ignored", specimen + QStringLiteral("#\u00e9??"), "ANNA MARIA",
                "ERIKSSON", "L898902C3", "F");
        // 87 of the 88 characters are not enough, even though the missing one is only the
        // composite digit.
        refused("one character short", specimen.left(87));
        refused("empty", QString());

        refused("identity card type", zone(line1("I<UTOERIKSSON<<ANNA<MARIA"), specimenLine2));
        // The second character has to be the filler; a P alone does not make the type acceptable.
        refused("passport type with a second letter", zone(line1("PDUTOERIKSSON<<ANNA<MARIA"), specimenLine2));
        refused("foreign character in line 1", zone(line1("P<UTOERIKSSON<<ANNA-MARIA"), specimenLine2));
        // The foreign character sits in the personal number, which is not among the decoded
        // fields, and the document check digit still fits. The refusal therefore has to come from
        // checking the characters of the whole zone.
        refused("foreign character in line 2",
                zone(specimenLine1, QStringLiteral("L898902C36UTO7408122F1204159ZE184226B<<<<\u00e910")));
        // A line break in the middle of line 1 is white space: removing it leaves 87 characters.
        refused("a character lost to the line break", specimenLine1.left(43) + QStringLiteral("\n") + specimenLine2);

        refused("wrong document check digit", zone(specimenLine1, line2(QStringLiteral("L898902C3"), u'7', u'F')));
        // A filler counts 0 in the sum but is not accepted in place of the digit itself.
        refused("filler in the check position", zone(specimenLine1, line2(QStringLiteral("L898902C3"), u'<', u'F')));
        // The check digit 0 is right for nine fillers, so it is the empty number that causes the
        // refusal.
        refused("document number only fillers", zone(specimenLine1, line2(QStringLiteral("<<<<<<<<<"), u'0', u'F')));
        decoded("short document number without its fillers",
                zone(specimenLine1, line2(QStringLiteral("AB2134<<<"), u'5', u'F')), "ANNA MARIA", "ERIKSSON", "AB2134",
                "F");

        decoded("male", zone(specimenLine1, line2(QStringLiteral("L898902C3"), u'6', u'M')), "ANNA MARIA", "ERIKSSON",
                "L898902C3", "M");
        // A filler and an unknown letter both leave the sex empty; neither makes the passport
        // unreadable.
        decoded("unspecified sex", zone(specimenLine1, line2(QStringLiteral("L898902C3"), u'6', u'<')), "ANNA MARIA",
                "ERIKSSON", "L898902C3", "");
        decoded("sex other than M or F", zone(specimenLine1, line2(QStringLiteral("L898902C3"), u'6', u'X')),
                "ANNA MARIA", "ERIKSSON", "L898902C3", "");

        decoded("surname followed only by fillers", zone(line1("P<UTOERIKSSON"), specimenLine2), "", "ERIKSSON",
                "L898902C3", "F");
        // The name field is full with 39 characters and holds no double filler, so all of it is
        // surname and each single filler becomes a blank.
        decoded("surname filling the line without a separator",
                zone(QStringLiteral("P<UTOVANDERWESTHUIZEN<DE<LA<CRUZ<MONTGOMERYS"), specimenLine2), "",
                "VANDERWESTHUIZEN DE LA CRUZ MONTGOMERYS", "L898902C3", "F");
        decoded("surname of several parts", zone(line1("P<UTOVAN<DER<BERG<<JAN"), specimenLine2), "JAN", "VAN DER BERG",
                "L898902C3", "F");
        // The issuing code takes three columns, here D<<. The names start at column 5, so the
        // double filler inside the code must not be taken for the separator.
        decoded("three given names", zone(line1("P<D<<MUSTERMANN<<ERIKA<LUISE<ANNA"), specimenLine2),
                "ERIKA LUISE ANNA", "MUSTERMANN", "L898902C3", "F");
        // After the separator, a run of fillers counts as one blank, so the second double filler
        // does not leave two blanks between the given names.
        decoded("only the first double filler separates", zone(line1("P<UTOERIKSSON<<ANNA<<MARIA"), specimenLine2),
                "ANNA MARIA", "ERIKSSON", "L898902C3", "F");
        decoded("no names at all", zone(line1("P<UTO"), specimenLine2), "", "", "L898902C3", "F");
    }

    void passport()
    {
        QFETCH(QString, scan);
        QFETCH(bool, decodes);

        const std::optional<PassportScanData> data = DutyFreeScanDecoder::passport(scan);
        // The message tests data itself, so it can be built whether or not a reading came back.
        if (!decodes) {
            QVERIFY2(!data,
                     qPrintable(QStringLiteral("decoded passport %1").arg(data ? data->passportNumber : QString())));
            return;
        }
        QVERIFY2(data, "a valid passport zone was not decoded");
        // QTEST compares with the current row's column of the given name, so these strings must
        // match those in passport_data.
        QTEST(data->givenNames, "givenNames");
        QTEST(data->surname, "surname");
        QTEST(data->passportNumber, "passportNumber");
        QTEST(data->sex, "sex");
    }

    void boardingPass_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("givenNames");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("passengerClass");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("flightNumber");
        QTest::addColumn<QString>("carrier");

        // The boarding pass of the bar-code standard's guide: Luc Desmarais, Montreal to Frankfurt.
        //                                              1         2         3         4         5
        //                                    0123456789012345678901234567890123456789012345678901234567
        const QString guide = QStringLiteral("M1DESMARAIS/LUC       EABC123 YULFRAAC 0834 326J001A0025 100");
        // Ties the builder to the written-out pass. Most rows below are made by the builder, so a
        // column slip in it shows here first.
        QCOMPARE(guide, desmarais(QStringLiteral("001A")));

        const auto decoded = [](const char* name, const QString& scan, const char* given, const char* surname,
                                const char* passengerClass, const char* seat, const char* destination,
                                const char* flight, const char* carrier) {
            QTest::newRow(name) << scan << true << QString::fromUtf8(given) << QString::fromUtf8(surname)
                                << QString::fromUtf8(passengerClass) << QString::fromUtf8(seat)
                                << QString::fromUtf8(destination) << QString::fromUtf8(flight)
                                << QString::fromUtf8(carrier);
        };
        const auto refused = [](const char* name, const QString& scan) {
            QTest::newRow(name) << scan << false << QString() << QString() << QString() << QString() << QString()
                                << QString() << QString();
        };

        decoded("guide example", guide, "LUC", "DESMARAIS", "J", "1A", "FRA", "0834", "AC");
        decoded("lower case with trailing blanks and line break", guide.toLower() + QStringLiteral("  \r\n"), "LUC",
                "DESMARAIS", "J", "1A", "FRA", "0834", "AC");
        // The cut falls after column 57, the end of the part a reading needs.
        decoded("58 characters", guide.left(58), "LUC", "DESMARAIS", "J", "1A", "FRA", "0834", "AC");
        // The same pass with the check-in sequence closed up, so that no blank ends the cut text.
        const QString packed = QStringLiteral("M1DESMARAIS/LUC       EABC123 YULFRAAC 0834 326J001A00251");
        // The sequence 00251 has one character fewer than "0025 1", which leaves 57. The seat and
        // everything before it are intact, so only the length can cause the refusal.
        refused("57 characters", packed);
        // Trailing white space is taken off before the length is tested, so it cannot fill up a
        // short pass.
        refused("57 characters followed by blanks", packed + QStringLiteral("   \n"));
        decoded("58 characters without blanks", packed + QStringLiteral("1"), "LUC", "DESMARAIS", "J", "1A", "FRA",
                "0834", "AC");
        refused("empty", QString());
        // Unlike trailing blanks, a leading one is not removed, since the fields are found by
        // their column alone.
        refused("leading blank shifts every column", QStringLiteral(" ") + guide);
        refused("format code other than M", QStringLiteral("S") + guide.mid(1));
        refused("leg count 0", QStringLiteral("M0") + guide.mid(2));
        refused("leg count not a digit", QStringLiteral("MX") + guide.mid(2));
        // Only the leg count differs from the guide; the first leg's fields stay in the same
        // columns.
        decoded("several legs read the first", QStringLiteral("M2") + guide.mid(2), "LUC", "DESMARAIS", "J", "1A",
                "FRA", "0834", "AC");

        const auto named = [](const char* name) {
            return boardingPassScan(QString::fromUtf8(name), QStringLiteral("JNB"), QStringLiteral("SA"),
                                    QStringLiteral("343"), QStringLiteral("Y"), QStringLiteral("023C"));
        };
        // The first slash ends the surname, and a later one turns into a blank.
        decoded("title after a second slash", named("SMITH/JOHN/MR"), "JOHN MR", "SMITH", "Y", "23C", "JNB", "343",
                "SA");
        decoded("name without a slash", named("SMITH"), "", "SMITH", "Y", "23C", "JNB", "343", "SA");
        decoded("blanks around the slash", named("VAN DER BERG / JAN"), "JAN", "VAN DER BERG", "Y", "23C", "JNB", "343",
                "SA");
        // The name may be missing altogether, whereas a blank seat, class, destination, carrier or
        // flight refuses the pass.
        decoded("empty name field", named(""), "", "", "Y", "23C", "JNB", "343", "SA");
        // Upper-casing never turns one character into two, so the columns after the name stay put.
        decoded("letters outside ASCII keep the columns", named("m\u00fcller/j\u00f6rg stra\u00dfe"),
                "J\u00d6RG STRA\u00dfE", "M\u00dcLLER", "Y", "23C", "JNB", "343", "SA");

        decoded("seat 012A", desmarais(QStringLiteral("012A")), "LUC", "DESMARAIS", "J", "12A", "FRA", "0834", "AC");
        decoded("seat without zeros", desmarais(QStringLiteral("112A")), "LUC", "DESMARAIS", "J", "112A", "FRA", "0834",
                "AC");
        decoded("seat shorter than its field", desmarais(QStringLiteral("7B")), "LUC", "DESMARAIS", "J", "7B", "FRA",
                "0834", "AC");
        // Leading zeros go only while another digit follows, so 001A gives 1A but 000A stops at
        // 0A.
        decoded("seat keeps one digit before its letter", desmarais(QStringLiteral("000A")), "LUC", "DESMARAIS", "J",
                "0A", "FRA", "0834", "AC");
        // Zeros are dropped only from digits that end in a letter; 0012 has none and stays as
        // printed.
        decoded("seat without a letter keeps its zeros", desmarais(QStringLiteral("0012")), "LUC", "DESMARAIS", "J",
                "0012", "FRA", "0834", "AC");
        decoded("free seating", desmarais(QStringLiteral("INF")), "LUC", "DESMARAIS", "J", "INF", "FRA", "0834", "AC");
        // A seat of nothing but zeros counts as no seat, whatever its length, and refuses the
        // pass.
        refused("seat 0000", desmarais(QStringLiteral("0000")));
        refused("seat of one zero", desmarais(QStringLiteral("0")));
        refused("blank seat", desmarais(QString()));

        const auto leg = [](const char* destination, const char* carrier, const char* flight, const char* cls) {
            return boardingPassScan(QStringLiteral("DESMARAIS/LUC"), QString::fromUtf8(destination),
                                    QString::fromUtf8(carrier), QString::fromUtf8(flight), QString::fromUtf8(cls),
                                    QStringLiteral("001A"));
        };
        refused("blank class", leg("FRA", "AC", "0834", ""));
        refused("blank destination", leg("", "AC", "0834", "J"));
        refused("destination with a digit", leg("FR1", "AC", "0834", "J"));
        refused("destination of two letters", leg("FR", "AC", "0834", "J"));
        refused("blank carrier", leg("FRA", "", "0834", "J"));
        refused("carrier of one character", leg("FRA", "A", "0834", "J"));
        // The blank stands between two valid characters, so trimming the field cannot remove it;
        // in "AC " it only pads.
        refused("carrier with a blank inside", leg("FRA", "A C", "0834", "J"));
        refused("carrier with punctuation", leg("FRA", "A-", "0834", "J"));
        decoded("carrier of three characters", leg("FRA", "4U1", "0834", "J"), "LUC", "DESMARAIS", "J", "1A", "FRA",
                "0834", "4U1");
        refused("blank flight", leg("FRA", "AC", "", "J"));
        // Five characters fill the field, so the dash alone causes the refusal.
        refused("flight with punctuation", leg("FRA", "AC", "08-34", "J"));
        decoded("flight of five characters", leg("FRA", "AC", "1234A", "J"), "LUC", "DESMARAIS", "J", "1A", "FRA",
                "1234A", "AC");
        decoded("flight of one character", leg("FRA", "AC", "7", "J"), "LUC", "DESMARAIS", "J", "1A", "FRA", "7", "AC");
        // Destination, carrier and class are all given in lower case and come back in upper case.
        decoded("class in lower case", leg("fra", "ac", "0834", "f"), "LUC", "DESMARAIS", "F", "1A", "FRA", "0834",
                "AC");
    }

    void boardingPass()
    {
        QFETCH(QString, scan);
        QFETCH(bool, decodes);

        const std::optional<BoardingPassScanData> data = DutyFreeScanDecoder::boardingPass(scan);
        if (!decodes) {
            // Each argument falls back to an empty text, so the message can be built without a
            // reading.
            QVERIFY2(!data, qPrintable(QStringLiteral("decoded a boarding pass to %1 %2 seat %3")
                                           .arg(data ? data->carrier : QString(), data ? data->flightNumber : QString(),
                                                data ? data->seat : QString())));
            return;
        }
        QVERIFY2(data, "a valid boarding pass was not decoded");
        QTEST(data->givenNames, "givenNames");
        QTEST(data->surname, "surname");
        QTEST(data->passengerClass, "passengerClass");
        QTEST(data->seat, "seat");
        QTEST(data->destination, "destination");
        QTEST(data->flightNumber, "flightNumber");
        QTEST(data->carrier, "carrier");
    }
};

// Decoding text needs no window system, so a main without a GUI is enough. The .moc include after
// it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDutyFreeScanDecoder)
#include "tst_duty_free_scan_decoder.moc"
