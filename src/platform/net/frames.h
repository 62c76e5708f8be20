#pragma once
// The framing of the remote backup service's TCP connection, as its server speaks it:
// each frame is its whole length (header included, 32-bit little-endian), its type
// (32-bit little-endian) and a payload; frames follow one another with no separator.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvan::net {

inline constexpr int kFrameHeaderSize = 8;
// The largest frame a reader takes in. The service's packets are at most 64 KiB; a larger
// length is a broken or hostile peer and is refused before anything is buffered for it.
inline constexpr qint64 kMaxFrameSize = 4 * 1024 * 1024;

struct Frame {
    quint32 type = 0;
    QByteArray payload;
};

QByteArray encodeFrame(quint32 type, const QByteArray& payload = {});

void appendInt32(QByteArray& out, qint32 value);
// The little-endian int32 at `offset`; nullopt when the bytes are not there.
std::optional<qint32> readInt32(const QByteArray& bytes, qsizetype offset);

// Buffers what arrives and hands out whole frames in order. A length below the header's
// size or above kMaxFrameSize damages the stream for good: the connection must be dropped.
class FrameReader {
public:
    void feed(const QByteArray& bytes);
    // The next whole frame, or nullopt when more bytes are needed or the stream is damaged.
    std::optional<Frame> next();
    bool damaged() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    qsizetype buffered() const { return m_buffer.size() - m_start; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;  // bytes of m_buffer already handed out
    QString m_error;
};

// A text as the service's identification frame carries it. Plain ASCII: byte 6, a one-byte
// length and the characters (at most 255), or byte 12, an int32 length and the characters;
// any other text: byte 20, the int32 length of its UTF-8 form and the UTF-8 bytes. The
// text is taken as the Windows-1250 code page holds it, as the service's clients send it.
QByteArray serialisedString(const QString& text);

}  // namespace tolvan::net
