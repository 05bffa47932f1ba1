#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace valtora {

class AuthHero;
class CompanyScrollColumn;
class CompanyTopBar;

// The layout of the terminal registration and employee sign-in pages: the page surface with a top
// bar (no user, no subtitle, no menu, no sign-out) and a body laid out by its own width: below
// 920 px the child alone, centred, at most 520 px wide, in a vertically scrolling area; from
// 920 px the hero panel taking the remaining width and the child in a scrolling column exactly
// 520 px wide (a glass card child is 520 px wide; the column also holds its shadow).
class CompanyAuthFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFromBodyWidth = 920;
    static constexpr int formWidth = 520;

    CompanyAuthFrame(QWidget* child, const QIcon& icon, const QString& headline, const QString& message,
                     QWidget* parent = nullptr);

    CompanyTopBar* topBar() const { return topBar_; }
    AuthHero* hero() const { return hero_; }
    CompanyScrollColumn* formColumn() const { return column_; }
    // The area below the top bar whose width decides the layout ("company_auth_frame_body").
    QWidget* body() const { return body_; }
    bool isWide() const;

    // Texts come from the page, which knows the language.
    void setHeadline(const QString& headline);
    void setMessage(const QString& message);

private:
    friend class AuthFrameBody;
    void layOutForBodyWidth(int width);

    CompanyTopBar* topBar_;
    QWidget* body_;
    AuthHero* hero_;
    CompanyScrollColumn* column_;
};

} // namespace valtora
