#pragma once
// Small RTF fixtures and readable output for the RTF tests.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <ostream>
#include <string>

namespace tolvan::test {

// A minimal template: a header line, the body lines (the first starts with "\pard") and the
// closing brace on its own line. Lines end with CR LF, as a word processor writes them.
inline QByteArray rtfDocument(const QList<QByteArray>& bodyLines,
                              const QByteArray& header = "{\\rtf1\\ansi\\ansicpg1250") {
    QByteArray out = header + "\r\n";
    for (const QByteArray& line : bodyLines) out += line + "\r\n";
    out += "}\r\n";
    return out;
}

// The lines of a byte text, without their CR LF.
inline QList<QByteArray> rtfLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace tolvan::test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
