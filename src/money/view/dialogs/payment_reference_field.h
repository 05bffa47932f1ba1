#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace valtora {

// The reference of a tender: a caption over the field and, for a card keyed in by hand, a note on
// what to type. A card keyed in by hand takes its last four digits and nothing else; every other
// tender takes free text.
class PaymentReferenceField : public QWidget {
    Q_OBJECT

public:
    enum class Kind { reference, creditNoteNumber, cardLastDigits };

    explicit PaymentReferenceField(QWidget* parent = nullptr);

    // What is typed, without the white space around it.
    QString text() const;
    QLineEdit* field() const { return field_; }
    void setKind(Kind kind);
    // Empties the field without emitting textChanged.
    void clearQuietly();

signals:
    void textChanged();

private:
    QLabel* caption_;
    QLineEdit* field_;
    QLabel* note_;
};

} // namespace valtora
