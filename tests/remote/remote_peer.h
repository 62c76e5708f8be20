#pragma once
// A stand-in for the remote backup service and the maker's web pages, for tests: a TCP
// server speaking the service's framing and command files, and an HTTP server answering
// "/demo/BackUpS/adr.txt" and "/sugestii.php". Both listen on 127.0.0.1 on free ports.
// Written from the protocol's description, independently of the client's code, so a
// fault in the client's framing or files is not mirrored here. Faults can be switched on
// to show how the client copes with a bad line.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

namespace tolvan::test {

class RemotePeer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        StallBeforeIdentify,  // connection taken, nothing ever sent
        StallAfterCommand,    // the command is confirmed, no reply ever comes (pings answered)
        CloseMidCommand,      // closes after the first data packet of the command
        CloseMidReply,        // sends half of the reply, then closes
        ShortFrame,           // answers the command with a frame of length 3
        HugeFrame,            // answers the command with a frame of length 2^31
        Garbage,              // answers the connection with bytes that are no frames
        WrongAttachmentSize,  // the reply's "#ATTACH" size is one byte more than sent
        RefuseOffer,          // refuses the command stream (type 4)
        KeepOpen,             // never closes the connection after the reply
        NoPong,               // ignores pings and stalls after the command
        HugeOffer,            // offers a reply of 2 GB and streams it when accepted
    };

    struct Account {
        QString password;  // upper case, as the client sends it
        bool confirmed = true;
        int code = 123456;
        QString createdOn = QStringLiteral("14.12.2026");
    };

    struct StoredFile {
        qint64 id = 0;
        double dataOra = 0;
        QString observation;
        QByteArray bytes;
    };

    explicit RemotePeer(QObject* parent = nullptr);
    bool start();  // listens on both ports
    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 httpPort() const { return m_http.serverPort(); }
    QString serviceUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort()); }

    // Configuration.
    Fault fault = Fault::None;
    QHash<QString, Account> accounts;  // by e-mail address
    QByteArray addressFile = "127.0.0.1";
    bool addressAsErrorPage = false;   // "/demo/BackUpS/adr.txt" answers 404 with an HTML page
    bool webStalls = false;            // the web pages take the request and never answer
    QByteArray suggestionAnswer = "<html><body>SUCCES</body></html>";
    int replyPacketSize = 65535;
    int readyDelayMs = 0;              // a slow line: each command packet is asked for this late
    int replyDelayMs = 0;              // each reply packet is sent this late (a trickling server)
    QList<StoredFile> stored;          // the account's stored backups (one account's worth)
    qint64 nextId = 1000;

    // What was seen.
    QStringList userNames;             // identification user names, in order
    QStringList rooms;                 // identification rooms
    QList<QStringList> commands;       // command lines of each exchange
    QList<QList<int>> commandPackets;  // sizes of the data packets of each command stream
    QStringList httpPaths;             // raw request targets
    // Each suggestion's query, percent-decoded and read as Windows-1250 as the maker's page
    // reads it; `suggestionArrived` is told of each.
    QStringList suggestions;
    std::function<void(const QString&)> suggestionArrived;
    int connections = 0;
    int pingsAnswered = 0;

    // The command-file bytes of the last exchange.
    QByteArray lastCommandFile;

private:
    struct Connection;
    void acceptTcp();
    void acceptHttp();
    void frameArrived(Connection* c, quint32 type, const QByteArray& payload);
    void commandComplete(Connection* c);
    QByteArray replyTo(Connection* c, const QStringList& lines,
                       const QList<QPair<QString, QByteArray>>& attachments);
    void sendNextReplyPacket(Connection* c);
    QByteArray stocTable() const;

    QTcpServer m_tcp;
    QTcpServer m_http;
    QTemporaryDir m_scratch;
};

// The service's serialised string, read back (for checking what a client sent).
QString readSerialisedString(const QByteArray& bytes, qsizetype* offset);

}  // namespace tolvan::test
