#pragma once
// A small HTTP server for the updater's tests, on 127.0.0.1 in a thread of its own so that
// both an in-process download (waiting in a local event loop) and a tolvan-cli child process
// can reach it. Each path answers as told: a body with a status, a body cut off after some
// bytes with the connection held open, or no answer at all.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tolvan::test {

struct PeerAnswer {
    int status = 200;
    QByteArray body;
    qint64 stallAfter = -1;  // send only this many bytes of the body, then hold the line
    bool silent = false;     // accept the connection and never answer
};

class HttpPeer : public QThread {
public:
    HttpPeer() {
        start();
        m_ready.acquire();
    }
    ~HttpPeer() override {
        quit();
        wait();
    }
    void answer(const QString& path, const PeerAnswer& a) {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(path, a);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The request targets ("/path?query") and user agents, in order of arrival.
    QStringList targets() const {
        QMutexLocker lock(&m_mutex);
        return m_targets;
    }
    QStringList agents() const {
        QMutexLocker lock(&m_mutex);
        return m_agents;
    }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                socket->setParent(&server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { onRequest(socket); });
            }
        });
        m_ready.release();
        exec();
    }

private:
    void onRequest(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QString target = QString::fromLatin1(first.value(1));
        PeerAnswer a;
        a.status = 404;
        a.body = "missing";
        {
            QMutexLocker lock(&m_mutex);
            m_targets << target;
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("user-agent:"))
                    m_agents << QString::fromLatin1(line.mid(11).trimmed());
            const QString path = target.section(u'?', 0, 0);
            if (m_answers.contains(path))
                a = m_answers.value(path);
        }
        if (a.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) +
                          (a.status == 200 ? " OK" : " Error") +
                          "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (a.stallAfter >= 0) {
            socket->write(head + a.body.left(a.stallAfter));
            return;
        }
        socket->write(head + a.body);
        socket->disconnectFromHost();
    }

    mutable QMutex m_mutex;
    QSemaphore m_ready;
    quint16 m_port = 0;
    QHash<QString, PeerAnswer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_targets;
    QStringList m_agents;
};

}  // namespace tolvan::test
