/*
 * Pins the exact request text KavoXmlCodec builds for a card terminal and what it reads out of the
 * replies, including replies that are not well-formed XML. Requests are compared character for
 * character with an envelope built here, so element order counts as well. Replies are turned into
 * a list of evidence fields and compared with a list of the same order, in which an empty expected
 * list stands for a refusal by CardTerminalException. The lookup of a single element has a table
 * of its own, and the last test fixes which field decides that a payment is approved.
 */
#include "money/data/card_terminal/kavo_xml_codec.h"
#include "money/domain/card_terminal_exception.h"

#include <QtTest>

using namespace valtora;

namespace {

const QString stx(QChar(u'\x02'));
const QString etx(QChar(u'\x03'));

// Wraps a body in the envelope shared by requests and replies, so one helper serves both the
// expected requests and the replies fed to the parser.
QString frame(const QString& body)
{
    return stx + QStringLiteral("<Message><Header><MessageType>TRANSACTION</MessageType></Header><Body>") + body +
           QStringLiteral("</Body></Message>") + etx;
}

// The same message with every tag name in lower case, values untouched.
QString lowerTags(QString text)
{
    // Group 1 is the bracket with its optional slash and group 2 the name; only group 2 is
    // lowered, and the text between matches is copied as it stands. <RESULT>OK</RESULT> becomes
    // <result>OK</result>.
    static const QRegularExpression tagName(QStringLiteral("(</?)([A-Za-z_]+)"));
    QString result;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : tagName.globalMatch(text)) {
        result += text.mid(last, match.capturedStart() - last) + match.captured(1) + match.captured(2).toLower();
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// The evidence fields in their declared order, without the raw reply.
QStringList fields(const CardPaymentEvidence& e)
{
    // The order here, in fullFields and in the Field enum must stay the same, since the expected
    // lists are compared by position.
    return {e.transactionId, e.result,   e.isoResponseCode, e.responseCode, e.displayText,
            e.authorizationCode, e.maskedPan, e.rrn, e.uti, e.entryMode, e.terminalId, e.terminalNo, e.receiptNo};
}

const QString fullBody = QStringLiteral(
    "<TransactionType>PURCHASE</TransactionType><TransactionID>SALE42P0</TransactionID><RESULT>APPROVED</RESULT>"
    "<ISO_RESPONSE_CODE>00</ISO_RESPONSE_CODE><RESPONSE_CODE>000</RESPONSE_CODE>"
    "<DISPLAY_TEXT>APPROVED</DISPLAY_TEXT><AUTH_CODE>A12345</AUTH_CODE><PAN>************4242</PAN>"
    "<RRN>123456789012</RRN><UTI>UTI-1</UTI><ENTRY_MODE>CHIP</ENTRY_MODE><TERMINAL_ID>T0001</TERMINAL_ID>"
    "<TERMINAL_NO>01</TERMINAL_NO><RECEIPT_NO>000077</RECEIPT_NO>");
const QStringList fullFields = {QStringLiteral("SALE42P0"), QStringLiteral("APPROVED"), QStringLiteral("00"),
                                QStringLiteral("000"), QStringLiteral("APPROVED"), QStringLiteral("A12345"),
                                QStringLiteral("************4242"), QStringLiteral("123456789012"),
                                QStringLiteral("UTI-1"), QStringLiteral("CHIP"), QStringLiteral("T0001"),
                                QStringLiteral("01"), QStringLiteral("000077")};

// Only the named fields set, every other one empty.
QStringList only(std::initializer_list<std::pair<int, const char*>> set)
{
    // One empty string for each entry of fields(); an index outside 0 to 12 would be out of range.
    // QString compares null and empty as equal, so unset entries match either.
    QStringList result(13);
    for (const auto& [index, value] : set) result[index] = QString::fromUtf8(value);
    return result;
}

// Positions in the list made by fields(). The enum is unscoped so that its names convert to the
// int that only() takes.
enum Field { id, result, iso, responseCode, display, auth, pan, rrn, uti, entry, terminalId, terminalNo, receipt };

} // namespace

class TestKavoXmlCodec : public QObject {
    Q_OBJECT

private slots:
    void paymentRequests_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("transactionId");
        QTest::addColumn<QString>("expected"); // empty: refused

        const auto purchase = [](const QString& amountText, const QString& idText) {
            return frame(QStringLiteral("<TransactionType>PURCHASE</TransactionType><TransactionAmount>") + amountText +
                         QStringLiteral("</TransactionAmount><TransactionID>") + idText +
                         QStringLiteral("</TransactionID>"));
        };
        QTest::newRow("whole amount gets two decimals")
            << false << "12" << "SALE1P0" << purchase(QStringLiteral("12.00"), QStringLiteral("SALE1P0"));
        QTest::newRow("one decimal gets a second")
            << false << "12.5" << "SALE1P0" << purchase(QStringLiteral("12.50"), QStringLiteral("SALE1P0"));
        // Rounding half to even would give 2.34 here.
        QTest::newRow("half a cent rounds away from zero")
            << false << "2.345" << "SALE1P0" << purchase(QStringLiteral("2.35"), QStringLiteral("SALE1P0"));
        QTest::newRow("large amount has no grouping")
            << false << "1234567.891" << "X" << purchase(QStringLiteral("1234567.89"), QStringLiteral("X"));
        QTest::newRow("id is trimmed")
            << false << "1" << "  SALE1P0\t" << purchase(QStringLiteral("1.00"), QStringLiteral("SALE1P0"));
        // The ampersand has to be replaced before the others: done last, it would also hit the
        // ones just written and turn &lt; into &amp;lt;.
        QTest::newRow("the five XML characters are escaped, ampersand once")
            << false << "1" << "a&<>\"'b" << purchase(QStringLiteral("1.00"),
                                                      QStringLiteral("a&amp;&lt;&gt;&quot;&apos;b"));
        // The smallest amount that survives rounding: half a cent becomes 0.01, while 0.004 below
        // becomes 0.00 and is refused.
        QTest::newRow("refund")
            << true << "0.005" << "R1"
            << frame(QStringLiteral("<TransactionType>REFUND</TransactionType><TransactionAmount>0.01"
                                    "</TransactionAmount><TransactionID>R1</TransactionID>"));

        QTest::newRow("zero amount") << false << "0" << "SALE1P0" << QString();
        // A refund is marked by its transaction type and carries a positive amount; a minus sign
        // is refused for it too.
        QTest::newRow("negative amount") << true << "-5" << "SALE1P0" << QString();
        QTest::newRow("amount that rounds to zero cents") << false << "0.004" << "SALE1P0" << QString();
        QTest::newRow("blank id") << false << "10" << " \t " << QString();
        // A request refuses an overlong id instead of cutting it, as a cut id would no longer be
        // the one the caller knows. Shortening is the work of terminalTransactionId.
        QTest::newRow("id of 31 characters") << false << "10" << QString(31, u'A') << QString();
    }

    void paymentRequests()
    {
        QFETCH(bool, refund);
        QFETCH(QString, amount);
        QFETCH(QString, transactionId);
        QFETCH(QString, expected);
        // The parse result is dereferenced unchecked, so each amount in the table has to be a
        // valid decimal.
        const Decimal value = *Decimal::parse(amount.toStdString());
        // The call is wrapped so that it runs only inside the checks below, where a refusal can be
        // caught.
        const auto build = [&] {
            return refund ? KavoXmlCodec::refundRequest(value, transactionId)
                          : KavoXmlCodec::purchaseRequest(value, transactionId);
        };
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(CardTerminalException, build());
        } else {
            QCOMPARE(build(), expected);
        }
    }

    void statusAndSettlementRequestsCarryNoAmount()
    {
        QCOMPARE(KavoXmlCodec::queryStatusRequest(QStringLiteral(" SALE1P0 ")),
                 frame(QStringLiteral("<TransactionType>QUERY_STATUS</TransactionType>"
                                      "<TransactionID>SALE1P0</TransactionID>")));
        // A settlement names no transaction, which is why parseResponse must also cope with an
        // empty id sent.
        QCOMPARE(KavoXmlCodec::settlementRequest(),
                 frame(QStringLiteral("<TransactionType>SETTLEMENT</TransactionType>")));
        QVERIFY_THROWS_EXCEPTION(CardTerminalException, KavoXmlCodec::queryStatusRequest(QStringLiteral("  ")));
    }

    void terminalTransactionId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // The 36 characters are over the limit of 30, so the four dashes go first, leaving 32 hex
        // digits, and then the last two, 0e, are cut off.
        QTest::newRow("uuid keeps its first 30 hex digits")
            << "0f8fad5b-d9cb-469f-a165-70867728950e" << "0f8fad5bd9cb469fa1657086772895";
        // Exactly 30 characters, so nothing is dropped: filtering starts only above the limit.
        QTest::newRow("30 characters with a dash are kept") << "ABCDEFGHIJ-KLMNOPQRS-TUVWXYZ01"
                                                            << "ABCDEFGHIJ-KLMNOPQRS-TUVWXYZ01";
        // The ampersand may stay, because the request escapes it when the id is written into the
        // XML.
        QTest::newRow("short id with any characters is kept") << "a&b c" << "a&b c";
        QTest::newRow("blanks around do not count") << "   SALE1P0   " << "SALE1P0";
        // Once the id is too long, all nine separators go, the underscore among them, and the 23
        // letters left need no cut.
        QTest::newRow("31 characters lose what is not a letter or digit")
            << "ab-cd_ef.gh ij/kl:mn;op,qr!stuvw" << "abcdefghijklmnopqrstuvw";
        // Filtering comes before cutting: "and" plus 30 digits makes 33 characters, of which the
        // first 30 are kept, that is "and" and 27 digits.
        QTest::newRow("non-ASCII letters are dropped too")
            << QStringLiteral("ñandú-0123456789-0123456789-0123456789") << "and012345678901234567890123456";
        // A caller can therefore get an empty id from one that was not blank, and the request
        // builders refuse an empty id.
        QTest::newRow("nothing usable leaves nothing") << QString(40, u'-') << "";
    }

    void terminalTransactionId()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(KavoXmlCodec::terminalTransactionId(id), expected);
    }

    void parseResponse_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("idSent");
        QTest::addColumn<QStringList>("expected"); // empty: refused

        // The id sent differs from the one in the reply, which shows that the reply's own id wins.
        QTest::newRow("every element") << frame(fullBody) << "OTHER" << fullFields;
        QTest::newRow("lower-case tags") << frame(lowerTags(fullBody)) << "OTHER" << fullFields;
        QTest::newRow("attributes on opening tags")
            << frame(QStringLiteral("<RESULT lang=\"en\">APPROVED</RESULT><ISO_RESPONSE_CODE\tx='1' y=\"2\">00"
                                    "</ISO_RESPONSE_CODE>"))
            << "S1" << only({{id, "S1"}, {result, "APPROVED"}, {iso, "00"}});
        // The wanted name must follow the bracket directly. A plain search for the name would find
        // it at the end of the longer one and report 05 as the response code as well.
        QTest::newRow("RESPONSE_CODE is not read inside ISO_RESPONSE_CODE")
            << frame(QStringLiteral("<ISO_RESPONSE_CODE>05</ISO_RESPONSE_CODE>")) << "S1"
            << only({{id, "S1"}, {iso, "05"}});
        QTest::newRow("a longer tag name is another element")
            << frame(QStringLiteral("<PANEL>x</PANEL><RRNX>1</RRNX>")) << "S1" << only({{id, "S1"}});
        QTest::newRow("missing TransactionID gives the id sent")
            << frame(QStringLiteral("<RESULT>APPROVED</RESULT>")) << "SALE9P1"
            << only({{id, "SALE9P1"}, {result, "APPROVED"}});
        QTest::newRow("blank TransactionID gives the id sent")
            << frame(QStringLiteral("<TransactionID>  </TransactionID>")) << "SALE9P1" << only({{id, "SALE9P1"}});
        QTest::newRow("settlement without id") << frame(QStringLiteral("<RESULT>SUCCESS</RESULT>")) << ""
                                               << only({{result, "SUCCESS"}});
        // With the ampersand unescaped last, &amp;lt; ends as &lt;. Done first, it would be
        // unescaped a second time and end as a bare bracket.
        QTest::newRow("values are trimmed and unescaped, ampersand last")
            << frame(QStringLiteral("<TransactionID> a&amp;b </TransactionID><DISPLAY_TEXT>\r\n 5 &lt; 6 &amp;lt; "
                                    "&quot;x&quot; &apos;y&apos; &gt;\n</DISPLAY_TEXT>"))
            << "S1" << only({{id, "a&b"}, {display, "5 < 6 &lt; \"x\" 'y' >"}});
        QTest::newRow("first of two equal elements wins")
            << frame(QStringLiteral("<RRN>1</RRN><RRN>2</RRN>")) << "S1" << only({{id, "S1"}, {rrn, "1"}});
        QTest::newRow("content may span lines")
            << frame(QStringLiteral("<DISPLAY_TEXT>LINE 1\nLINE 2</DISPLAY_TEXT>")) << "S1"
            << only({{id, "S1"}, {display, "LINE 1\nLINE 2"}});
        // The value without an end tag is given up rather than guessed as 123, and the elements
        // after it are still read.
        QTest::newRow("unclosed element is empty")
            << frame(QStringLiteral("<AUTH_CODE>123<RESULT>OK</RESULT>")) << "S1"
            << only({{id, "S1"}, {result, "OK"}});
        // The reply is not refused, since its frame and Message tags are found, but no element can
        // be read. The ISO code stays empty, so such a reply does not count as approved.
        QTest::newRow("a broken UTF-16 unit empties every element")
            << frame(fullBody + QChar(char16_t(0xd800))) << "S1" << only({{id, "S1"}});
        QTest::newRow("text around the frame is ignored")
            << (QStringLiteral("noise") + frame(QStringLiteral("<RESULT>OK</RESULT>")) + QStringLiteral("tail"))
            << "S1" << only({{id, "S1"}, {result, "OK"}});

        QTest::newRow("no STX") << frame(fullBody).mid(1) << "S1" << QStringList();
        QTest::newRow("no ETX") << frame(fullBody).chopped(1) << "S1" << QStringList();
        QTest::newRow("ETX only before STX")
            << (etx + QStringLiteral("<Message></Message>") + stx) << "S1" << QStringList();
        QTest::newRow("empty") << "" << "S1" << QStringList();
        QTest::newRow("no Message opening")
            << (stx + QStringLiteral("<Reply><RESULT>OK</RESULT></Message>") + etx) << "S1" << QStringList();
        QTest::newRow("no Message end")
            << (stx + QStringLiteral("<Message><RESULT>OK</RESULT>") + etx) << "S1" << QStringList();
        // Both Message tags are present, yet only what lies between STX and ETX counts.
        QTest::newRow("Message outside the frame")
            << (QStringLiteral("<Message>") + stx + QStringLiteral("<RESULT>OK</RESULT>") + etx +
                QStringLiteral("</Message>"))
            << "S1" << QStringList();
    }

    void parseResponse()
    {
        QFETCH(QString, reply);
        QFETCH(QString, idSent);
        QFETCH(QStringList, expected);
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(CardTerminalException, KavoXmlCodec::parseResponse(reply, idSent));
            return;
        }
        const CardPaymentEvidence evidence = KavoXmlCodec::parseResponse(reply, idSent);
        QCOMPARE(fields(evidence), expected);
        // The raw reply is kept whole, with STX, ETX and any noise around them. It is checked
        // apart because fields() leaves it out.
        QCOMPARE(evidence.rawResponse, reply);
    }

    // Pins how an element is found in text that is not well-formed XML: the first opening tag whose
    // name ends at ">" or at a blank before attributes, its content up to the first matching end tag.
    void elementText_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");

        const QString loneSurrogate(QChar(char16_t(0xdc00)));
        QTest::newRow("plain") << "<RESULT>OK</RESULT>" << "RESULT" << "OK";
        QTest::newRow("missing") << "<RESULTS>OK</RESULTS>" << "RESULT" << "";
        // An element that is found but empty ends the search; the later one with a value is not
        // tried.
        QTest::newRow("empty element") << "<RESULT></RESULT><RESULT>2</RESULT>" << "RESULT" << "";
        QTest::newRow("letter case of both tags ignored") << "<rEsUlT>OK</ReSuLt>" << "result" << "OK";
        // Names are compared by case folding, not by lowering: U+017F is already a lower-case
        // letter and would stay as it is, while folding makes it s.
        QTest::newRow("long s and Kelvin sign fold to s and k")
            << QStringLiteral("<TRAN\u017fACTIONID>1</transactionid><\u212aEY>2</key>") << "TransactionID" << "1";
        QTest::newRow("Kelvin sign in the end tag") << QStringLiteral("<key>2</\u212aey>") << "KEY" << "2";
        QTest::newRow("dotted capital I is not i") << QStringLiteral("<\u0130D>1</ID><id>2</id>") << "ID" << "2";
        QTest::newRow("non-ASCII tag folds its case") << QStringLiteral("<caf\u00e9>1</CAF\u00c9>")
                                                      << QStringLiteral("CAF\u00c9") << "1";
        // Taken as a pattern, the dot would match the x of AxB and give 1.
        QTest::newRow("tag is literal text, not a pattern") << "<AxB>1</AxB><A.B>2</A.B>" << "A.B" << "2";
        QTest::newRow("attributes after a tab") << "<RESULT\tlang=\"en\" x='1'>OK</RESULT>" << "RESULT" << "OK";
        QTest::newRow("attributes after a line feed") << "<RESULT\nx>OK</RESULT>" << "RESULT" << "OK";
        // The first tag opens the element, so the second is part of its content. If a vertical tab
        // were no blank, the search would move on to the second tag and give 1.
        QTest::newRow("vertical tab and form feed are blanks") << "<A\v><A\f>1</A>" << "A" << "<A\f>1";
        // The no-break space counts as a blank only when a value is trimmed, as a row further down
        // shows, not after a tag name.
        QTest::newRow("no-break space is not a blank before attributes")
            << QStringLiteral("<A\u00a0x>1</A><A>2</A>") << "A" << "2";
        QTest::newRow("attribute holding >") << "<RESULT a=\">\">OK</RESULT>" << "RESULT" << "\">OK";
        // Quotes are not understood: the opening tag ends at the first closing bracket, here the
        // one inside the attribute. That uses up the first end tag, and the content runs from the
        // closing quote to the second.
        QTest::newRow("attribute holding the end tag")
            << "<RESULT a=\"</RESULT>\">OK</RESULT>" << "RESULT" << "\">OK";
        // A slash directly after the name is neither a closing bracket nor a blank, so this is no
        // opening tag. In the row below, the blank before the slash makes it one.
        QTest::newRow("self-closing tag is not an element")
            << "<RESULT/><RESULT>2</RESULT>" << "RESULT" << "2";
        QTest::newRow("self-closing tag with a blank opens one") << "<RESULT /><x></RESULT>" << "RESULT" << "<x>";
        QTest::newRow("blank inside the end tag does not end it")
            << "<RESULT>1</RESULT ></RESULT>" << "RESULT" << "1</RESULT >";
        QTest::newRow("longer end tag does not end it")
            << "<RESULT>1</RESULTX>2</RESULT>" << "RESULT" << "1</RESULTX>2";
        QTest::newRow("nested equal elements end at the first end tag")
            << "<RESULT><RESULT>X</RESULT></RESULT>" << "RESULT" << "<RESULT>X";
        QTest::newRow("other elements inside are kept as text")
            << "<Body> <RESULT>X</RESULT>\n</Body>" << "Body" << "<RESULT>X</RESULT>";
        QTest::newRow("first of duplicates") << "<RRN>1</RRN><RRN>2</RRN>" << "RRN" << "1";
        // The first opening tag is paired with the first end tag after it, whatever lies between,
        // so the second opening tag becomes part of the value.
        QTest::newRow("unclosed first runs into the second")
            << "<RRN>1<RRN>2</RRN>" << "RRN" << "1<RRN>2";
        QTest::newRow("end tag before the opening tag") << "</RRN><RRN>1</RRN>" << "RRN" << "1";
        QTest::newRow("trimmed, no-break spaces too")
            << QStringLiteral("<A> \t\u00a0X Y\r\n</A>") << "A" << "X Y";
        // Only the five named XML entities are replaced; numeric references and other names stay
        // as text.
        QTest::newRow("entities unescaped once, ampersand last")
            << "<A>&lt;&gt;&quot;&apos;&amp;lt;&#38;&nbsp;</A>" << "A" << "<>\"'&lt;&#38;&nbsp;";
        QTest::newRow("blanks are trimmed before unescaping") << "<A>&amp; </A>" << "A" << "&";
        QTest::newRow("CDATA is plain text") << "<A><![CDATA[x]]></A>" << "A" << "<![CDATA[x]]>";
        QTest::newRow("characters beyond the BMP") << QStringLiteral("<A>\U0001F600</A>") << "A"
                                                   << QStringLiteral("\U0001F600");
        // A reply cut off in the middle gives an empty value, never the part that arrived, so a
        // shortened number cannot pass for a whole one.
        QTest::newRow("truncated end tag") << "<RESULT>1</RESUL" << "RESULT" << "";
        QTest::newRow("truncated opening tag") << "<RESULT" << "RESULT" << "";
        QTest::newRow("truncated attributes") << "<RESULT a=\"1</RESULT" << "RESULT" << "";
        QTest::newRow("opening tag only") << "<RESULT>" << "RESULT" << "";
        QTest::newRow("a broken UTF-16 unit hides every element")
            << (QStringLiteral("<A>1</A>") + loneSurrogate) << "A" << "";
    }

    void elementText()
    {
        QFETCH(QString, payload);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(KavoXmlCodec::elementText(payload, tag), expected);
    }

    void approvedExactlyForIsoCodeDoubleZero_data()
    {
        QTest::addColumn<QString>("isoResponseCode");
        QTest::addColumn<bool>("approved");
        QTest::newRow("00") << "00" << true;
        // The code is compared as text: 0 and 000 have the same numeric value as 00 but are not
        // approvals.
        QTest::newRow("0") << "0" << false;
        QTest::newRow("000") << "000" << false;
        QTest::newRow("05") << "05" << false;
        QTest::newRow("missing") << "" << false;
    }

    void approvedExactlyForIsoCodeDoubleZero()
    {
        QFETCH(QString, isoResponseCode);
        QFETCH(bool, approved);
        CardPaymentEvidence evidence;
        evidence.isoResponseCode = isoResponseCode;
        // Both other fields look like success in each row, so a change that lets either of them
        // decide makes the rows expecting false fail.
        evidence.result = QStringLiteral("APPROVED");
        evidence.responseCode = QStringLiteral("00");
        QCOMPARE(evidence.approved(), approved);
    }
};

QTEST_GUILESS_MAIN(TestKavoXmlCodec)
#include "tst_kavo_xml_codec.moc"
