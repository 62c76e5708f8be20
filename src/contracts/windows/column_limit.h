#pragma once
// Entry fields sized from the register's table layouts: a field never takes more than the
// column it fills holds (nothing is cut when it is stored), and its tooltip says how much
// that is.

#include <QString>

class QLineEdit;
class QWidget;

namespace tolvan {

// "Cel mult 40 de caractere", "Cel mult 5 caractere".
QString CharacterLimitText(int characters);

// Typing stops at the width of character column `column` of `table`, or at `shorter` when
// the editor keeps the field shorter than its column; the tooltip says the limit.
void LimitToColumn(QLineEdit* field, const QString& table, const QString& column,
                   int shorter = 0);
// Only the tooltip, for a field that holds its text to the column by itself (a text box).
void ShowColumnLimit(QWidget* widget, const QString& table, const QString& column);

}  // namespace tolvan
