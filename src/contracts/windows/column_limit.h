#pragma once
// Entry fields sized from the register's table layouts: a field never takes more than the
// column it fills holds (nothing is cut when it is stored), and its tooltip says how much
// that is. A paste that would not fit is refused aloud, never cut.

#include <QString>

class QAction;
class QLineEdit;
class QWidget;

namespace tolvan {

// "Cel mult 40 de caractere", "Cel mult 5 caractere".
QString CharacterLimitText(int characters);

// Typing stops at the width of character column `column` of `table`, or at `shorter` when
// the editor keeps the field shorter than its column; the tooltip says the limit, and a
// paste past it is refused (GuardPastes).
void LimitToColumn(QLineEdit* field, const QString& table, const QString& column,
                   int shorter = 0);
// The message of a paste that does not fit: "Textul lipit nu incape. Cel mult 40 de
// caractere."
QString PasteTooLongText(int characters);

// Pastes into `field` (the paste keys, the context menu, the middle button, a drop) that
// would leave more than its maxLength are refused with the problem balloon naming the
// limit, where the toolkit would keep only the beginning without a word. A field with a
// validator that rewrites what it is given ("1.234.567,89" becoming "1234567.89") is judged
// on the rewritten text.
void GuardPastes(QLineEdit* field);

// Whether `action` of a line edit's standard context menu is its "Paste".
bool isPasteAction(const QAction* action);

// Only the tooltip, for a field that holds its text to the column by itself (a text box).
void ShowColumnLimit(QWidget* widget, const QString& table, const QString& column);

}  // namespace tolvan
