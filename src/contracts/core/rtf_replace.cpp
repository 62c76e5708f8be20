#include "contracts/core/rtf_replace.h"

#include "platform/files/output_file.h"
#include "platform/text/cp1250.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace tolvan {

namespace {

const QByteArray kPard = QByteArrayLiteral("\\pard");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kTenDots = QByteArrayLiteral("..........");

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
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

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What is wrong with the escape starting at the backslash at `at`; empty when it is sound. A
// word processor reads the bytes after a broken "\'" or "\u" as part of it, so a letter or a
// brace of the template would silently go missing.
QString brokenEscape(const QByteArray& bytes, qsizetype at) {
    const qsizetype size = bytes.size();
    if (at + 1 >= size)
        return QStringLiteral("sablonul se termina cu \\ (o secventa neterminata)");
    const char next = bytes[at + 1];
    if (next == '\'') {
        if (at + 3 >= size || !isHexDigit(bytes[at + 2]) || !isHexDigit(bytes[at + 3]))
            return QStringLiteral("secventa \\' nu are doua cifre hexazecimale");
        return {};
    }
    // The control word "u" alone (not "uc", "ul", "up"...) must carry the character's number.
    if (next != 'u' || (at + 2 < size && isAsciiLetter(bytes[at + 2])))
        return {};
    const qsizetype number = at + 2;
    qsizetype i = number;
    if (i < size && bytes[i] == '-')
        ++i;
    const qsizetype firstDigit = i;
    while (i < size && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    if (i == firstDigit)
        return QStringLiteral("secventa Unicode \\u nu are numarul caracterului");
    bool ok = false;
    const int value = i - firstDigit <= 6 ? bytes.mid(number, i - number).toInt(&ok) : 0;
    if (!ok || value < -32768 || value > 65535)
        return QStringLiteral("secventa Unicode \\u are un numar in afara intervalului");
    return {};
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
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        const char16_t c = ch.unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7f) {
            // Not text a reader shows; kept out so it cannot confuse one.
        } else if (c == u'\\') {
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

// Every placeholder of the list found in one pass over a line (Aho-Corasick over the
// ASCII-folded bytes), so a line costs its length, not its length times the pairs, and a
// value put in is never searched again.
struct RtfReplacements::Matcher {
    struct Node {
        std::vector<std::pair<unsigned char, int>> next;  // few children each, but the root
        int fail = 0;
        int group = -1;     // the placeholder ending here
        int length = 0;
        int outputLink = -1;  // nearest node on the fail chain where a placeholder ends
    };
    std::vector<Node> nodes;
    std::array<int, 256> rootNext{};  // most bytes of a line pass the root only
    std::vector<int> groupOf;         // pair -> group (same placeholder, case ignored)
    std::vector<int> runEnd;          // pair -> last pair of its run of equal placeholders
    std::vector<int> firstPair;       // group -> its first pair

    int child(int node, unsigned char c) const {
        if (node == 0)
            return rootNext[c];
        for (const auto& [byte, to] : nodes[node].next)
            if (byte == c)
                return to;
        return -1;
    }

    explicit Matcher(const QList<QByteArray>& placeholders) {
        nodes.emplace_back();
        rootNext.fill(-1);
        const int count = int(placeholders.size());
        groupOf.assign(count, -1);
        runEnd.assign(count, -1);
        for (int i = 0; i < count; ++i) {
            int node = 0;
            for (char raw : placeholders[i]) {
                const auto c = static_cast<unsigned char>(foldAscii(raw));
                int to = child(node, c);
                if (to < 0) {
                    to = int(nodes.size());
                    nodes.emplace_back();
                    nodes.back().length = nodes[node].length + 1;
                    if (node == 0)
                        rootNext[c] = to;
                    else
                        nodes[node].next.emplace_back(c, to);
                }
                node = to;
            }
            if (nodes[node].group < 0) {
                nodes[node].group = int(firstPair.size());
                firstPair.push_back(i);
            }
            groupOf[i] = nodes[node].group;
        }
        for (int i = count - 1; i >= 0; --i)
            runEnd[i] = (i + 1 < count && groupOf[i + 1] == groupOf[i]) ? runEnd[i + 1] : i;

        // Failure links breadth first; the root's missing transitions loop to itself.
        std::vector<int> queue;
        for (int c = 0; c < 256; ++c) {
            if (rootNext[c] < 0) {
                rootNext[c] = 0;
            } else {
                nodes[rootNext[c]].fail = 0;
                queue.push_back(rootNext[c]);
            }
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int node = queue[head];
            const int fail = nodes[node].fail;
            nodes[node].outputLink =
                nodes[fail].group >= 0 ? fail : nodes[fail].outputLink;
            for (const auto& [c, to] : nodes[node].next) {
                int f = fail;
                while (f != 0 && child(f, c) < 0) f = nodes[f].fail;
                const int target = child(f, c);
                nodes[to].fail = (target >= 0 && target != to) ? target : 0;
                queue.push_back(to);
            }
        }
    }

    struct Hit {
        int group;
        qsizetype start;
        int length;
    };

    // The placeholders of `line` in the order the list gives them their values: each
    // placeholder in turn (by its first pair), its places left to right.
    std::vector<Hit> find(const QByteArray& line) const {
        std::vector<Hit> hits;
        int state = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(foldAscii(line[i]));
            int to = child(state, c);
            while (to < 0) {
                state = nodes[state].fail;
                to = child(state, c);
            }
            state = to;
            for (int n = nodes[state].group >= 0 ? state : nodes[state].outputLink; n >= 0;
                 n = nodes[n].outputLink)
                hits.push_back({nodes[n].group, i + 1 - nodes[n].length, nodes[n].length});
        }
        // Found by their ends; one placeholder's places are in line order already.
        std::stable_sort(hits.begin(), hits.end(), [this](const Hit& a, const Hit& b) {
            return firstPair[a.group] < firstPair[b.group];
        });
        return hits;
    }
};

RtfReplacements::RtfReplacements() = default;
RtfReplacements::~RtfReplacements() = default;

void RtfReplacements::add(const QString& placeholder, const QString& value) {
    QByteArray bytes = text::toCp1250(placeholder);
    if (bytes.isEmpty())
        return;
    m_pairs.append({std::move(bytes), value});
    m_matcher.reset();
}

void RtfReplacements::swap(RtfReplacements& other) noexcept {
    std::swap(m_pairs, other.m_pairs);
    std::swap(m_cursor, other.m_cursor);
    std::swap(m_matcher, other.m_matcher);
}

void RtfReplacements::clear() {
    m_pairs.clear();
    m_cursor = -1;
    m_matcher.reset();
}

const RtfReplacements::Matcher& RtfReplacements::matcher() {
    if (!m_matcher) {
        QList<QByteArray> placeholders;
        placeholders.reserve(m_pairs.size());
        for (const Pair& p : m_pairs) placeholders.append(p.placeholder);
        m_matcher = std::make_unique<Matcher>(placeholders);
    }
    return *m_matcher;
}

QByteArray RtfReplacements::replaceInLine(const QByteArray& line) {
    if (m_pairs.isEmpty()) {
        m_cursor = -1;
        return line;
    }
    const Matcher& m = matcher();
    const std::vector<Matcher::Hit> hits = m.find(line);

    // A place that overlaps one already taken is left as it is.
    struct Taken {
        qsizetype end;
        QByteArray value;
    };
    std::map<qsizetype, Taken> taken;
    const auto overlaps = [&taken](qsizetype start, qsizetype end) {
        auto after = taken.lower_bound(start);
        if (after != taken.end() && after->first < end)
            return true;
        return after != taken.begin() && std::prev(after)->second.end > start;
    };
    bool found = false;
    int group = -1;
    int n = -1;
    for (const Matcher::Hit& hit : hits) {
        if (hit.group != group) {
            group = hit.group;
            n = m.firstPair[group];
        }
        const qsizetype end = hit.start + hit.length;
        if (overlaps(hit.start, end))
            continue;
        found = true;
        if (m_cursor >= 0 && m.groupOf[m_cursor] == group)
            n = m_cursor;
        const QByteArray occurrence = line.mid(hit.start, hit.length);
        const bool upper = occurrence.size() > 4 && !hasLowerAscii(occurrence);
        const QString& raw = m_pairs[n].value;
        taken.emplace(hit.start,
                      Taken{end, raw.isEmpty() ? kTenDots
                                               : escapeRtfValue(upper ? upperCp1250(raw) : raw)});
        const int last = m.runEnd[n];
        if (last > n) {
            m_cursor = n + 1;
            n = last;
        } else if (m_cursor >= 0 && m.groupOf[m_cursor] == group) {
            m_cursor = -1;
        }
    }
    if (!found) {
        m_cursor = -1;
        return line;
    }
    QByteArray out;
    qsizetype size = line.size();
    for (const auto& [start, t] : taken) size += t.value.size() - (t.end - start);
    out.reserve(size);
    qsizetype copied = 0;
    for (const auto& [start, t] : taken) {
        out.append(line.constData() + copied, start - copied);
        out += t.value;
        copied = t.end;
    }
    out.append(line.constData() + copied, line.size() - copied);
    return out;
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
            if (const QString broken = brokenEscape(bytes, i); !broken.isEmpty())
                return R::fail(name, i, broken);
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
    return fillRtfPages(
        templateBytes, 1, [&replacements](int, RtfReplacements& r) { r.swap(replacements); }, name);
}

RtfResult<QByteArray> fillRtfPages(const QByteArray& templateBytes, int pages,
                                   const std::function<void(int, RtfReplacements&)>& fill,
                                   const QString& name) {
    auto parsed = RtfTemplate::parse(templateBytes, name);
    if (!parsed)
        return {std::nullopt, parsed.error};
    QByteArray out = parsed.value->header();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            out += "\\page" + kLineEnd;
        RtfReplacements replacements;
        fill(page, replacements);
        out += parsed.value->body(replacements);
    }
    out += '}' + kLineEnd;
    return {std::move(out), {}};
}

// --- RtfFiller -------------------------------------------------------------------

void RtfFiller::setRTFDest(const QString& path) {
    m_dest = path;
    m_template.reset();
}

bool RtfFiller::fail(const QString& file, qint64 offset, const QString& message) {
    m_error = {file, offset, message};
    return false;
}

bool RtfFiller::ChooseFreeDest(const QString& base) {
    const QString name = FreeNumberedPath(base, QStringLiteral(".rtf"), 100);
    if (name.isEmpty())
        return fail(base, -1,
                    QStringLiteral("toate cele 100 de documente numerotate sunt deschise"));
    setRTFDest(name);
    return true;
}

bool RtfFiller::BeginDocument() {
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

    QString error;
    if (!files::writeWholeFile(m_dest, parsed.value->header(), &error))
        return fail(QString(), -1, error);
    m_template = std::move(*parsed.value);
    m_replacements.clear();
    m_error = {};
    return true;
}

void RtfFiller::AddReplacement(const QString& placeholder, const QString& value) {
    m_replacements.add(placeholder, value);
}

bool RtfFiller::appendToDest(const QByteArray& bytes) {
    QString error;
    if (!files::appendToFile(m_dest, bytes, &error)) {
        // A half-written document must not be mistaken for a finished one; a link put in
        // its place is not the program's to remove.
        m_template.reset();
        if (!files::isSymbolicLink(m_dest) && QFileInfo(m_dest).isFile())
            QFile::remove(m_dest);
        return fail(QString(), -1, error);
    }
    return true;
}

bool RtfFiller::WriteBody() {
    if (!m_template) {
        m_replacements.clear();
        return fail(fileLabel(m_dest), -1, QStringLiteral("documentul nu a fost inceput"));
    }
    const QByteArray body = m_template->body(m_replacements);
    m_replacements.clear();
    return appendToDest(body);
}

bool RtfFiller::FinishDocument() {
    m_replacements.clear();
    if (!m_template)
        return fail(fileLabel(m_dest), -1, QStringLiteral("documentul nu a fost inceput"));
    const bool ok = appendToDest('}' + kLineEnd);
    m_template.reset();
    return ok;
}

bool RtfFiller::OpenDocument() {
    const QFileInfo info(m_dest);
    if (m_dest.isEmpty() || !m_dest.contains(u'/') || !info.isFile())
        return false;
    return ShowDocument(info.absoluteFilePath());
}

}  // namespace tolvan
