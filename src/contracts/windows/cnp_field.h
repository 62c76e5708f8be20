#pragma once
// A read-only field holding a personal numeric code (CNP, 13 digits). The program sets
// the text and reads whether it is valid, the birth date and the sex, as the written
// contract reads them (contracts/core/personal_code.h).

#include <QDate>
#include <QLineEdit>
#include <QString>

namespace tolvan {

class CnpField : public QLineEdit {
    Q_OBJECT
public:
    explicit CnpField(QWidget* parent = nullptr);

    // What Corect answers for an empty text.
    bool AcceptGol() const { return m_acceptGol; }
    void setAcceptGol(bool accept) { m_acceptGol = accept; }

    // The text is a valid code: first digit 1, 2, 5-9, an existing birth date and the
    // right check digit.
    bool Corect() const;
    // The birth date read from the code; 1 January 1900 when its digits make no date;
    // a null date for a text of 6 characters or fewer.
    QDate NascutLa() const;
    // "masculin" or "feminin".
    QString Sex() const;

    // The same answers for any text (the field's answers are these of its text).
    static bool Corect(const QString& code, bool acceptGol);
    static QDate NascutLa(const QString& code);
    static QString Sex(const QString& code);

private:
    bool m_acceptGol = false;
};

}  // namespace tolvan
