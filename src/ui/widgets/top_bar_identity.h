#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace valtora {

class CompanyElidedLabel;

// Who is signed in, in the top bar: a round gold avatar with the first character of the trimmed
// name upper-cased ("?" for a blank name), then the name as given, one line, at most 180 px.
class TopBarIdentity : public QWidget {
    Q_OBJECT

public:
    explicit TopBarIdentity(const QString& name = {}, QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    // The letter in the avatar.
    QString avatarLetter() const;

    static QString avatarLetterOf(const QString& name);

private:
    QString name_;
    QLabel* avatar_;
    CompanyElidedLabel* nameLabel_;
};

} // namespace valtora
