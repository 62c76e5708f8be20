#pragma once

#include <QString>

class QComboBox;

namespace tolvan {

// Selects the item whose text equals `text` exactly; when there is none, the combo box
// ends with no item selected (index -1).
void SelectComboItem(QComboBox* combo, const QString& text);

}  // namespace tolvan
