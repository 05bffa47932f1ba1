#include "ui/dialogs/confirmation_question.h"

#include <QMessageBox>
#include <QPushButton>

namespace valtora {

bool askForConfirmation(QWidget* parent, const ConfirmationQuestion& question)
{
    QMessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton, parent);
    box.setObjectName(question.objectName);
    // Plain text: a caller's text may carry an amount or a name, never markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* accept = box.addButton(question.acceptText, QMessageBox::AcceptRole);
    accept->setObjectName(question.objectName + QStringLiteral("_accept"));
    QPushButton* keep = box.addButton(QMessageBox::Cancel);
    keep->setObjectName(question.objectName + QStringLiteral("_cancel"));
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == accept;
}

} // namespace valtora
