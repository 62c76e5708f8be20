/*
 * Selects a combo box item by exact, case-sensitive text; a null combo box is ignored.
 */
#include "platform/widgets/combohelpers.h"

#include <QComboBox>

namespace tolvan {

void SelectComboItem(QComboBox* combo, const QString& text) {
    if (!combo)
        return;
    // findText gives -1 when nothing matches, which clears the current item.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace tolvan
