/*
 * Checks a suggestion and sends it to the maker's page. CheckSuggestion cleans and checks the
 * fields in order, stops at the first wrong one and, when all are right, builds the query.
 * SuggestionUrl puts that query behind the service address, which also percent-encodes its
 * non-ASCII bytes. SendSuggestion does the GET and looks for the page's success word.
 * LoadRememberedSender and RememberSender keep the sender's fields in machine settings between
 * uses.
 */
#include "remote/core/suggestions.h"

#include "platform/net/http_get.h"
#include "platform/text/cp1250.h"
#include "remote/core/remote_settings.h"
#include "startup/core/appstate.h"
#include "startup/core/helpers.h"
#include "startup/core/settings.h"

#include <QFile>

namespace tolvan {

SuggestionCheck CheckSuggestion(Suggestion& s) {
    SuggestionCheck check;
    // The cleaned name, and then the cleaned phone, are written back into the caller's `s`, even
    // when a later check fails.
    s.name = CleanText(s.name);
    if (s.name.size() <= 2) {
        check = {SuggestionField::Name, QStringLiteral("Nume incorect!"), {}};
        return check;
    }
    s.phone = CleanText(s.phone);
    if (!IsValidPhone(s.phone)) {
        check = {SuggestionField::Phone, QStringLiteral("Telefon incorect!"), {}};
        return check;
    }
    // The e-mail is checked as typed; it is not cleaned first.
    if (!IsValidEmail(s.email)) {
        check = {SuggestionField::Email, QStringLiteral("Email incorect!"), {}};
        return check;
    }
    QString normalised = s.text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    for (QString& line : lines)
        line = CleanText(line);
    const QString text = lines.join(QStringLiteral("%0D%0A"));
    // The joined text holds 6 × (n − 1) separator characters, so this requires at least 10
    // characters of content in total, whatever the line count. For example, "abcde" and "fghij"
    // give 5 + 6 + 5 = 16 against 6 × 2 + 4 = 16, which is accepted.
    if (text.size() < 6 * lines.size() + 4) {
        check = {SuggestionField::Text, QStringLiteral("Sugestia dvs e prea scurta!"), {}};
        return check;
    }
    // The "%0D%0A" separators are already in `text`, so their "%" signs reach the query unchanged.
    // Only the replacements below are applied after that.
    QString query = CleanText(QStringLiteral("nume=TOLVAN : ") + s.name + QStringLiteral("&comuna=") +
                              s.locality + QStringLiteral("&telefon_fax=") + s.phone +
                              QStringLiteral("&mail=") + s.email + QStringLiteral("&produs=") + text);
    // Blanks become "+" only after the whole query has been cleaned.
    query.replace(u' ', u'+');
    query = ReplaceAll(query, QStringLiteral("@"), QStringLiteral("%40"));
    query = ReplaceAll(query, QStringLiteral("/"), QStringLiteral("%2F"));
    query = ReplaceAll(query, QStringLiteral("{"), QStringLiteral("%7B"));
    query = ReplaceAll(query, QStringLiteral("}"), QStringLiteral("%7D"));
    check.query = query;
    return check;
}

QUrl SuggestionUrl(const QString& query) {
    return ServiceAddress(QStringLiteral("/sugestii.php"), query);
}

bool SendSuggestion(const QUrl& url) {
    // A fixed file name in the program folder, so each send overwrites the previous answer.
    const QString file = appState().programFolder + QStringLiteral("/rezultat.txt");
    if (net::DownloadToFile(url, file) != net::DownloadDone)
        return false;
    QFile f(file);
    QString answer;
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            // Each line is read up to 64 KiB, its line break is stripped, and the lines are joined
            // with nothing between them. Because of that, a word split across two lines still
            // matches.
            QByteArray line = f.readLine(64 * 1024);
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            answer += CleanText(text::fromCp1250(line));
        }
    }
    f.close();
    QFile::remove(file);
    // A failed open leaves the answer empty, so the result is false.
    return answer.contains(QStringLiteral("SUCCES"));
}

Suggestion LoadRememberedSender() {
    Suggestion s;
    s.name = ReadMachineSetting(QStringLiteral("SugestieNume"));
    s.locality = ReadMachineSetting(QStringLiteral("SugestieComuna"));
    s.phone = ReadMachineSetting(QStringLiteral("telefon_fax"));
    s.email = ReadMachineSetting(QStringLiteral("mail"));
    return s;
}

// Writes the same four keys that LoadRememberedSender reads.
void RememberSender(const Suggestion& s) {
    WriteMachineSetting(QStringLiteral("SugestieNume"), s.name);
    WriteMachineSetting(QStringLiteral("telefon_fax"), s.phone);
    WriteMachineSetting(QStringLiteral("mail"), s.email);
    WriteMachineSetting(QStringLiteral("SugestieComuna"), s.locality);
}

}  // namespace tolvan
