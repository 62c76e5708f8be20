/*
 * Converts numbers held as text into Romanian words, checks identification codes, phone numbers
 * and e-mail addresses, cleans text and filters, and builds the operator's name. groupToWords
 * turns one three-digit group into words, and wholeToWords applies it to each group and then
 * adjusts the final word for the wanted ending. AmountInWords and NumberToWords only split and
 * tidy the input before that. The code checks work on digits alone and share weightedSum for their
 * check digits.
 */
#include "startup/core/helpers.h"

#include <QDate>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>
#include <cmath>

namespace tolvan {

namespace {

const char* const kDigitWords[] = {"zero",  "una",  "doua",  "trei", "patru",
                                   "cinci", "sase", "sapte", "opt",  "noua"};

QString digitWord(QChar digit) {
    // Only ever called with '0' to '9', so digitValue indexes the ten words directly.
    return QString::fromLatin1(kDigitWords[digit.digitValue()]);
}

// Three digits to words; empty for "000".
QString groupToWords(const QString& group) {
    QString words;
    // The group always has three digits. A hundreds digit of 1 gives "unasuta", and 0 adds
    // nothing.
    const QChar h = group[0];
    if (h == u'1')
        words += QStringLiteral("unasuta");
    else if (h != u'0')
        words += digitWord(h) + QStringLiteral("sute");

    const int tens = group[1].digitValue();
    const int units = group[2].digitValue();
    // Tens and units are read together: "216" gives "douasute" then "saisprezece", and "040" gives
    // "patruzeci" with no "si".
    const int t = tens * 10 + units;
    if (t >= 1 && t <= 9)
        words += digitWord(group[2]);
    else if (t == 10)
        words += QStringLiteral("zece");
    else if (t == 11)
        words += QStringLiteral("unsprezece");
    else if (t == 12)
        words += QStringLiteral("doisprezece");
    else if (t == 16)
        words += QStringLiteral("saisprezece");
    else if (t >= 13 && t <= 19)
        words += digitWord(group[2]) + QStringLiteral("sprezece");
    else if (t >= 20) {
        words += digitWord(group[1]) + QStringLiteral("zeci");
        if (units != 0)
            words += QStringLiteral("si") + digitWord(group[2]);
    }
    return words;
}

enum class Ending { None, UnuOnly, Masculine };

// The digits of a whole number in words. Characters that are not digits are left out, so
// a stray sign or blank never reaches the digit table.
QString wholeToWords(const QString& number, Ending ending) {
    QString digits;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    while (digits.size() % 3 != 0) digits.prepend(u'0');

    // The table is indexed by the count of groups from the right: 2 is thousands, 3 millions, 4
    // billions. The last group, and any group beyond the fourth, gets no group word.
    static const char* const kGroupWords[] = {"", "", "mii", "milioane", "miliarde"};
    // The digits are padded to whole groups: "1234" becomes "001234", two groups, giving "unamii"
    // and "douasutetreizecisipatru".
    const qsizetype groups = digits.size() / 3;
    QString words;
    for (qsizetype g = 0; g < groups; ++g) {
        const QString part = groupToWords(digits.mid(g * 3, 3));
        // An all-zero group adds nothing, not even its group word, so "1000000" gives only
        // "unamilioane".
        if (part.isEmpty())
            continue;
        const qsizetype k = groups - g;
        words += part;
        if (k >= 2 && k <= 4)
            words += QString::fromLatin1(kGroupWords[k]);
    }
    // Input with no digits at all, or only zeros, gives "zero".
    if (words.isEmpty())
        words = QStringLiteral("zero");

    if (ending == Ending::None)
        return words;
    // Only the end of the words changes. A final "una" becomes "unu" for both endings. For
    // masculine, a final "doua" becomes "doi", so 22 gives "douazecisidoi".
    if (words.endsWith(QStringLiteral("una"))) {
        words.back() = u'u';
    } else if (ending == Ending::Masculine && words.size() > 3 &&
               words.endsWith(QStringLiteral("doua"))) {
        words.chop(4);
        words += QStringLiteral("doi");
    }
    return words;
}

QString withLeadingZero(QString text) {
    if (text.isEmpty())
        return QStringLiteral("0");
    // ".5" becomes "0.5", so the whole part is never empty.
    if (text.startsWith(u'.'))
        text.prepend(u'0');
    return text;
}

bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int weightedSum(const QString& digits, const char* weights) {
    int s = 0;
    // The weights are digit characters in a zero-terminated string, and the digits must be at
    // least as long as the weights.
    for (int i = 0; weights[i] != 0; ++i) s += digits[i].digitValue() * (weights[i] - '0');
    return s;
}

bool emailCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_';
}

}  // namespace

QString AmountInWords(const QString& amount) {
    // The program never groups digits; "," is the grouping character of its fixed format.
    QString text = amount.trimmed();
    text.remove(u',');
    text = withLeadingZero(text);
    QString lei = text;
    QString bani = QStringLiteral("0");
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        lei = text.left(dot);
        // At most two decimals are taken, and a single one is padded: ".5" gives "50", so 1234.5
        // reads "cincizeci bani", and "0.125" gives "12".
        bani = text.mid(dot + 1, 2).leftJustified(2, u'0');
    }
    return wholeToWords(lei, Ending::Masculine) + QStringLiteral(" lei si ") +
           wholeToWords(bani, Ending::Masculine) + QStringLiteral(" bani");
}

QString NumberToWords(const QString& number, int form) {
    QString text = number.trimmed();
    text.remove(u',');
    text = withLeadingZero(text);
    const qsizetype dot = text.indexOf(u'.');
    // Decimals are dropped without rounding, so "7.9" reads as seven.
    if (dot >= 0)
        text.truncate(dot);
    const Ending ending = form == 1   ? Ending::Masculine
                          : form == 3 ? Ending::UnuOnly
                                      : Ending::None;
    return wholeToWords(text, ending);
}

bool IsValidCif(const QString& text) {
    QString code = text.toUpper();
    code.remove(u' ');
    if (code.size() < 3)
        return false;
    while (!code.isEmpty() && !(code[0] >= u'0' && code[0] <= u'9')) code.remove(0, 1);
    if (code.size() < 3 || code.size() > 10 || !allDigits(code))
        return false;
    // The code is padded to ten digits so the nine weights meet the first nine. The tenth is the
    // check digit, which must equal the weighted sum times 10 modulo 11, with 10 read as 0. For
    // "RO 123" the code is "0000000123", the sum is 1*3 + 2*2 = 7, 70 % 11 = 4, and 3 is not 4, so
    // it fails.
    code = code.rightJustified(10, u'0');
    const int s = weightedSum(code, "753217532");
    return code[9].digitValue() == (s * 10 % 11) % 10;
}

bool IsValidCnp(const QString& text) {
    if (text.size() != 13 || !allDigits(text))
        return false;
    const QChar first = text[0];
    if (first != u'1' && first != u'2' && first != u'5' && first != u'6' && first != u'9')
        return false;
    // A first digit of 1 or 2 means the 1900s; 5, 6 and 9 are all read as the 2000s.
    const int century = (first == u'1' || first == u'2') ? 1900 : 2000;
    const int year = century + text.mid(1, 2).toInt();
    const int month = text.mid(3, 2).toInt();
    const int day = text.mid(5, 2).toInt();
    // The date held in the second to seventh digits must exist, so a 30 February fails.
    if (!QDate::isValid(year, month, day))
        return false;
    // The check digit is the weighted sum modulo 11, with 10 read as 1.
    int r = weightedSum(text, "279146358279") % 11;
    if (r == 10)
        r = 1;
    return text[12].digitValue() == r;
}

bool IsValidPhone(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    // Only the digits count, so "0722 123 456" passes.
    if (digits.size() != 10)
        return false;
    return digits.startsWith(QStringLiteral("07")) || digits.startsWith(QStringLiteral("03")) ||
           digits.startsWith(QStringLiteral("02")) || digits.startsWith(QStringLiteral("01"));
}

bool IsValidEmail(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    // The local part needs at least three characters. A second "@" fails the character check
    // below.
    if (at < 3)
        return false;
    const QString local = text.left(at);
    const QString domain = text.mid(at + 1);
    if (domain.size() < 5)
        return false;
    for (const QChar c : local + domain) {
        if (!emailCharacter(c))
            return false;
    }
    const qsizetype dot = domain.indexOf(u'.');
    if (dot < 0)
        return false;
    // This counts the characters after the domain's first dot: "abc.ro" gives 2 and passes.
    const qsizetype rest = domain.size() - dot - 1;
    return rest == 2 || rest == 3;
}

double RoundWhole(double x) {
    // Halves go up for positive numbers, and negatives are truncated towards zero: 2.5 gives 3,
    // -2.5 gives -2, and -2.7 gives -2.
    return std::trunc(x + 0.5);
}

namespace {

// Control characters (U+0000..U+001F, U+007F) show as nothing or as boxes, and a reader of the
// tables or of a document may take them for structure. A line break or tab keeps the words
// apart: in one line it becomes a space; in a memo it stays. Every other one is dropped.
QString cleaned(const QString& text, bool keepLines) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Everything from U+0020 upwards except U+007F is kept, non-Latin letters included.
        if (u >= 0x20 && u != 0x7f)
            result += c;
        else if (u == u'\n' || u == u'\r' || u == u'\t')
            result += keepLines ? c : QChar(u' ');
    }
    result = result.trimmed();
    // The replacement repeats until no double space remains, so a run of any length ends as one
    // space.
    while (result.contains(QStringLiteral("  ")))
        result.replace(QStringLiteral("  "), QStringLiteral(" "));
    result.remove(u'"');
    return result;
}

}  // namespace

QString CleanText(const QString& text) {
    return cleaned(text, false);
}

QString CleanMemoText(const QString& text) {
    return cleaned(text, true);
}

QString JoinConditions(const QString& filter) {
    QString result = filter.trimmed();
    // Only an adjacent ")(" is joined; ") (" with a space between stays as it is.
    result.replace(QStringLiteral(")("), QStringLiteral(") AND ("));
    return result;
}

QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement) {
    if (searched.isEmpty())
        return text;
    QString result = text;
    result.replace(searched, replacement, Qt::CaseSensitive);
    return result;
}

QString OperatorName() {
    const QString host = QSysInfo::machineHostName().left(15);
    QString user;
    // The account name comes from the effective user id. USER is used only when no account name is
    // found.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        user = QString::fromLocal8Bit(entry->pw_name);
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("Unknown");
    return host + QStringLiteral(" - ") + user;
}

}  // namespace tolvan
