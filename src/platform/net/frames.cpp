/*
 * Encodes frames and little-endian int32 values, and decodes a byte stream into frames.
 * FrameReader keeps one buffer and an offset m_start to the first byte not yet handed out: feed
 * appends, and next reads a header at m_start, checks its length and slices one frame out. The
 * buffer is compacted only occasionally rather than on each frame. serialisedString produces the
 * tagged text form described in the header.
 */
#include "platform/net/frames.h"

#include "platform/text/cp1250.h"

#include <QtEndian>

namespace tolvan::net {

void appendInt32(QByteArray& out, qint32 value) {
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

std::optional<qint32> readInt32(const QByteArray& bytes, qsizetype offset) {
    if (offset < 0 || offset + 4 > bytes.size())
        return std::nullopt;
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

QByteArray encodeFrame(quint32 type, const QByteArray& payload) {
    QByteArray out;
    out.reserve(kFrameHeaderSize + payload.size());
    // The stored length counts the 8-byte header too: a 3-byte payload gives 11.
    appendInt32(out, qint32(kFrameHeaderSize + payload.size()));
    appendInt32(out, qint32(type));
    out.append(payload);
    return out;
}

void FrameReader::feed(const QByteArray& bytes) {
    if (damaged())
        return;
    // Drop what was handed out before the buffer grows again.
    if (m_start > 0 && m_start * 2 >= m_buffer.size()) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<Frame> FrameReader::next() {
    if (damaged() || buffered() < kFrameHeaderSize)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + m_start);
    // Checked before waiting for the body, so a huge declared length fails at once instead of
    // being buffered; setting m_error makes damaged() true for good, and feed and next then do
    // nothing.
    if (length < quint32(kFrameHeaderSize) || length > quint64(kMaxFrameSize)) {
        m_error = QStringLiteral("cadru de lungime %1").arg(length);
        return std::nullopt;
    }
    if (buffered() < qsizetype(length))
        return std::nullopt;
    Frame frame;
    frame.type = qFromLittleEndian<quint32>(m_buffer.constData() + m_start + 4);
    frame.payload = m_buffer.mid(m_start + kFrameHeaderSize, length - kFrameHeaderSize);
    m_start += length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return frame;
}

QByteArray serialisedString(const QString& text) {
    const QByteArray ansi = text::toCp1250(text);
    const QByteArray utf8 = text::fromCp1250(ansi).toUtf8();
    QByteArray out;
    // The round trip matches only when every Windows-1250 byte is below 0x80, since any higher
    // byte becomes two or more bytes in UTF-8; that is the plain-ASCII case.
    if (utf8 == ansi) {
        if (ansi.size() <= 255) {
            out.append(char(6));
            out.append(char(quint8(ansi.size())));
        } else {
            out.append(char(12));
            appendInt32(out, qint32(ansi.size()));
        }
        out.append(ansi);
    } else {
        out.append(char(20));
        appendInt32(out, qint32(utf8.size()));
        out.append(utf8);
    }
    return out;
}

}  // namespace tolvan::net
