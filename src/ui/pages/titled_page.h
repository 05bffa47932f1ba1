#pragma once

#include <QIcon>
#include <QPointer>
#include <QScrollArea>
#include <QString>

class QLabel;

namespace valtora {

// The page frame of a back-office screen: a vertically scrolling area (padding 24 left, top and
// right, 32 at the bottom) whose content is centred and at most 1440 px wide. The content is a
// header row (the icon in bronze on a gold tile, then the title in headline medium and the subtitle
// in body large) and, 24 px below it, the screen's own body stretched to the content width. The
// control that takes the focus is scrolled into sight.
class TitledPage : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int maxContentWidth = 1440;

    TitledPage(const QString& title, const QString& subtitle, const QIcon& icon, QWidget* child,
               QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Takes the new body over; the previous one is deleted.
    void setChild(QWidget* child);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

private:
    class ContentBox;

    ContentBox* content_;
    QLabel* title_;
    QLabel* subtitle_;
    QPointer<QWidget> child_;
};

} // namespace valtora
