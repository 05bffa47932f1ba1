#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace valtora {

// A small information glyph and a sentence beside it.
class InformationNote : public QWidget {
    Q_OBJECT

public:
    explicit InformationNote(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    QLabel* text_;
};

} // namespace valtora
