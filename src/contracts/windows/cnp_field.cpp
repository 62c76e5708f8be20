/*
 * Each instance answer passes the field's current text to the matching static function, which
 * calls the personal-code routines; only the validity check also uses the field's empty-text
 * setting.
 */
#include "contracts/windows/cnp_field.h"

#include "contracts/core/personal_code.h"

namespace tolvan {

CnpField::CnpField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setMaxLength(13);
}

bool CnpField::Corect() const {
    return Corect(text(), m_acceptGol);
}
QDate CnpField::NascutLa() const {
    return NascutLa(text());
}
QString CnpField::Sex() const {
    return Sex(text());
}

bool CnpField::Corect(const QString& code, bool acceptGol) {
    // An empty text never reaches the code check; the setting alone decides.
    return code.isEmpty() ? acceptGol : IsValidPersonalCode(code);
}

QDate CnpField::NascutLa(const QString& code) {
    return PersonalCodeBirthDate(code);
}

QString CnpField::Sex(const QString& code) {
    return PersonalCodeIsMasculine(code) ? QStringLiteral("masculin") : QStringLiteral("feminin");
}

}  // namespace tolvan
