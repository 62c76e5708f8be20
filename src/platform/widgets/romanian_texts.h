#pragma once
// The toolkit's own texts (file dialogs, standard buttons, the edit menu of a field) in
// Romanian, as the program's own texts are. The toolkit ships no Romanian translation of
// them, so the program carries the ones its windows show.

#include <QTranslator>

namespace tolvan {

class RomanianToolkitTexts : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    // The Romanian text of a toolkit text, or an empty text for one it does not know (the
    // toolkit then shows its own).
    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
};

// Installs the toolkit's Romanian texts in the application: a "qtbase_ro" translation from
// the toolkit's translations folder when the system has one, and the program's own above it.
void InstallRomanianTexts();

}  // namespace tolvan
