#pragma once
// One exchange with the remote backup service over a new TCP connection: identify, send the
// command file as one stream, receive the reply file as one stream, then the server closes.
//
//   RemoteExchange ex;
//   ex.setAccount(email, password, unit, county);
//   ex.NewCommand();
//   ex.addLine("/INFO");
//   if (ex.BuildCommandFile() && ex.RunExchange()) use(ex.ReadReply());
//   else show(ex.ErrorText());
//
// The waits run a local event loop, so windows keep painting and a window's close can
// abandon the exchange (abort()). No wait is without a limit: a silent server is given up
// after the waiting limit, a connection without pong answers after two ping intervals.

#include "platform/net/frames.h"
#include "remote/core/command_file.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QEventLoop;

namespace tolvan {

namespace net {
class FramedSocket;
}

// The frame types of the service.
enum RemoteFrame : quint32 {
    FrameReady = 1,
    FrameOffer = 2,
    FrameRefused = 4,
    FrameAccepted = 5,
    FrameServerStoppedReceiving = 6,
    FrameServerStoppedSending = 7,
    FrameText = 8,
    FramePing = 9,
    FramePong = 10,
    FrameIdentification = 11,
    FrameIdentify = 12,
    FrameAllDisconnected = 13,
    FrameDisconnected = 14,
    FrameThrownOut = 15,
    FrameNameInUse = 16,
    FrameNotLetIn = 17,
    FrameClientAccepted = 18,
    FrameData = 19,
    FrameReceived = 20,
};

inline constexpr int kMaxDataPacket = 65535;
inline constexpr int kRoomPasswordWidth = 40;
inline constexpr int kRoomWidth = 140;

// "047" + the e-mail address (cleaned).
QString RemoteUserName(const QString& email);
// The password (upper case, cleaned) padded to 40, then unit + "/" + county (cleaned), the
// whole padded to 140. Longer values are not cut.
QString RemoteRoom(const QString& password, const QString& unit, const QString& county);
// Payload of the identification frame.
QByteArray IdentificationPayload(const QString& userName, const QString& room);
// Payload of the client's stream offer: the size, then "trimit" in double quotes.
QByteArray OfferPayload(qint64 size);

class RemoteExchange : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Connecting, Sending, Receiving, Idle };

    // The server's silence the exchange waits through, and the ping interval.
    struct Limits {
        int waitMs = 60000;
        int pingMs = 30000;
        // Once the reply is complete, how long the server may take to close.
        int closeMs = 5000;
        // The whole exchange, however busy the server keeps the line: this much, plus the
        // time the command and the reply take at the slowest rate still counted as working.
        int totalBaseMs = 120000;
        // The download of the server's address from the maker's web site.
        int addressMs = 30000;
        int minBytesPerSecond = 4096;
        // The largest reply taken (a stored archive with its list); a larger offer, or one
        // the disk cannot hold, is refused before anything is written.
        qint64 maxReplyBytes = qint64(512) << 20;
    };

    explicit RemoteExchange(QObject* parent = nullptr);
    ~RemoteExchange() override;

    void setAccount(const QString& email, const QString& password, const QString& unit,
                    const QString& county);
    void setLimits(const Limits& limits) { m_limits = limits; }
    // Where the server is; FetchServerAddress() and BackupPort() unless set (tests).
    void setAddressSource(std::function<QString()> source) { m_addressSource = std::move(source); }
    void setPort(quint16 port) { m_port = port; }
    // The progress strip: a text and a bar; visible false hides it.
    using ProgressHandler = std::function<void(const QString& text, qint64 position,
                                               qint64 maximum, bool visible)>;
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    // Starts a new command: chooses the command file name, empties the lines and attachments.
    void NewCommand();
    void addLine(const QString& line) { m_lines << line; }
    void addAttachment(const QString& path) { m_attachments << path; }
    // Writes the command file; false with ErrorText() set when it cannot.
    bool BuildCommandFile();
    // True when a reply file was received; otherwise ErrorText() says why. The command file
    // is gone afterwards whatever happened.
    bool RunExchange();
    // Reads the received reply, extracts its attachments into the temporary folder and
    // deletes the reply file.
    ReplyContent ReadReply();

    // The window was closed: drop the connection and abandon the exchange.
    void abort();

    const QString& ErrorText() const { return m_errorText; }
    State state() const { return m_state; }
    bool AbortRequested() const { return m_abortRequested; }
    const QString& commandFile() const { return m_commandFile; }
    const QString& replyFile() const { return m_replyFile; }
    bool running() const { return m_running; }

private:
    bool connectToServer();
    void frameArrived(const net::Frame& frame);
    void sendNextPacket();
    void replyOffered(const QByteArray& payload);
    void replyPacket(const QByteArray& payload);
    void connectionLost();
    void waitingLimitReached();
    void totalLimitReached();
    void extendTotalLimit(qint64 bytes);
    void pingTick();
    void setState(State state);
    void progress(const QString& text, qint64 position, qint64 maximum);
    void hideProgress();
    void waitUntil(const std::function<bool()>& done);
    void wake();
    void dropFiles();

    QString m_email, m_password, m_unit, m_county;
    Limits m_limits;
    std::function<QString()> m_addressSource;
    quint16 m_port = 0;
    ProgressHandler m_progress;

    QStringList m_lines;
    QStringList m_attachments;
    QString m_commandFile;
    QString m_replyFile;
    QFile m_command;
    QFile m_reply;
    qint64 m_replySize = 0;
    qint64 m_replyReceived = 0;
    bool m_replyComplete = false;

    QPointer<net::FramedSocket> m_socket;
    State m_state = State::Closed;
    bool m_abortRequested = false;
    bool m_awaitingPong = false;
    bool m_running = false;
    QString m_errorText;
    QTimer m_waitTimer;
    QTimer m_pingTimer;
    QTimer m_closeTimer;
    QTimer m_totalTimer;
    QString m_limitText;  // set when a limit of the whole exchange ended it: the user's text
    QEventLoop* m_loop = nullptr;
};

}  // namespace tolvan
