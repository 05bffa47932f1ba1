#pragma once

#include <QIcon>
#include <QPushButton>

namespace valtora {

class CompanyProgressIndicator;

// The filled button that submits an access form. While busy it shows its busy text with a small
// turning indicator where its glyph was, and is disabled.
class AccessSubmitButton : public QPushButton {
    Q_OBJECT

public:
    explicit AccessSubmitButton(const QIcon& icon, QWidget* parent = nullptr);

    // The label for each case; the one shown follows the busy flag.
    void setTexts(const QString& idle, const QString& busy);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    CompanyProgressIndicator* progressIndicator() const { return indicator_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeIndicator();

    QIcon icon_;
    QString idleText_;
    QString busyText_;
    CompanyProgressIndicator* indicator_;
    bool busy_ = false;
};

} // namespace valtora
