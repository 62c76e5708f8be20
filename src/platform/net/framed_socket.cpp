/*
 * Wraps a QTcpSocket so that incoming bytes pass through a FrameReader and come out as
 * frameReceived signals, one per whole frame, in arrival order. The m_ended flag ties the paths
 * together: readFrames, send and finish all check it, so after close(), destruction, a peer close,
 * a socket error or a damaged stream no further frame is emitted, and ended is emitted at most
 * once per connection. connectToHost clears the flag and the reader for a new connection.
 */
#include "platform/net/framed_socket.h"

namespace tolvan::net {

FramedSocket::FramedSocket(QObject* parent) : QObject(parent) {
    connect(&m_socket, &QTcpSocket::connected, this, &FramedSocket::connected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &FramedSocket::readFrames);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // Frames that arrived with the close are still handled, in order.
        readFrames();
        finish(QString());
    });
    // finish returns at once when the end was already reported, so a close seen both here and
    // through disconnected emits ended only once.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) {
            readFrames();
            finish(QString());
            return;
        }
        finish(m_socket.errorString());
    });
}

// The flag is set before abort so that any disconnected or error handling that abort triggers
// during destruction emits neither frames nor ended.
FramedSocket::~FramedSocket() {
    m_ended = true;
    m_socket.abort();
}

void FramedSocket::connectToHost(const QString& host, quint16 port) {
    m_ended = false;
    // A fresh reader drops leftover bytes and any damage from an earlier connection.
    m_reader = FrameReader();
    m_socket.connectToHost(host, port);
}

bool FramedSocket::send(quint32 type, const QByteArray& payload) {
    if (m_ended || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    m_socket.write(encodeFrame(type, payload));
    return true;
}

void FramedSocket::close() {
    m_ended = true;
    m_socket.abort();
}

bool FramedSocket::isOpen() const {
    return !m_ended && m_socket.state() == QAbstractSocket::ConnectedState;
}

qint64 FramedSocket::pendingBytes() const {
    return m_socket.bytesToWrite();
}

void FramedSocket::readFrames() {
    if (m_ended)
        return;
    m_reader.feed(m_socket.readAll());
    // The flag is checked on each pass because a slot connected to frameReceived may call close()
    // while frames are still buffered.
    while (!m_ended) {
        std::optional<Frame> frame = m_reader.next();
        if (!frame)
            break;
        emit frameReceived(*frame);
    }
    if (!m_ended && m_reader.damaged())
        finish(m_reader.error());
}

void FramedSocket::finish(const QString& reason) {
    if (m_ended)
        return;
    m_ended = true;
    m_socket.abort();
    emit ended(reason);
}

}  // namespace tolvan::net
