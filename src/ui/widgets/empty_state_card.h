#pragma once

#include "ui/widgets/company_glass_card.h"

#include <QIcon>
#include <QString>

class QLabel;

namespace valtora {

// What a back-office screen shows where a list or result is still empty: a glass card (padding 32)
// holding, centred, the icon at 32 px in bronze, 12 px below it the title in title large, and 8 px
// below that the message in body medium.
class EmptyStateCard : public CompanyGlassCard {
    Q_OBJECT

public:
    EmptyStateCard(const QIcon& icon, const QString& title, const QString& message, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);

private:
    QLabel* title_;
    QLabel* message_;
};

} // namespace valtora
