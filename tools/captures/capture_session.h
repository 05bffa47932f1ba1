#pragma once

// What every capture program shares: the company theme, the language, and saving a view as a PNG
// file the way it appears on screen.
//
//   int main(int argc, char** argv)
//   {
//       QApplication application(argc, argv);
//       valtora::capture::CaptureSession session;
//       for (const QString& language : session.languages()) {
//           session.useLanguage(language);
//           SomePage page;
//           session.save(page, QSize(1280, 800), QStringLiteral("some_page"));
//       }
//       return session.finish();
//   }

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace valtora::capture {

class CaptureSession {
public:
    // Applies the company theme to the application (which must exist) and takes the output folder
    // from VALTORA_CAPTURE_DIR, else "captures" in the working folder; the folder is created.
    CaptureSession();

    QString folder() const { return folder_; }
    // "en" and "es".
    static QStringList languages();
    // Makes the language the application's and lets every widget retranslate.
    void useLanguage(const QString& language);
    QString language() const { return language_; }

    // Shows the view as a window of the size, lets it lay out and paint, and writes what it drew
    // to <folder>/<name>_<language>.png. A failure is reported on stderr and remembered.
    bool save(QWidget& view, const QSize& size, const QString& name);
    // Counts a file the program wrote itself (a page drawn from a PDF, say).
    void noteWritten(const QString& file);

    // The exit status: 0 when every capture was written, else 1.
    int finish() const;

private:
    QString folder_;
    QString language_ = QStringLiteral("en");
    int written_ = 0;
    int failed_ = 0;
};

} // namespace valtora::capture
