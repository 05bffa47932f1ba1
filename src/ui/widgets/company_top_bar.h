#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace valtora {

class CompanyElidedLabel;
class CompanyMark;
class TopBarIdentity;

// What the top bar shows; every part is absent unless given.
struct CompanyTopBarOptions {
    std::optional<QString> userName;
    std::optional<QString> subtitle;
    std::function<void()> onOpenNavigation; // a menu button when given
    std::function<void()> onSignOut;        // a sign-out control when given
    bool canSignOut = true;                 // the sign-out control is enabled only while true
    QString signOutRefusal;                 // why sign-out is refused: the disabled control's tooltip
};

// The bar across the top of the signed-in and sign-in pages ("app_top_bar"): a rounded dark bar,
// 68 px tall, with a horizontal gradient from espresso toward bronze, and one row: menu button,
// compact mark, title and subtitle, then (wide only) the signed-in user, the sign-out control and
// (wide only, without a user) the "LOCAL MODE" badge. The bar is compact below 720 px of its own
// width; there sign-out is an icon button with its label as tooltip.
class CompanyTopBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 68;
    static constexpr int compactBelowWidth = 720;

    explicit CompanyTopBar(CompanyTopBarOptions options = {}, QWidget* parent = nullptr);

    const CompanyTopBarOptions& options() const { return options_; }
    void setOptions(CompanyTopBarOptions options);
    void setCanSignOut(bool canSignOut);

    bool isCompact() const;

    // Same in both languages.
    static QString title();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void retranslate();

    CompanyTopBarOptions options_;
    QToolButton* menuButton_;
    CompanyMark* mark_;
    CompanyElidedLabel* titleLabel_;
    CompanyElidedLabel* subtitleLabel_;
    TopBarIdentity* identity_;
    QPushButton* signOutButton_;
    QLabel* localModeBadge_;
};

} // namespace valtora
