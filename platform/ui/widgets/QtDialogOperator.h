#pragma once

#include "platform/ui/Operator.h"

#include <QFont>
#include <QSize>
#include <QString>

namespace platform {

// Whether a message box with this text fits a screen area of this size; a text that does
// not is shown in a window whose text scrolls.
bool messageFits(const QString &text, const QFont &font, const QSize &area);

// The desktop's operator: Qt message and input boxes with VB's buttons and answers. A
// message too long for the screen keeps its buttons on the screen and scrolls its text.
class QtDialogOperator : public OperatorService {
public:
    Reply ask(const Question &question) override;
};

} // namespace platform
