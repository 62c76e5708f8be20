#pragma once
// Small helpers shared by the program's windows.

#include <QValidator>

class QWidget;

namespace tolvan {

// Moves a top-level window to the centre of the screen it is on (the primary screen
// when it is not on one yet), as every dialog of the program opens.
void CenterOnScreen(QWidget* window);

// Turns what is typed into upper case (names, codes and passwords are typed that way);
// accepts everything else.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

}  // namespace tolvan
