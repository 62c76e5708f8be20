#pragma once
// Filling of RTF templates. A template is ordinary RTF in which placeholders such as
// "[NUME1]" stand where values go; the user may edit it in any word processor. The filler
// treats RTF as lines of 8-bit Windows-1250 text and relies on three things every word
// processor writes:
//   1. everything before the first line holding "\pard" is the header (fonts, colours,
//      styles, document information) and is copied unchanged;
//   2. the body runs from that "\pard" to the brace that closes the document's outer group;
//      counting "{" and "}" line by line finds that end;
//   3. a table row carries the tag "\irow" + its index (used by ReplicateRtfRows).
//
// Usage, one document at a time:
//   RtfFiller rtf;
//   rtf.setRTFSursa(templatePath);
//   if (!rtf.ChooseFreeDest(programFolder + "/DP")) ...
//   if (!rtf.BeginDocument()) show(rtf.lastError().text());
//   rtf.AddReplacement("[NRP]", "12");            // after BeginDocument, which clears
//   if (!rtf.WriteBody() || !rtf.FinishDocument()) show(rtf.lastError().text());
//   rtf.OpenDocument();
//
// The same work is available on bytes in memory: RtfTemplate::parse, RtfReplacements,
// RtfTemplate::header/body, fillRtf.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tolvan {

// What went wrong, and where: "ModCon3.rtf, octetul 812: ..." (offset -1: no place).
struct RtfError {
    QString file;        // full path, or the caller's name for a template held in memory
    qint64 offset = -1;  // byte offset in the template
    QString message;     // Romanian, no diacritics

    QString text() const;
};

// A value, or the error that prevented it.
template <class T>
struct RtfResult {
    std::optional<T> value;
    RtfError error;

    explicit operator bool() const { return value.has_value(); }
    static RtfResult fail(const QString& file, qint64 offset, const QString& message) {
        return {std::nullopt, {file, offset, message}};
    }
};

// The value text as it goes into the document, from a value as the program holds it:
// "\" -> "\\", "{" -> "(", "}" -> ")", so typed text can never open or close a group or
// start a control word; every letter beyond ASCII becomes "{\uc1\uN\'xx}" (its Unicode
// number, then its Windows-1250 byte for old readers), so the Romanian letters print right
// whatever code page and font charsets the template declares. A line break typed in a
// field (CR LF, LF or CR) becomes "\line ", a tab "\tab ": RTF readers ignore a bare line
// end, so "LINE1" and "LINE2" would print run together; other control characters are dropped.
QByteArray escapeRtfValue(const QString& value);

// Net count of group braces on a line of RTF: "{" minus "}", leaving out the escaped
// literal braces "\{" and "\}".
int rtfBraceDelta(const QByteArray& line);

// The ordered replacement list with its value cursor. ReplaceInLine's rules:
// - placeholders are found in one pass over the template's text, never in a value put in:
//   an address typed as "STR [NUME2]" prints as typed;
// - placeholders are found without regard to letter case;
// - an occurrence longer than 4 characters with no letter a-z in the template ("[JUDET]")
//   gets its value in upper case; "[DL]" never does;
// - an empty value prints as ".........." (ten dots);
// - a placeholder added k times in a row makes a line holding it come out k times (see
//   RtfFiller::WriteBody), the i-th copy with the i-th value; successive occurrences in
//   one line take successive values;
// - a placeholder without a value stays as typed.
class RtfReplacements {
public:
    RtfReplacements();
    ~RtfReplacements();
    RtfReplacements(const RtfReplacements&) = delete;
    RtfReplacements& operator=(const RtfReplacements&) = delete;

    // Appends a pair; an empty placeholder is ignored (it would match everywhere).
    void add(const QString& placeholder, const QString& value);
    void clear();
    void swap(RtfReplacements& other) noexcept;
    int size() const { return static_cast<int>(m_pairs.size()); }

    // One line of template text with the replacements applied; moves the value cursor.
    // Time linear in the line's length whatever the number of pairs.
    QByteArray replaceInLine(const QByteArray& line);

    // True while a placeholder added several times still has values for the current line.
    bool cursorActive() const { return m_cursor >= 0; }
    void resetCursor() { m_cursor = -1; }

private:
    struct Pair {
        QByteArray placeholder;  // Windows-1250, as registered
        QString value;           // unescaped: upper-casing comes first, then escaping
    };
    struct Matcher;
    const Matcher& matcher();

    QList<Pair> m_pairs;
    int m_cursor = -1;  // index of the next value of a repeated placeholder, or -1
    std::unique_ptr<Matcher> m_matcher;  // built from m_pairs on first use
};

// A template parsed from bytes: its lines and where the body starts.
class RtfTemplate {
public:
    // Refuses an empty template, one that is not RTF, one without "\pard", and one whose
    // braces do not close the document's group exactly at its end (a damaged file would
    // otherwise come out cut short or run on). `name` is used in the error.
    static RtfResult<RtfTemplate> parse(const QByteArray& bytes, const QString& name);

    // The header lines, each ended by CR LF; the line holding the first "\pard" contributes
    // its trimmed part before "\pard" when that is not empty.
    QByteArray header() const;

    // The body from the first "\pard" up to, not including, the closing brace of the
    // document, every line passed through `replacements`; clears the list at the end.
    QByteArray body(RtfReplacements& replacements) const;

private:
    QList<QByteArray> m_lines;  // without line ends
    int m_pardLine = 0;
    qsizetype m_pardPos = 0;
    int m_depthAtPard = 1;  // group depth just before the first "\pard"
};

// Header + body + the closing "}": a whole filled document from a template in memory.
RtfResult<QByteArray> fillRtf(const QByteArray& templateBytes, RtfReplacements& replacements,
                              const QString& name = QStringLiteral("sablon"));
// The template's body `pages` times in one document, "\page" between the copies, copy i
// filled with the replacements `fill(i, ...)` adds: documents printed together to be signed.
RtfResult<QByteArray> fillRtfPages(const QByteArray& templateBytes, int pages,
                                   const std::function<void(int page, RtfReplacements&)>& fill,
                                   const QString& name = QStringLiteral("sablon"));

// The filler of the windows that print documents: the source template and the output file,
// the replacement list, and the steps of one document. Each step opens and closes its
// files, so the document is complete on disk when FinishDocument returns.
class RtfFiller {
public:
    const QString& RTFSursa() const { return m_source; }
    void setRTFSursa(const QString& path) { m_source = path; }
    const QString& RTFDest() const { return m_dest; }
    void setRTFDest(const QString& path);

    // RTFDest := base + n + ".rtf" for the first n in 0..99 whose file is absent, or is a
    // stale output not open in another program and could be deleted (it is deleted), by the
    // rules of FreeNumberedFileName. False when all hundred are in use.
    bool ChooseFreeDest(const QString& base);

    // Creates RTFDest with the template's header and clears the replacement list. False,
    // with nothing written, when the template is missing, empty, damaged or has no "\pard",
    // when RTFDest is the template itself, or when the output cannot be written.
    bool BeginDocument();

    // Appends a pair; the value is escaped when it is written (escapeRtfValue).
    void AddReplacement(const QString& placeholder, const QString& value);

    // One template line with the current replacements (RtfReplacements::replaceInLine).
    QByteArray ReplaceInLine(const QByteArray& line) { return m_replacements.replaceInLine(line); }

    // Appends the body with every replacement; clears the list. False when BeginDocument
    // did not start this output or it cannot be written; a half-written output is removed.
    bool WriteBody();

    // Appends the "}" that closes the document; clears the list. False as for WriteBody.
    bool FinishDocument();

    // Asks the user's word processor to open RTFDest (through interaction()). False when
    // RTFDest has no folder part or does not exist, or the opening failed.
    bool OpenDocument();

    const RtfError& lastError() const { return m_error; }

private:
    bool fail(const QString& file, qint64 offset, const QString& message);
    bool appendToDest(const QByteArray& bytes);

    QString m_source;
    QString m_dest;
    RtfReplacements m_replacements;
    std::optional<RtfTemplate> m_template;  // set by BeginDocument until FinishDocument
    RtfError m_error;
};

}  // namespace tolvan
