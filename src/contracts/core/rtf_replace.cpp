#include "contracts/core/rtf_replace.h"

#include "startup/core/files.h"

#include "platform/text/cp1250.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>


namespace tolvan {

namespace {

const QByteArray kPard = QByteArrayLiteral("\\pard");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kTenDots = QByteArrayLiteral("..........");

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Position of `needle` in `hay` at or after `from`, ASCII letters compared without case.
qsizetype findNoCase(const QByteArray& hay, const QByteArray& needle, qsizetype from) {
    const qsizetype last = hay.size() - needle.size();
    for (qsizetype i = from; i <= last; ++i) {
        qsizetype j = 0;
        while (j < needle.size() && foldAscii(hay[i + j]) == foldAscii(needle[j])) ++j;
        if (j == needle.size())
            return i;
    }
    return -1;
}

bool sameNoCase(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && findNoCase(a, b, 0) == 0;
}

bool hasLowerAscii(const QByteArray& text) {
    for (char c : text)
        if (c >= 'a' && c <= 'z')
            return true;
    return false;
}

// Upper case for the whole code page, not only a-z: a name printed as "STEFăNESCU" would be
// wrong on a legal document. Letters whose capital is not in Windows-1250 stay as they are.
QString upperCp1250(const QString& value) {
    QString out = value;
    for (QChar& c : out) {
        const QChar upper = c.toUpper();
        if (upper != c && text::toCp1250Char(upper) != '?')
            c = upper;
    }
    return out;
}

// Splits bytes into lines on LF, dropping the CR of CR LF; a final line end adds no line.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

bool isBlankTail(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// Trims spaces, line ends and the NUL some word processors leave after the last brace.
QByteArray trimmedLine(const QByteArray& line) {
    qsizetype begin = 0, end = line.size();
    while (begin < end && isBlankTail(line[begin])) ++begin;
    while (end > begin && isBlankTail(line[end - 1])) --end;
    return line.mid(begin, end - begin);
}

QString fileLabel(const QString& path) {
    return path.isEmpty() ? QStringLiteral("(fara nume)") : path;
}

}  // namespace

QString RtfError::text() const {
    if (offset >= 0)
        return QStringLiteral("%1, octetul %2: %3").arg(file).arg(offset).arg(message);
    return file.isEmpty() ? message : file + QStringLiteral(": ") + message;
}

QByteArray escapeRtfValue(const QString& value) {
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(value.size() + 8);
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'{') {
            out += '(';
        } else if (c == u'}') {
            out += ')';
        } else if (c >= 0x80) {
            // The letter by its Unicode number, so the template's fonts and code page (which
            // a word processor may rewrite as Western) cannot turn "S" with cedilla into
            // another letter; the Windows-1250 byte after it is for readers without Unicode.
            const auto byte = static_cast<unsigned char>(text::toCp1250Char(ch));
            out += "{\\uc1\\u";
            out += QByteArray::number(static_cast<qint16>(c));
            out += "\\'";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
            out += '}';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int rtfBraceDelta(const QByteArray& line) {
    int delta = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\')
            ++i;  // "\\", "\{" and "\}" are text, not structure
        else if (c == '{')
            ++delta;
        else if (c == '}')
            --delta;
    }
    return delta;
}

// --- RtfReplacements ---------------------------------------------------------------

void RtfReplacements::add(const QString& placeholder, const QString& value) {
    QByteArray bytes = text::toCp1250(placeholder);
    if (bytes.isEmpty())
        return;
    m_pairs.append({std::move(bytes), value});
}

void RtfReplacements::clear() {
    m_pairs.clear();
    m_cursor = -1;
}

QByteArray RtfReplacements::replaceInLine(const QByteArray& source) {
    QByteArray line = source;
    bool found = false;
    const int count = size();
    for (int n = 0; n < count; ++n) {
        const QByteArray placeholder = m_pairs[n].placeholder;
        qsizetype pos = findNoCase(line, placeholder, 0);
        while (pos >= 0) {
            found = true;
            if (m_cursor >= 0 && sameNoCase(m_pairs[m_cursor].placeholder, placeholder))
                n = m_cursor;
            const QByteArray occurrence = line.mid(pos, placeholder.size());
            const bool upper = occurrence.size() > 4 && !hasLowerAscii(occurrence);
            const QString& raw = m_pairs[n].value;
            const QByteArray value =
                raw.isEmpty() ? kTenDots : escapeRtfValue(upper ? upperCp1250(raw) : raw);
            line.replace(pos, placeholder.size(), value);
            const qsizetype next = pos + value.size();

            int last = n;
            while (last + 1 < count && sameNoCase(m_pairs[last + 1].placeholder, placeholder))
                ++last;
            if (last > n) {
                m_cursor = n + 1;
                n = last;
            } else if (m_cursor >= 0 && sameNoCase(m_pairs[m_cursor].placeholder, placeholder)) {
                m_cursor = -1;
            }
            pos = findNoCase(line, placeholder, next);
        }
    }
    if (!found)
        m_cursor = -1;
    return line;
}

// --- RtfTemplate -------------------------------------------------------------------

RtfResult<RtfTemplate> RtfTemplate::parse(const QByteArray& bytes, const QString& name) {
    using R = RtfResult<RtfTemplate>;
    if (trimmedLine(bytes).isEmpty())
        return R::fail(name, -1, QStringLiteral("sablonul este gol"));
    qsizetype start = 0;
    while (start < bytes.size() && isBlankTail(bytes[start])) ++start;
    if (!bytes.mid(start, 5).startsWith("{\\rtf"))
        return R::fail(name, start, QStringLiteral("sablonul nu este un document RTF"));

    // The document's group must close exactly at its end: a brace too many ends the body
    // early and cuts the document; one too few runs it past the end.
    const qsizetype pardOffset = bytes.indexOf(kPard);
    int depth = 0;
    int depthAtPard = -1;
    qsizetype closedAt = -1;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (i == pardOffset)
            depthAtPard = depth;
        const char c = bytes[i];
        if (closedAt >= 0) {
            if (!isBlankTail(c))
                return R::fail(name, i,
                               QStringLiteral("text dupa sfarsitul documentului; "
                                              "acoladele nu sunt pereche"));
            continue;
        }
        if (c == '\\') {
            if (i + 1 == pardOffset)
                depthAtPard = depth;
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                closedAt = i;
        }
    }
    if (closedAt < 0)
        return R::fail(
            name, bytes.size(),
            QStringLiteral("documentul nu se inchide; lipsesc %1 acolade \"}\"").arg(depth));
    if (pardOffset < 0 || pardOffset > closedAt)
        return R::fail(name, -1, QStringLiteral("sablonul nu are niciun paragraf (\\pard)"));

    RtfTemplate t;
    t.m_lines = splitLines(bytes);
    t.m_depthAtPard = depthAtPard;
    for (int i = 0; i < t.m_lines.size(); ++i) {
        const qsizetype pos = t.m_lines[i].indexOf(kPard);
        if (pos >= 0) {
            t.m_pardLine = i;
            t.m_pardPos = pos;
            break;
        }
    }
    return {std::move(t), {}};
}

QByteArray RtfTemplate::header() const {
    QByteArray out;
    for (int i = 0; i < m_pardLine; ++i) out += m_lines[i] + kLineEnd;
    const QByteArray before = m_lines[m_pardLine].left(m_pardPos).trimmed();
    if (!before.isEmpty())
        out += before + kLineEnd;
    return out;
}

QByteArray RtfTemplate::body(RtfReplacements& replacements) const {
    QByteArray out;
    replacements.resetCursor();
    // A line is repeated once per value of a placeholder added several times; no line needs
    // more passes than there are pairs, which also ends two such placeholders on one line
    // that would otherwise keep each other going.
    const int maxPasses = std::max(1, replacements.size());
    auto writeLine = [&](const QByteArray& line) {
        out += replacements.replaceInLine(line) + kLineEnd;
        for (int pass = 1; replacements.cursorActive() && pass < maxPasses; ++pass)
            out += replacements.replaceInLine(line) + kLineEnd;
        replacements.resetCursor();
    };

    int index = m_pardLine;
    QByteArray current = m_lines[index].mid(m_pardPos);
    int count = m_depthAtPard + rtfBraceDelta(current);
    while (index + 1 < m_lines.size() && count != 0) {
        if (!current.isEmpty())
            writeLine(current);
        current = m_lines[++index];
        count += rtfBraceDelta(current);
    }
    QByteArray last = trimmedLine(current);
    if (!last.isEmpty())
        last.chop(1);  // the brace that closes the document; FinishDocument writes it
    if (!last.isEmpty())
        out += replacements.replaceInLine(last) + kLineEnd;
    replacements.clear();
    return out;
}

RtfResult<QByteArray> fillRtf(const QByteArray& templateBytes, RtfReplacements& replacements,
                              const QString& name) {
    auto parsed = RtfTemplate::parse(templateBytes, name);
    if (!parsed)
        return {std::nullopt, parsed.error};
    QByteArray out = parsed.value->header();
    out += parsed.value->body(replacements);
    out += '}' + kLineEnd;
    return {std::move(out), {}};
}

// --- TRTFReplace -------------------------------------------------------------------

void TRTFReplace::setRTFDest(const QString& path) {
    m_dest = path;
    m_template.reset();
}

bool TRTFReplace::fail(const QString& file, qint64 offset, const QString& message) {
    m_error = {file, offset, message};
    return false;
}

bool TRTFReplace::ChooseFreeDest(const QString& base) {
    for (int n = 0; n < 100; ++n) {
        const QString name = base + QString::number(n) + QStringLiteral(".rtf");
        const QFileInfo info(name);
        if (!info.exists() && !info.isSymLink()) {
            setRTFDest(name);
            return true;
        }
        if (info.isDir() || FileInUse(name))
            continue;
        if (QFile::remove(name)) {
            setRTFDest(name);
            return true;
        }
    }
    return fail(base, -1, QStringLiteral("toate cele 100 de documente numerotate sunt deschise"));
}

bool TRTFReplace::BeginDocument() {
    m_template.reset();
    m_replacements.clear();
    if (m_source.isEmpty() || !QFileInfo(m_source).isFile())
        return fail(fileLabel(m_source), -1, QStringLiteral("sablonul nu exista"));
    if (m_dest.isEmpty())
        return fail(fileLabel(m_dest), -1, QStringLiteral("documentul nu are nume"));
    const QFileInfo destInfo(m_dest);
    if (destInfo.exists() &&
        destInfo.canonicalFilePath() == QFileInfo(m_source).canonicalFilePath())
        return fail(m_dest, -1, QStringLiteral("documentul nu poate fi chiar sablonul"));

    QFile source(m_source);
    if (!source.open(QIODevice::ReadOnly))
        return fail(m_source, -1, QStringLiteral("nu pot citi sablonul: ") + source.errorString());
    const QByteArray bytes = source.readAll();
    source.close();
    auto parsed = RtfTemplate::parse(bytes, m_source);
    if (!parsed) {
        m_error = parsed.error;
        return false;
    }

    QFile dest(m_dest);
    if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(m_dest, -1, QStringLiteral("nu pot crea documentul: ") + dest.errorString());
    const QByteArray header = parsed.value->header();
    const bool written = dest.write(header) == header.size() && dest.flush();
    dest.close();
    if (!written || dest.error() != QFileDevice::NoError) {
        QFile::remove(m_dest);
        return fail(m_dest, -1, QStringLiteral("nu pot scrie documentul"));
    }
    m_template = std::move(*parsed.value);
    m_replacements.clear();
    m_error = {};
    return true;
}

void TRTFReplace::AddReplacement(const QString& placeholder, const QString& value) {
    m_replacements.add(placeholder, value);
}

bool TRTFReplace::appendToDest(const QByteArray& bytes) {
    QFile dest(m_dest);
    bool ok = dest.exists() && dest.open(QIODevice::WriteOnly | QIODevice::Append);
    if (ok) {
        ok = dest.write(bytes) == bytes.size() && dest.flush();
        dest.close();
        ok = ok && dest.error() == QFileDevice::NoError;
    }
    if (!ok) {
        // A half-written document must not be mistaken for a finished one.
        m_template.reset();
        QFile::remove(m_dest);
        return fail(m_dest, -1, QStringLiteral("nu pot scrie documentul"));
    }
    return true;
}

bool TRTFReplace::WriteBody() {
    if (!m_template) {
        m_replacements.clear();
        return fail(fileLabel(m_dest), -1, QStringLiteral("documentul nu a fost inceput"));
    }
    const QByteArray body = m_template->body(m_replacements);
    m_replacements.clear();
    return appendToDest(body);
}

bool TRTFReplace::FinishDocument() {
    m_replacements.clear();
    if (!m_template)
        return fail(fileLabel(m_dest), -1, QStringLiteral("documentul nu a fost inceput"));
    const bool ok = appendToDest('}' + kLineEnd);
    m_template.reset();
    return ok;
}

bool TRTFReplace::OpenDocument() {
    const QFileInfo info(m_dest);
    if (m_dest.isEmpty() || !m_dest.contains(u'/') || !info.isFile())
        return false;
    return interaction().openDocument(info.absoluteFilePath());
}

}  // namespace tolvan
