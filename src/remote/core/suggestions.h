#pragma once
// A suggestion sent to the maker: the sender's fields checked, the query built as the
// maker's page reads it, one HTTP GET, and the page's answer.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tolvan {

struct Suggestion {
    QString name;      // "Numele dvs."
    QString locality;  // "Localitate / Judet"
    QString phone;     // "Telefon"
    QString email;     // "Email"
    QString text;      // "Sugestia dvs.", several lines
};

enum class SuggestionField { None, Name, Phone, Email, Text };

struct SuggestionCheck {
    SuggestionField field = SuggestionField::None;  // the wrong field, or None
    QString message;                                 // its balloon text
    QString query;                                   // when every field is right
};

// Cleans the name and telephone in `s` as the window shows them, checks the fields in order
// (name of 3 characters or more, telephone, e-mail, at least 10 characters of suggestion) and
// builds the query: fields joined as the page expects, cleaned, blanks as "+", "@" "/" "{" "}"
// as %40 %2F %7B %7D, the suggestion's lines joined by "%0D%0A". Nothing else is escaped.
SuggestionCheck CheckSuggestion(Suggestion& s);

// ServiceUrl() + "/sugestii.php?" + query.
QUrl SuggestionUrl(const QString& query);

// GET of the URL into "rezultat.txt" of the program folder (deleted afterwards); true when
// the answer, its lines cleaned and joined, contains "SUCCES".
bool SendSuggestion(const QUrl& url);

// The machine settings that remember the sender after a confirmed suggestion.
Suggestion LoadRememberedSender();
void RememberSender(const Suggestion& s);

}  // namespace tolvan
