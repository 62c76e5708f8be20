#include "contracts/core/rtf_rows.h"

#include "platform/files/output_file.h"
#include "platform/text/cp1250.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <optional>

namespace tolvan {

namespace {

const QByteArray kRowTag = QByteArrayLiteral("\\irow");
const QByteArray kRowDefinition = QByteArrayLiteral("\\trowd");
const QByteArray kRowEnd = QByteArrayLiteral("\\row");
const QByteArray kParagraphReset = QByteArrayLiteral("\\pard");

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A place in the template: line index and byte position in that line.
struct Place {
    int line = -1;
    qsizetype pos = -1;
};

// The last row tag ("\irow" directly followed by digits; "\irowband" is not one) that
// starts before `limit`, or -1.
qsizetype lastRowTag(const QByteArray& line, qsizetype limit) {
    qsizetype found = -1;
    for (qsizetype pos = line.indexOf(kRowTag); pos >= 0 && pos < limit;
         pos = line.indexOf(kRowTag, pos + 1)) {
        const qsizetype after = pos + kRowTag.size();
        if (after < line.size() && isDigit(line[after]))
            found = pos;
    }
    return found;
}

// The first "\irow" + exactly `index` (not followed by another digit) at or after `from`.
qsizetype findRowTag(const QByteArray& line, const QByteArray& index, qsizetype from) {
    const QByteArray tag = kRowTag + index;
    for (qsizetype pos = line.indexOf(tag, from); pos >= 0; pos = line.indexOf(tag, pos + 1)) {
        const qsizetype after = pos + tag.size();
        if (after >= line.size() || !isDigit(line[after]))
            return pos;
    }
    return -1;
}

// Whether the control word `word` stands at `pos` (and not a longer one, as "\rowd").
bool controlWordAt(const QByteArray& line, qsizetype pos, const QByteArray& word) {
    if (line.mid(pos, word.size()) != word)
        return false;
    const qsizetype after = pos + word.size();
    return after >= line.size() || !isLetter(line[after]);
}

// The last control word `word` that starts before `limit`, or -1.
qsizetype lastControlWord(const QByteArray& line, const QByteArray& word, qsizetype limit) {
    qsizetype found = -1;
    for (qsizetype pos = line.indexOf(word); pos >= 0 && pos < limit;
         pos = line.indexOf(word, pos + 1))
        if (controlWordAt(line, pos, word))
            found = pos;
    return found;
}

// For a table without row tags: after the first "\row" from `from`, the "\trowd" of the
// next row when only blanks, braces and "\pard" stand between; nullopt when the table ends
// with that row.
std::optional<Place> nextRowDefinition(const QList<QByteArray>& lines, Place from) {
    bool rowEnded = false;
    for (int line = from.line; line < lines.size(); ++line) {
        const QByteArray& text = lines[line];
        qsizetype pos = line == from.line ? from.pos : 0;
        if (!rowEnded) {
            while ((pos = text.indexOf(kRowEnd, pos)) >= 0 && !controlWordAt(text, pos, kRowEnd))
                ++pos;
            if (pos < 0)
                continue;
            rowEnded = true;
            pos += kRowEnd.size();
        }
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == ' ' || c == '\t' || c == '{' || c == '}')
                ++pos;
            else if (controlWordAt(text, pos, kParagraphReset))
                pos += kParagraphReset.size();
            else if (controlWordAt(text, pos, kRowDefinition))
                return Place{line, pos};
            else
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Every "*" replaced by the row number, except the "\*" that marks an optional destination
// (a word processor may put one in a cell; numbering it would break the group).
QByteArray numberRow(const QByteArray& line, const QByteArray& number) {
    QByteArray out;
    out.reserve(line.size() + 8);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            out += c;
            out += line[++i];
        } else if (c == '*') {
            out += number;
        } else {
            out += c;
        }
    }
    return out;
}

QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

}  // namespace

RtfResult<QByteArray> replicateRtfRows(const QByteArray& rtf, const QByteArray& marker,
                                       int extraRows, const QString& name) {
    using R = RtfResult<QByteArray>;
    QList<QByteArray> lines = splitLines(rtf);
    const QString markerText = text::fromCp1250(marker);

    int markerLine = -1;
    for (int i = 0; i < lines.size() && !marker.isEmpty(); ++i)
        if (lines[i].contains(marker)) {
            markerLine = i;
            break;
        }
    if (markerLine < 0)
        return R::fail(name, -1, QStringLiteral("marcajul %1 nu exista").arg(markerText));
    if (extraRows < 0)
        return {rtf, {}};
    const qsizetype markerPos = lines[markerLine].indexOf(marker);

    // The start of the marked row: the nearest row tag before the marker, not looking at the
    // first line (the document's header). A row definition "\trowd" with no tag after it
    // means a table written without tags, as LibreOffice writes them.
    Place start;
    bool tagged = false;
    for (int i = markerLine; i >= 1 && start.line < 0; --i) {
        const qsizetype limit = i == markerLine ? markerPos : lines[i].size();
        const qsizetype tag = lastRowTag(lines[i], limit);
        const qsizetype definition = lastControlWord(lines[i], kRowDefinition, limit);
        if (tag >= 0 || definition >= 0) {
            tagged = tag > definition;
            start = {i, tagged ? tag : definition};
        }
    }
    if (start.line < 0)
        return R::fail(
            name, -1,
            QStringLiteral("randul cu %1 nu este intr-un tabel (lipseste \\irow)").arg(markerText));

    // The end of the marked row: where the next row starts.
    Place end;
    QByteArray digits;
    if (tagged) {
        qsizetype digitsEnd = start.pos + kRowTag.size();
        while (digitsEnd < lines[start.line].size() && isDigit(lines[start.line][digitsEnd]))
            ++digitsEnd;
        digits = lines[start.line].mid(start.pos + kRowTag.size(),
                                       digitsEnd - start.pos - kRowTag.size());
        bool numberOk = false;
        const qint64 rowIndex = digits.toLongLong(&numberOk);
        if (!numberOk || rowIndex > 100000)
            return R::fail(name, -1,
                           QStringLiteral("indicele de rand \\irow%1 nu este valid")
                               .arg(QString::fromLatin1(digits)));
        const QByteArray nextIndex = QByteArray::number(rowIndex + 1);
        for (int i = markerLine; i < lines.size() && end.line < 0; ++i) {
            const qsizetype pos = findRowTag(lines[i], nextIndex, i == markerLine ? markerPos : 0);
            if (pos >= 0)
                end = {i, pos};
        }
        if (end.line < 0)
            return R::fail(name, -1,
                           QStringLiteral("randul cu %1 este ultimul rand al tabelului; "
                                          "nu are dupa el un rand \\irow%2")
                               .arg(markerText, QString::fromLatin1(nextIndex)));
    } else {
        const auto next = nextRowDefinition(lines, {markerLine, markerPos});
        if (!next)
            return R::fail(name, -1,
                           QStringLiteral("randul cu %1 este ultimul rand al tabelului; "
                                          "nu are dupa el un alt rand (\\trowd)")
                               .arg(markerText));
        end = *next;
    }

    // Split the lines so that the marked row holds whole lines. Splitting, rather than
    // joining the cut text to the neighbouring line, keeps the line end that may be all
    // that separates a control word from the text after it.
    int first = start.line;
    int last = end.line;
    if (end.pos > 0) {
        lines.insert(last + 1, lines[last].mid(end.pos));
        lines[last].truncate(end.pos);
    }
    if (start.pos > 0) {
        lines.insert(first, lines[first].left(start.pos));
        lines[first + 1].remove(0, start.pos);
        ++first;
        ++last;
    }
    const QList<QByteArray> row = lines.mid(first, last - first + 1);
    int depth = 0;
    for (const QByteArray& line : row) {
        depth += rtfBraceDelta(line);
        // Another index inside means the next tag found belongs to a later table: the
        // marked row was its table's last, and copying would repeat whatever lies between.
        for (qsizetype pos = line.indexOf(kRowTag); tagged && pos >= 0;
             pos = line.indexOf(kRowTag, pos + 1)) {
            qsizetype after = pos + kRowTag.size();
            while (after < line.size() && isDigit(line[after])) ++after;
            const QByteArray index = line.mid(pos + kRowTag.size(), after - pos - kRowTag.size());
            if (!index.isEmpty() && index != digits)
                return R::fail(name, -1,
                               QStringLiteral("randul cu %1 este ultimul rand al tabelului; "
                                              "randul urmator gasit este al altui tabel")
                                   .arg(markerText));
        }
    }
    if (depth != 0)
        return R::fail(name, -1,
                       QStringLiteral("randul cu %1 nu are acoladele pereche").arg(markerText));

    // Written out in order rather than inserted, so the copies cost their own size only.
    QByteArray out;
    const auto put = [&out](const QByteArray& line) {
        out += line;
        out += "\r\n";
    };
    for (int i = 0; i < first; ++i) put(lines[i]);
    for (int c = 1; c <= extraRows + 1; ++c) {
        const QByteArray number = QByteArray::number(c);
        for (const QByteArray& line : row) put(numberRow(line, number));
    }
    for (int i = last + 1; i < lines.size(); ++i) put(lines[i]);
    return {std::move(out), {}};
}

bool ReplicateRtfRows(const QString& fileName, const QString& marker, int extraRows,
                      RtfError* error) {
    auto failWith = [&](RtfError e) {
        if (error)
            *error = std::move(e);
        return false;
    };
    QFile in(fileName);
    if (!QFileInfo(fileName).isFile() || !in.open(QIODevice::ReadOnly))
        return failWith({fileName, -1, QStringLiteral("sablonul nu exista")});
    const QByteArray bytes = in.readAll();
    in.close();
    auto result = replicateRtfRows(bytes, text::toCp1250(marker), extraRows, fileName);
    if (!result)
        return failWith(result.error);
    if (extraRows < 0)
        return true;
    QString writeError;
    if (!files::writeWholeFile(fileName, *result.value, &writeError))
        return failWith({QString(), -1, writeError});
    return true;
}

}  // namespace tolvan
