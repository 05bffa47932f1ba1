/*
 * Holds the Spanish catalogue to one way of writing and checks that Qt's dialogs appear in the
 * same language. spanishCatalogue() reads the live messages from the XML source, and the catalogue
 * checks run over that list, gathering their faults before failing so that one run shows them
 * together. wrongSpellingsIn() does the spelling work from two tables and a rule for endings, and
 * a data-driven slot tests it on fixed sentences, apart from the catalogue. The dialog checks
 * install a language for the process first and build their widgets afterwards.
 */
#include "l10n/app_translations.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace valtora;

namespace {

struct CatalogueText {
    QString context;
    QString source;
    QString translation;
};

// Returns the live messages in file order. A file that cannot be opened gives an empty list and a
// parse error gives the part read so far; catalogueHasNoUnaccentedForms() turns a list that is too
// short into a failure.
QList<CatalogueText> spanishCatalogue()
{
    QList<CatalogueText> texts;
    QFile file(QStringLiteral(VALTORA_SPANISH_CATALOGUE_SOURCE));
    if (!file.open(QIODevice::ReadOnly)) return texts;
    QXmlStreamReader xml(&file);
    // One object serves for all messages: the context is written once and stays for each message
    // after it, and appending stores a copy.
    CatalogueText current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) current.context = xml.readElementText();
        if (xml.name() == QLatin1String("source")) current.source = xml.readElementText();
        if (xml.name() != QLatin1String("translation")) continue;
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        current.translation = xml.readElementText();
        // Unfinished translations stay in, so their spelling is judged as well; only texts dropped
        // from the code are left out.
        if (type != QLatin1String("vanished") && type != QLatin1String("obsolete")) texts << current;
    }
    return texts;
}

// Forms that are never correct Spanish as written here: the accent, the ñ or the usted form is
// missing. Words that are correct in another sense without their accent ("esta", "solo", "registro",
// "fallo", "confirmo", "aun") are left out: the table must not refuse correct Spanish.
const QHash<QString, QString>& wrongForms()
{
    // clang-format off
    static const QHash<QString, QString> forms = {
        {"codigo", "código"},           {"codigos", "códigos"},         {"numero", "número"},
        {"numeros", "números"},         {"dia", "día"},                 {"dias", "días"},
        {"pagina", "página"},           {"paginas", "páginas"},         {"credito", "crédito"},
        {"creditos", "créditos"},       {"telefono", "teléfono"},       {"aqui", "aquí"},
        {"mas", "más"},                 {"anos", "años"},               {"linea", "línea"},
        {"lineas", "líneas"},           {"ultimo", "último"},           {"ultima", "última"},
        {"ultimos", "últimos"},         {"ultimas", "últimas"},         {"digito", "dígito"},
        {"digitos", "dígitos"},         {"numerico", "numérico"},       {"numericos", "numéricos"},
        {"maximo", "máximo"},           {"minimo", "mínimo"},           {"articulo", "artículo"},
        {"articulos", "artículos"},     {"fisico", "físico"},           {"genero", "género"},
        {"aerolinea", "aerolínea"},     {"movil", "móvil"},             {"electronico", "electrónico"},
        {"estandar", "estándar"},       {"vacio", "vacío"},             {"transito", "tránsito"},
        {"demas", "demás"},             {"ningun", "ningún"},           {"algun", "algún"},
        {"podria", "podría"},           {"perdio", "perdió"},           {"envio", "envío / envió"},
        {"envie", "envíe"},             {"imprimio", "imprimió"},       {"recibio", "recibió"},
        {"aprobo", "aprobó"},           {"encontro", "encontró"},       {"valido", "válido"},
        {"validos", "válidos"},         {"validas", "válidas"},         {"invalido", "inválido"},
        {"invalidos", "inválidos"},     {"historico", "histórico"},     {"historicos", "históricos"},
        {"categoria", "categoría"},     {"categorias", "categorías"},   {"metodo", "método"},
        {"metodos", "métodos"},         {"tambien", "también"},         {"despues", "después"},
        {"segun", "según"},             {"ademas", "además"},           {"rapido", "rápido"},
        {"conectese", "conéctese"},     {"intentelo", "inténtelo"},     {"dejelo", "déjelo"},
        {"contrasena", "contraseña"},   {"espanol", "español"},         {"tamano", "tamaño"},
        {"tu", "su (usted)"},           {"tus", "sus (usted)"},         {"puedes", "puede (usted)"},
        {"tienes", "tiene (usted)"},    {"debes", "debe (usted)"},      {"introduce", "introduzca (usted)"},
    };
    // clang-format on
    return forms;
}

// Words that are correct alone but not where they stand: "esta" is "this", "no está" is "is not".
const QHash<QString, QString>& wrongPhrases()
{
    // clang-format off
    static const QHash<QString, QString> phrases = {
        {"no esta", "no está"},           {"ya esta", "ya está"},           {"aun no", "aún no"},
        {"se confirmo", "se confirmó"},   {"se registro", "se registró"},   {"se guardo", "se guardó"},
        {"se cerro", "se cerró"},         {"se rehabilito", "se rehabilitó"}, {"se cancelo", "se canceló"},
        {"no proporciono", "no proporcionó"}, {"cantidad valida", "cantidad válida"}, {"es valida", "es válida"},
    };
    // clang-format on
    return phrases;
}

// What a Spanish text writes wrongly, each as "<as written>" for "<correct form>".
QStringList wrongSpellingsIn(const QString& text)
{
    // Matches runs of letters of any script, so accented letters stay inside their word:
    // "históricos" is one word, while digits, %1 and punctuation only separate.
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString written = it.next().captured();
        const QString lower = written.toLower();
        // A word found in the table skips the ending rule, so it is reported once. The rule itself
        // turns "funcion" into "funci" plus "ón"; the length test spares the bare letters "ion",
        // and plurals such as "transacciones" do not end that way.
        if (const auto wrong = wrongForms().constFind(lower); wrong != wrongForms().constEnd())
            found << QStringLiteral("\"%1\" for \"%2\"").arg(written, *wrong);
        // A Spanish word ending in -ion takes the accent in the singular (función, sesión).
        else if (lower.size() > 3 && lower.endsWith(QLatin1String("ion")))
            found << QStringLiteral("\"%1\" for \"%2ón\"").arg(written, lower.chopped(2));
    }
    const QString lower = text.toLower();
    // Phrases come after all words in the result. QHash has no fixed order, so a text with two
    // wrong phrases may list them either way round; the exact comparison in the table test relies
    // on one phrase at most per sentence.
    for (auto phrase = wrongPhrases().constBegin(); phrase != wrongPhrases().constEnd(); ++phrase) {
        // The word boundaries keep a phrase from matching inside longer words: "no esta" is not
        // found in "no estable" or "bueno esta". A phrase is listed once, however often it occurs.
        if (lower.contains(QRegularExpression(QStringLiteral("\\b") + phrase.key() + QStringLiteral("\\b"))))
            found << QStringLiteral("\"%1\" for \"%2\"").arg(phrase.key(), phrase.value());
    }
    return found;
}

QString where(const CatalogueText& text)
{
    return text.context + QStringLiteral(": \"") + text.translation + QStringLiteral("\"");
}

} // namespace

// The Spanish screens and printouts are written one way: correct Spanish, with accents, ñ and the
// opening marks, in the usted form. These checks keep the unaccented spellings from coming back,
// and Qt's own dialogs speak Spanish beside them.
class TestSpanishTexts : public QObject {
    Q_OBJECT

private slots:
    // A check that fails returns at once from its slot, possibly with Spanish installed; this
    // still runs and restores English for the next.
    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    void catalogueHasNoUnaccentedForms()
    {
        const QList<CatalogueText> texts = spanishCatalogue();
        // An empty list would have no faults and pass, so a minimum size shows that the file was
        // really read.
        QVERIFY2(texts.size() > 100, "the Spanish catalogue could not be read");
        QStringList faults;
        for (const CatalogueText& text : texts) {
            const QStringList wrong = wrongSpellingsIn(text.translation);
            if (!wrong.isEmpty()) faults << where(text) + QStringLiteral(" writes ") + wrong.join(QLatin1String(", "));
        }
        // Each fault gets its own line in the log, with noquote() so that the quotation marks
        // inside are not escaped; the failure message then needs only the count.
        for (const QString& fault : faults) qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) +
                                              QStringLiteral(" Spanish texts are unaccented or informal (listed above)")));
    }

    // A lay-by has one Spanish name on every screen and slip: "venta a plazo", never "apartado".
    void aLayByHasOneName()
    {
        // Matches "apartado" and "apartados" in upper or lower case, as whole words only, so a
        // longer word that begins the same way is left alone.
        static const QRegularExpression other(QStringLiteral("\\bapartados?\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        QStringList faults;
        for (const CatalogueText& text : spanishCatalogue()) {
            if (text.translation.contains(other)) faults << where(text);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A question or an exclamation opens with its mark in Spanish.
    void questionsAndExclamationsOpen()
    {
        QStringList faults;
        for (const CatalogueText& text : spanishCatalogue()) {
            // Presence is what counts, wherever the mark stands: "¿Cerrar este turno?" passes and
            // "Cerrar este turno?" is reported. Question and exclamation are tested apart, so one
            // text can be listed twice.
            if (text.translation.contains(QLatin1Char('?')) && !text.translation.contains(QChar(0x00BF)))
                faults << where(text) + QStringLiteral(" has no opening ¿");
            if (text.translation.contains(QLatin1Char('!')) && !text.translation.contains(QChar(0x00A1)))
                faults << where(text) + QStringLiteral(" has no opening ¡");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The table finds the texts as they stood before they were corrected, and leaves correct
    // Spanish alone, also where a word is right without its accent in another sense.
    void theTableFindsTheUnaccentedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wrong");
        // The expected string lists the faulty words in the order they stand in the sentence,
        // joined by a comma and a space. Here "linea" comes from the table and "funcion" from the
        // ending rule.
        QTest::newRow("line and function")
            << "Eliminar esta linea requiere la funcion POS 1." << R"("linea" for "línea", "funcion" for "función")";
        QTest::newRow("years") << "revisar lineas de los ultimos dos anos."
                               << R"("lineas" for "líneas", "ultimos" for "últimos", "anos" for "años")";
        QTest::newRow("connect, capitals kept") << "Conectese e intentelo de nuevo."
                                                << R"("Conectese" for "conéctese", "intentelo" for "inténtelo")";
        QTest::newRow("more") << "por mas de R 200.00." << R"("mas" for "más")";
        // The delimiter t is needed because the text holds a closing parenthesis followed by a
        // quotation mark, which would end a plain raw string early.
        QTest::newRow("informal") << "Introduce un nombre." << R"t("Introduce" for "introduzca (usted)")t";
        // "esta" alone is accepted, so this fault can come only from the phrase table.
        QTest::newRow("is not") << "La factura ya no esta disponible." << R"("no esta" for "no está")";
        QTest::newRow("any -ion word") << "COTIZACION" << R"("COTIZACION" for "cotización")";
        QTest::newRow("correct: this, only, record, failure")
            << "Esta etiqueta solo tiene un registro; el fallo de esta sesión no está aquí." << "";
        QTest::newRow("correct: plural of -ión") << "Las transacciones y devoluciones de las sesiones." << "";
        QTest::newRow("correct: opening marks") << "¿Cerrar este turno?" << "";
    }

    void theTableFindsTheUnaccentedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, wrong);
        QCOMPARE(wrongSpellingsIn(text).join(QLatin1String(", ")), wrong);
    }

    void messageBoxButtonsAreSpanish()
    {
        installAppLocalization(QLocale(QLocale::Spanish));
        QVERIFY2(qtCatalogueInstalled(), "qtbase_es.qm missing: install qt6-translations-l10n");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("Aceptar"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
        // The ampersand marks the keyboard shortcut and is not part of the visible word, so it is
        // stripped before comparing.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sí"));
    }

    void printDialogIsSpanish()
    {
        installAppLocalization(QLocale(QLocale::Spanish));
        QPrinter printer;
        QPrintDialog dialog(&printer);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Imprimir"));
        QStringList buttons;
        // The search goes through nested children too, so buttons that sit inside a button box
        // rather than directly in the dialog are found.
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            buttons << button->text().remove(QLatin1Char('&'));
        QVERIFY2(buttons.contains(QStringLiteral("Imprimir")), qPrintable(buttons.join(QLatin1String(", "))));
        QVERIFY2(buttons.contains(QStringLiteral("Cancelar")), qPrintable(buttons.join(QLatin1String(", "))));

        // The second dialog is built after the switch, because its title is what shows that
        // English took effect; the first is no longer looked at.
        installAppLocalization(QLocale(QLocale::English));
        QPrintDialog english(&printer);
        QCOMPARE(english.windowTitle(), QStringLiteral("Print"));
    }
};

QTEST_MAIN(TestSpanishTexts)
#include "tst_spanish_texts.moc"
