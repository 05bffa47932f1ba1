/*
 * Feeds JSON bodies, HTTP statuses and transport failures to an ApiErrorParser and compares the
 * resulting ApiError field by field. QTest runs a slot ending in _data first, then calls the slot
 * of the same name once per row. Since table columns hold plain values, the tables write 0 for no
 * status and a null QString for no text, and small helpers turn these into empty optionals. Other
 * helpers build responses and failures in memory, so no server is involved. The last tests cover
 * what ApiError and the failure classes print, compare and hash.
 */
#include "core/api/api_error_parser.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTest>

#include <optional>
#include <unordered_set>

using namespace valtora;

namespace {

using Json = nlohmann::ordered_json;

// One const instance serves the whole file, so the tests can call only const members on it.
const ApiErrorParser parser;

// Maps the table's 0 to an empty optional and keeps other numbers: 0 gives nullopt, 404 gives 404.
// Callers write ::status because their fetched column, also named status, hides this function.
std::optional<int> status(int value)
{
    return value == 0 ? std::nullopt : std::optional<int>(value);
}
// Tests for null, not for empty: QString() becomes nullopt, while a row holding "" would expect a
// title or raw code that is present but empty.
std::optional<QString> text(const QString& value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value);
}

// The request is a fixed GET, as the tests look at the kind and the response. Leaving out the
// second argument models a failure that happened before an answer arrived.
HttpFailure failureOf(HttpFailureKind kind, std::optional<HttpResponse> response = std::nullopt)
{
    return HttpFailure(kind, HttpRequest::get(QStringLiteral("/api/ping")), std::move(response));
}

// Fills in both the raw bytes and the decoded JSON, so code reading either form of the body sees
// the same content.
HttpResponse response(int statusCode, const char* body)
{
    HttpResponse r;
    r.statusCode = statusCode;
    r.rawBody = body;
    // Has to follow the assignment of rawBody, which it decodes; the other way round it would
    // decode an empty body.
    r.data = HttpResponse::decodeBody(r.rawBody, "application/json");
    return r;
}

} // namespace

// QTest stores column values by meta type, so enums used in addColumn and QFETCH are declared
// here. The macro specialises a Qt template and therefore stands outside any namespace, ahead of
// its first use.
Q_DECLARE_METATYPE(valtora::Recoverability)
Q_DECLARE_METATYPE(valtora::HttpFailureKind)

class TestApiErrorParser : public QObject {
    Q_OBJECT

private slots:
    // The streamed values must match the columns in order and type. String literals are stored as
    // QString, which suits the text columns, but the body column needs its explicit QByteArray.
    void parsesErrorBodies_data()
    {
        QTest::addColumn<QByteArray>("body"); // JSON text
        QTest::addColumn<int>("status");      // 0: none
        QTest::addColumn<QString>("code");
        QTest::addColumn<Recoverability>("recoverability");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");   // null: none
        QTest::addColumn<QString>("rawCode"); // null: none

        // Default-constructed and so null, which text() turns into an absent title or raw code.
        const QString none;
        // The code is trimmed and compared without case, then reported in its upper-case form. A
        // recognised code leaves rawCode empty, and this one counts as success in spite of the
        // 409.
        QTest::newRow("duplicate success in lower case with blanks, 409")
            << QByteArray(R"({"code": "  duplicate_success  ", "message": "Already posted."})") << 409
            << "DUPLICATE_SUCCESS" << Recoverability::success << "Already posted." << none << none;
        QTest::newRow("only capitalised Code and Detail")
            << QByteArray(R"({"Code": "PRICING_MISMATCH", "Detail": "Line 2 price changed."})") << 422
            << "PRICING_MISMATCH" << Recoverability::permanent << "Line 2 price changed." << none << none;
        // An empty "code" is still present, so the lookup stops there and TIMEOUT is not seen. The
        // empty text then counts as no code, and 404 gives UNKNOWN.
        QTest::newRow("empty code hides the capitalised Code; the status decides")
            << QByteArray(R"({"code": "", "Code": "TIMEOUT"})") << 404 << "UNKNOWN" << Recoverability::retry
            << "The request failed with status 404." << none << none;
        // Unlike an empty text, null counts as absent and lets the lookup go on to the capitalised
        // spelling.
        QTest::newRow("null code falls back to the capitalised Code")
            << QByteArray(R"({"code": null, "Code": "recoverable_conflict"})") << 409 << "RECOVERABLE_CONFLICT"
            << Recoverability::backendSupportRequired << "The request failed with status 409." << none << none;
        // The reported code becomes UNKNOWN, while rawCode keeps what the server sent: "
        // Shelf_Locked " loses its blanks but not its mixed case.
        QTest::newRow("unknown code keeps the raw code, trimmed, case kept")
            << QByteArray(R"({"code": " Shelf_Locked ", "message": "The shelf is locked."})") << 400 << "UNKNOWN"
            << Recoverability::retry << "The shelf is locked." << none << "Shelf_Locked";
        // The body is itself a JSON string, not an object. Its trimmed text becomes the message,
        // and the status alone picks the code.
        QTest::newRow("text body with blanks, 502")
            << QByteArray(R"("   Bad gateway upstream  ")") << 502 << "TRANSIENT_SERVER" << Recoverability::retry
            << "Bad gateway upstream" << none << none;
        // Nothing is left after trimming, so the message falls back to the sentence built from the
        // status.
        QTest::newRow("blank text body, 500")
            << QByteArray(R"("   ")") << 500 << "TRANSIENT_SERVER" << Recoverability::retry
            << "The request failed with status 500." << none << none;
        // The JSON value null plays the part of an empty body, leaving the status as the sole
        // source for code and message.
        QTest::newRow("empty body, 404") << QByteArray("null") << 404 << "UNKNOWN" << Recoverability::retry
                                         << "The request failed with status 404." << none << none;
        QTest::newRow("empty body, 401") << QByteArray("null") << 401 << "AUTH_INVALID" << Recoverability::retry
                                         << "The request failed with status 401." << none << none;
        QTest::newRow("empty body, 403") << QByteArray("null") << 403 << "AUTH_INVALID" << Recoverability::retry
                                         << "The request failed with status 403." << none << none;
        // 408 is reported as a time-out, unlike its neighbours among the 4xx statuses such as 404.
        QTest::newRow("empty body, 408") << QByteArray("null") << 408 << "TIMEOUT" << Recoverability::retry
                                         << "The request failed with status 408." << none << none;
        // The last value below 500: it stays UNKNOWN, whereas 500 already gives TRANSIENT_SERVER.
        QTest::newRow("empty body, 499") << QByteArray("null") << 499 << "UNKNOWN" << Recoverability::retry
                                         << "The request failed with status 499." << none << none;
        // 0 becomes nullopt, so the message cannot name a status and uses a wording of its own.
        QTest::newRow("empty body, no status") << QByteArray("null") << 0 << "UNKNOWN" << Recoverability::retry
                                               << "The request could not be completed." << none << none;
        // With three candidates present, detail supplies the message, and the title is still kept
        // in its own field.
        QTest::newRow("detail before message before title")
            << QByteArray(R"({"title": "Refused", "message": "Message text", "detail": "Detail text"})") << 400
            << "UNKNOWN" << Recoverability::retry << "Detail text"
            << "Refused" << none;
        QTest::newRow("message before title") << QByteArray(R"({"Title": " Refused ", "message": "Message text"})")
                                              << 400 << "UNKNOWN" << Recoverability::retry << "Message text"
                                              << "Refused" << none;
        // The same text fills two fields here: the title, and the message for want of a better
        // one.
        QTest::newRow("title alone is the message")
            << QByteArray(R"({"title": "Refused"})") << 400 << "UNKNOWN" << Recoverability::retry << "Refused"
            << "Refused" << none;
        // A blank detail passes the turn to the next field, message. That differs from an empty
        // "code", which does not pass on to "Code".
        QTest::newRow("blank detail counts as absent")
            << QByteArray(R"({"detail": "   ", "message": "Use this"})") << 400 << "UNKNOWN" << Recoverability::retry
            << "Use this" << none << none;
        // 42 is no known code, so it yields UNKNOWN with "42" as the raw code, and the detail 7
        // becomes the message "7".
        QTest::newRow("numbers are turned into text") << QByteArray(R"({"code": 42, "detail": 7})") << 400 << "UNKNOWN"
                                                      << Recoverability::retry << "7" << none << "42";
        // The element is a known code, but elements are not searched; the result equals that of an
        // empty body with 400.
        QTest::newRow("an array body has no fields")
            << QByteArray(R"(["PRICING_MISMATCH"])") << 400 << "UNKNOWN" << Recoverability::retry
            << "The request failed with status 400." << none << none;
        // Status 500 alone would give TRANSIENT_SERVER and retry. The code in the body overrides
        // both, but the message still names the status.
        QTest::newRow("code decides over the status")
            << QByteArray(R"({"code": "PERMANENT_REJECTION"})") << 500 << "PERMANENT_REJECTION"
            << Recoverability::permanent << "The request failed with status 500." << none << none;
        QTest::newRow("every known code: stale reference data")
            << QByteArray(R"({"code": "stale_reference_data"})") << 409 << "STALE_REFERENCE_DATA"
            << Recoverability::retry << "The request failed with status 409." << none << none;
        QTest::newRow("origin context invalid")
            << QByteArray(R"({"code": "ORIGIN_CONTEXT_INVALID"})") << 422 << "ORIGIN_CONTEXT_INVALID"
            << Recoverability::permanent << "The request failed with status 422." << none << none;
        QTest::newRow("invalid payment type")
            << QByteArray(R"({"code": "INVALID_PAYMENT_TYPE"})") << 422 << "INVALID_PAYMENT_TYPE"
            << Recoverability::permanent << "The request failed with status 422." << none << none;
        // 401 without a code means AUTH_INVALID, so this row would fail if the status were
        // consulted before the body's code.
        QTest::newRow("auth expired") << QByteArray(R"({"code": "AUTH_EXPIRED"})") << 401 << "AUTH_EXPIRED"
                                      << Recoverability::retry << "The request failed with status 401." << none << none;
    }

    // Compares the six fields of the parsed error. QCOMPARE leaves the function at the first
    // mismatch, so a failing row reports one field at a time.
    void parsesErrorBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(Recoverability, recoverability);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, rawCode);

        // Json::parse throws on invalid text, so a new row needs a valid JSON body; an empty one
        // is written as null.
        const ApiError error = parser.parse(Json::parse(body.toStdString()), ::status(status));
        QCOMPARE(error.code(), code);
        QCOMPARE(error.recoverability(), recoverability);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.httpStatus(), ::status(status));
        QCOMPARE(error.title(), text(title));
        QCOMPARE(error.rawCode(), text(rawCode));
    }

    // responseStatus is input and status is the expected result. They are separate columns because
    // a failure without a response must yield an error without a status.
    void classifiesFailuresByKind_data()
    {
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<int>("responseStatus"); // 0: no response
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status"); // 0: none

        QTest::newRow("connection time-out") << HttpFailureKind::connectionTimeout << 0 << "TIMEOUT"
                                             << "The request timed out." << 0;
        QTest::newRow("send time-out") << HttpFailureKind::sendTimeout << 0 << "TIMEOUT"
                                       << "The request timed out." << 0;
        QTest::newRow("receive time-out") << HttpFailureKind::receiveTimeout << 0 << "TIMEOUT"
                                          << "The request timed out." << 0;
        QTest::newRow("cancelled") << HttpFailureKind::cancelled << 0 << "UNKNOWN"
                                   << "The request was cancelled." << 0;
        QTest::newRow("refused connection") << HttpFailureKind::connectionError << 0 << "TRANSIENT_SERVER"
                                            << "The server could not be reached." << 0;
        // Shares the general wording used when there is no status; the certificate is not
        // mentioned in the message.
        QTest::newRow("bad certificate") << HttpFailureKind::badCertificate << 0 << "UNKNOWN"
                                         << "The request could not be completed." << 0;
        // The response body says "Maintenance", yet the message is built from the status 200: for
        // this kind the status is taken over but the body is not read.
        QTest::newRow("other, with a response") << HttpFailureKind::unknown << 200 << "UNKNOWN"
                                                << "The request failed with status 200." << 200;
        // Here the body is read, so "Maintenance" becomes the message and 503 leads to
        // TRANSIENT_SERVER.
        QTest::newRow("bad response") << HttpFailureKind::badResponse << 503 << "TRANSIENT_SERVER"
                                      << "Maintenance" << 503;
    }

    void classifiesFailuresByKind()
    {
        QFETCH(HttpFailureKind, kind);
        QFETCH(int, responseStatus);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, status);

        std::optional<HttpResponse> answer;
        // The same body goes into each response, so rows differ only by kind and status. With 0
        // the optional stays empty.
        if (responseStatus != 0) answer = response(responseStatus, R"({"message": "Maintenance"})");
        const ApiError error = parser.parseHttpException(failureOf(kind, answer));
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.httpStatus(), ::status(status));
        // Retry is expected for the whole table, which is why it has no column for it.
        QCOMPARE(error.recoverability(), Recoverability::retry);
    }

    // Calls classify directly, without a body or a message around it, to pin how code and status
    // are weighed.
    void classifyWithoutCodeGoesByStatus()
    {
        // The extra parentheses around the expected value keep the commas inside its braces from
        // splitting the macro's arguments.
        QCOMPARE(parser.classify(std::nullopt, 500),
                 (ApiErrorClassification{QStringLiteral("TRANSIENT_SERVER"), Recoverability::retry, std::nullopt}));
        // A code of blanks counts as no code, so 401 decides and no raw code is kept.
        QCOMPARE(parser.classify(QStringLiteral("  "), 401),
                 (ApiErrorClassification{QStringLiteral("AUTH_INVALID"), Recoverability::retry, std::nullopt}));
        // Trimming and upper-casing happen inside classify, so a recognised code is enough even
        // without a status.
        QCOMPARE(parser.classify(QStringLiteral(" Duplicate_Success"), std::nullopt),
                 (ApiErrorClassification{QStringLiteral("DUPLICATE_SUCCESS"), Recoverability::success, std::nullopt}));
    }

    void textFormsNameCodeStatusAndRecoverability()
    {
        const ApiError withStatus(QStringLiteral("RECOVERABLE_CONFLICT"), QStringLiteral("m"), 409,
                                  Recoverability::backendSupportRequired);
        QCOMPARE(withStatus.toString(),
                 QStringLiteral("ApiError(code: RECOVERABLE_CONFLICT, httpStatus: 409, recoverability: "
                                "backend_support_required)"));
        // An absent status is printed as the word null, and the message "m" does not appear in the
        // text.
        const ApiError withoutStatus(QStringLiteral("TIMEOUT"), QStringLiteral("m"), std::nullopt,
                                     Recoverability::retry);
        QCOMPARE(NormalizedApiException(withoutStatus).toString(),
                 QStringLiteral("NormalizedApiException(ApiError(code: TIMEOUT, httpStatus: null, recoverability: "
                                "retry))"));
        // what() points into the temporary exception, which lives until the full expression ends;
        // fromUtf8 has copied the text by then.
        QCOMPARE(QString::fromUtf8(NormalizedApiException(withoutStatus).what()),
                 NormalizedApiException(withoutStatus).toString());
        QCOMPARE(toText(Recoverability::permanent), QStringLiteral("permanent"));
        QCOMPARE(toText(Recoverability::success), QStringLiteral("success"));
    }

    void equalityAndHashCoverAllSixFields()
    {
        // The two optional fields are set here so that a variant can differ by clearing one of
        // them.
        const ApiError base(QStringLiteral("UNKNOWN"), QStringLiteral("m"), 400, Recoverability::retry,
                            QStringLiteral("t"), QStringLiteral("raw"));
        // Each variant changes exactly one field of base, in constructor order. A new field in
        // ApiError needs a new variant here.
        const QList<ApiError> variants{
            ApiError(QStringLiteral("TIMEOUT"), QStringLiteral("m"), 400, Recoverability::retry, QStringLiteral("t"),
                     QStringLiteral("raw")),
            ApiError(QStringLiteral("UNKNOWN"), QStringLiteral("n"), 400, Recoverability::retry, QStringLiteral("t"),
                     QStringLiteral("raw")),
            ApiError(QStringLiteral("UNKNOWN"), QStringLiteral("m"), std::nullopt, Recoverability::retry,
                     QStringLiteral("t"), QStringLiteral("raw")),
            ApiError(QStringLiteral("UNKNOWN"), QStringLiteral("m"), 400, Recoverability::permanent,
                     QStringLiteral("t"), QStringLiteral("raw")),
            ApiError(QStringLiteral("UNKNOWN"), QStringLiteral("m"), 400, Recoverability::retry, std::nullopt,
                     QStringLiteral("raw")),
            ApiError(QStringLiteral("UNKNOWN"), QStringLiteral("m"), 400, Recoverability::retry, QStringLiteral("t"),
                     std::nullopt),
        };
        // Two containers, because QSet hashes through qHash and std::unordered_set through
        // std::hash.
        QSet<ApiError> set{base};
        std::unordered_set<ApiError> stdSet{base};
        // Compares with a copy, so equality has to come from the field values and not from being
        // the same object.
        QVERIFY(base == ApiError(base));
        QVERIFY(set.contains(ApiError(base)));
        for (const auto& variant : variants) {
            QVERIFY2(!(variant == base), qPrintable(variant.toString()));
            set.insert(variant);
            stdSet.insert(variant);
        }
        // Six variants and base make 7. A set drops equal elements, so this also proves that the
        // variants differ from one another.
        QCOMPARE(set.size(), variants.size() + 1);
        // The cast gives both sides the same type, as QCOMPARE requires; QList counts in a signed
        // type.
        QCOMPARE(stdSet.size(), std::size_t(variants.size() + 1));
    }

    // Plants the word "secret" in the request body, a request header and the response body, then
    // searches the printed texts for it. A new place that could leak into the text should get a
    // marker with the same word.
    void failureTextNamesNeitherHeadersNorBody()
    {
        HttpRequest request = HttpRequest::post(QStringLiteral("/api/echo"), Json{{"refreshToken", "rt-secret"}});
        request.headers.set("Authorization", "Bearer at-secret");
        HttpFailure failure(HttpFailureKind::badResponse, request, response(401, R"({"detail": "body-secret"})"));
        const QString plain = QString::fromUtf8(failure.what());
        // The parsed error takes its message from the detail, "body-secret", so this checks that
        // attaching the error does not bring its message into the failure's text.
        const QString normalized =
            QString::fromUtf8(failure.withError(NormalizedApiException(parser.parseHttpException(failure))).what());
        for (const QString& text : {plain, normalized}) {
            QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));
        }
        // Pins what may be shown, the kind and the status, so an empty text would not pass either.
        QCOMPARE(plain, QStringLiteral("HTTP request failed: bad response (status 401)"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestApiErrorParser)
#include "tst_api_error_parser.moc"
