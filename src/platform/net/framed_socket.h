#pragma once
// One TCP connection carrying frames (frames.h). It reports whole frames in order and one
// end of the connection: closed by the peer, a socket error, or a damaged stream (the
// connection is then dropped at once, so a broken peer cannot make us buffer without end).

#include "platform/net/frames.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>

namespace tolvan::net {

class FramedSocket : public QObject {
    Q_OBJECT
public:
    explicit FramedSocket(QObject* parent = nullptr);
    ~FramedSocket() override;

    void connectToHost(const QString& host, quint16 port);
    // Queues a frame; false when the connection is not open.
    bool send(quint32 type, const QByteArray& payload = {});
    // Drops the connection without reporting `ended`.
    void close();
    bool isOpen() const;
    // Bytes queued and not yet written to the line.
    qint64 pendingBytes() const;

signals:
    void connected();
    void frameReceived(const tolvan::net::Frame& frame);
    // The connection is over; `reason` says why in the system's words (empty when the peer
    // closed it in order).
    void ended(const QString& reason);

private:
    void readFrames();
    void finish(const QString& reason);

    QTcpSocket m_socket;
    FrameReader m_reader;
    bool m_ended = false;
};

}  // namespace tolvan::net
