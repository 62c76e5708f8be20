/*
 * Runs one request-and-reply exchange with the backup service over a framed socket, as a state
 * machine: Connecting until the client is accepted, Sending while command packets go out one per
 * request, Idle while the server works, Receiving while the reply is written to a file, then
 * Closed. RunExchange and connectToServer block in nested local event loops through waitUntil,
 * which setState and wake break so the condition is rechecked. Four timers bound it: server
 * silence, ping without pong, the server's close after a complete reply, and the total time, which
 * grows with the bytes to move. A lost transfer goes through connectionLost, which removes partial
 * files.
 */
#include "remote/core/remote_exchange.h"

#include "platform/net/framed_socket.h"
#include "remote/core/remote_settings.h"
#include "remote/core/server_address.h"
#include "startup/core/appstate.h"
#include "startup/core/files.h"
#include "startup/core/helpers.h"

#include <QEventLoop>
#include <QFileInfo>

#include <climits>
#include <sys/statvfs.h>

namespace tolvan {

namespace {

// Shared by failed file setup, a dropped transfer and an exchange that ended without a whole
// reply.
const QString kTransmissionError = QStringLiteral("Eroare la transmisie.");

// Bytes free for this user in `folder`; -1 when unknown.
qint64 freeDiskSpace(const QString& folder) {
    struct statvfs st {};
    if (statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // Blocks available to unprivileged users times the fragment size: 1000 blocks of 4096 bytes
    // give 4096000.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Pads with spaces and never cuts: a 50-character text at width 40 stays 50 long.
QString padded(QString text, int width) {
    if (text.size() < width)
        text += QString(width - text.size(), u' ');
    return text;
}

}  // namespace

QString RemoteUserName(const QString& email) {
    // The product number, zero-filled to three digits, goes before the cleaned address.
    return QStringLiteral("%1").arg(kProductNumber, 3, 10, QLatin1Char('0')) + CleanText(email);
}

QString RemoteRoom(const QString& password, const QString& unit, const QString& county) {
    // The password field is filled first, so the unit always starts at the same offset, e.g. "ABC"
    // plus 37 spaces, then "Unit/CJ"; the county alone is not cleaned.
    return padded(padded(CleanText(password.toUpper()), kRoomPasswordWidth) + CleanText(unit) +
                      u'/' + county,
                  kRoomWidth);
}

QByteArray IdentificationPayload(const QString& userName, const QString& room) {
    return net::serialisedString(userName) + net::serialisedString(room);
}

QByteArray OfferPayload(qint64 size) {
    QByteArray payload;
    // The size travels as a 32-bit integer.
    net::appendInt32(payload, qint32(size));
    payload += "\"trimit\"";
    return payload;
}

RemoteExchange::RemoteExchange(QObject* parent) : QObject(parent) {
    // Only the ping timer repeats; the others are one-shot deadlines, restarted as the exchange
    // moves on.
    m_waitTimer.setSingleShot(true);
    m_closeTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_totalTimer, &QTimer::timeout, this, &RemoteExchange::totalLimitReached);
    connect(&m_waitTimer, &QTimer::timeout, this, &RemoteExchange::waitingLimitReached);
    connect(&m_pingTimer, &QTimer::timeout, this, &RemoteExchange::pingTick);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        // The reply is complete; a server that does not close is not waited for longer.
        if (m_socket)
            m_socket->close();
        setState(State::Closed);
    });
}

RemoteExchange::~RemoteExchange() {
    if (m_socket)
        m_socket->close();
    // Cleared so that dropFiles also removes a reply that arrived but was never read.
    m_replyComplete = false;
    dropFiles();
}

void RemoteExchange::setAccount(const QString& email, const QString& password,
                                const QString& unit, const QString& county) {
    m_email = email;
    m_password = password;
    m_unit = unit;
    m_county = county;
}

void RemoteExchange::NewCommand() {
    dropFiles();
    m_lines.clear();
    m_attachments.clear();
    // An empty name (none free) makes BuildCommandFile fail.
    m_commandFile = FreeNumberedFileName(QStringLiteral("Comanda"), QStringLiteral("cmd"));
    // The reply name is chosen only once connected, in RunExchange.
    m_replyFile.clear();
}

bool RemoteExchange::BuildCommandFile() {
    m_errorText.clear();
    if (m_commandFile.isEmpty()) {
        m_errorText = QStringLiteral("Nu pot scrie fisierul de comanda in %1.")
                          .arg(appState().programFolder);
        return false;
    }
    return WriteCommandFile(m_commandFile, m_lines, m_attachments, &m_errorText);
}

void RemoteExchange::dropFiles() {
    m_command.close();
    m_reply.close();
    if (!m_commandFile.isEmpty())
        QFile::remove(m_commandFile);
    // A reply is kept for ReadReply only when it arrived whole.
    if (!m_replyFile.isEmpty() && !m_replyComplete)
        QFile::remove(m_replyFile);
}

void RemoteExchange::progress(const QString& text, qint64 position, qint64 maximum) {
    if (m_progress)
        m_progress(text, position, maximum, true);
}

void RemoteExchange::hideProgress() {
    if (m_progress)
        m_progress(QString(), 0, 0, false);
}

void RemoteExchange::wake() {
    if (m_loop)
        m_loop->quit();
}

// Each pass runs a fresh loop and restores the outer one afterwards, so a wait started inside
// another wait does not lose the outer loop; the condition is rechecked after every quit.
void RemoteExchange::waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop loop;
        QEventLoop* outer = m_loop;
        m_loop = &loop;
        loop.exec();
        m_loop = outer;
    }
}

void RemoteExchange::setState(State state) {
    // Every state change ends the current wait, so its condition is checked again.
    m_state = state;
    wake();
}

bool RemoteExchange::RunExchange() {
    m_errorText.clear();
    m_limitText.clear();
    m_abortRequested = false;
    m_replyComplete = false;
    m_replyFile.clear();
    m_running = true;
    // The timer must run before extendTotalLimit, which adds nothing to a stopped timer; a
    // 40960-byte command at 4096 B/s adds 10000 ms.
    m_totalTimer.start(m_limits.totalBaseMs);
    extendTotalLimit(QFileInfo(m_commandFile).size());
    progress(QStringLiteral("Verific conexiunea..."), 0, 100);
    if (!QFileInfo::exists(m_commandFile)) {
        m_errorText = QStringLiteral("Lipseste fisierul de comanda.");
    } else if (connectToServer()) {
        m_replyFile = FreeNumberedFileName(QStringLiteral("Primit"), QStringLiteral(".cmd"));
        m_command.setFileName(m_commandFile);
        // The socket is closed without sending anything; the cleanup below then reports the
        // missing reply.
        if (m_replyFile.isEmpty() || !m_command.open(QIODevice::ReadOnly)) {
            m_errorText = kTransmissionError;
            m_socket->close();
            setState(State::Closed);
        } else {
            setState(State::Sending);
            progress(QStringLiteral("Transmit comanda..."), 0, m_command.size());
            // The offer carries the command size; the server's FrameAccepted answer triggers the
            // first packet.
            m_socket->send(FrameOffer, OfferPayload(m_command.size()));
            // Closed comes from the close timer or the server's end after a reply, or from
            // connectionLost on any failure.
            waitUntil([this] { return m_abortRequested || m_state == State::Closed; });
            if (m_abortRequested)
                m_errorText = QStringLiteral("Oprire fortata.");
        }
    }
    // All timers stop, so none fires into a later run.
    m_waitTimer.stop();
    m_pingTimer.stop();
    m_closeTimer.stop();
    m_totalTimer.stop();
    // A limit text wins over the generic error that connectionLost wrote meanwhile.
    if (!m_limitText.isEmpty())
        m_errorText = m_limitText;
    if (m_socket) {
        m_socket->close();
        // deleteLater, as this socket's signal handlers may still be on the stack; the QPointer
        // then clears itself.
        m_socket->deleteLater();
    }
    hideProgress();
    // Nothing of the command (it may hold a password) stays on disk.
    m_command.close();
    if (!m_commandFile.isEmpty())
        QFile::remove(m_commandFile);
    // Both the completion flag and the file are needed.
    const bool received = m_replyComplete && QFileInfo::exists(m_replyFile);
    if (!received) {
        if (!m_replyFile.isEmpty())
            QFile::remove(m_replyFile);
        // The server went away after taking the command: say so, not an empty line.
        if (m_errorText.isEmpty())
            m_errorText = kTransmissionError;
    }
    m_running = false;
    return received;
}

bool RemoteExchange::connectToServer() {
    bool silent = false;
    const QString host =
        m_addressSource ? m_addressSource()
                        : FetchServerAddress([this] { return m_abortRequested; }, &silent,
                                             m_limits.addressMs);
    if (m_abortRequested) {
        m_errorText = QStringLiteral("Oprire fortata.");
        return false;
    }
    if (host.isEmpty() && silent) {
        // The line works (the request was taken); the maker's server did not answer.
        m_errorText = QStringLiteral("Serverul Tolvan nu raspunde: a primit cererea, dar nu a "
                                     "trimis adresa serverului de salvari in %1 secunde. "
                                     "Incercati mai tarziu.")
                          .arg(m_limits.addressMs / 1000);
        return false;
    }
    if (host.isEmpty()) {
        m_errorText = QStringLiteral("Nu aveti internet!");
        return false;
    }
    progress(QStringLiteral("Conectare Server..."), 0, 100);
    auto* socket = new net::FramedSocket(this);
    m_socket = socket;
    connect(socket, &net::FramedSocket::frameReceived, this, &RemoteExchange::frameArrived);
    connect(socket, &net::FramedSocket::ended, this, [this, socket] {
        // An ended signal from an earlier exchange's socket is ignored.
        if (socket == m_socket)
            connectionLost();
    });
    connect(socket, &net::FramedSocket::connected, this, [this] {
        m_awaitingPong = false;
        // Pings start only once the TCP connection exists.
        m_pingTimer.start(m_limits.pingMs);
    });
    m_state = State::Connecting;
    // On expiry, waitingLimitReached sets the abort flag, which ends the wait below.
    m_waitTimer.start(m_limits.waitMs);
    // Port 0 means the default BackupPort().
    socket->connectToHost(host, m_port ? m_port : BackupPort());
    waitUntil([this] { return m_abortRequested || m_state != State::Connecting; });
    if (m_abortRequested) {
        m_socket->close();
        m_errorText = QStringLiteral("Timp de asteptare prea mare!");
        return false;
    }
    // Only FrameClientAccepted leads to Idle here; Closed, from a refusal or a lost line, falls
    // through to the no-answer error.
    if (m_state == State::Idle)
        return true;
    m_socket->close();
    m_errorText = QStringLiteral("Serverul nu raspunde!");
    return false;
}

void RemoteExchange::frameArrived(const net::Frame& frame) {
    // Frames arriving after the close, before the socket is deleted, are ignored.
    if (m_state == State::Closed)
        return;
    switch (frame.type) {
    case FrameIdentify:
        // Answers the server's request with the name and room built from setAccount's values.
        m_socket->send(FrameIdentification,
                       IdentificationPayload(RemoteUserName(m_email),
                                             RemoteRoom(m_password, m_unit, m_county)));
        break;
    case FrameClientAccepted:
        if (m_state == State::Connecting)
            setState(State::Idle);
        break;
    case FrameAccepted:
    case FrameReady:
        if (m_state == State::Sending)
            sendNextPacket();
        break;
    case FrameReceived:
        if (m_state == State::Sending) {
            // The command file goes as soon as the server confirms it, before any reply.
            m_command.close();
            QFile::remove(m_commandFile);
            setState(State::Idle);
            progress(QStringLiteral("Astept raspuns..."), 0, 100);
            // The server confirmed the command: its work gets the whole limit.
            m_waitTimer.start(m_limits.waitMs);
        }
        break;
    case FrameOffer:
        replyOffered(frame.payload);
        break;
    case FrameData:
        if (m_state == State::Receiving)
            replyPacket(frame.payload);
        break;
    case FramePing:
        m_socket->send(FramePong);
        break;
    case FramePong:
        m_awaitingPong = false;
        break;
    case FrameRefused:
    case FrameServerStoppedReceiving:
    case FrameServerStoppedSending:
    case FrameAllDisconnected:
    case FrameDisconnected:
    case FrameThrownOut:
    case FrameNameInUse:
    case FrameNotLetIn:
        // connectionLost reports a transmission error only during Sending or Receiving.
        connectionLost();
        break;
    default:
        break;  // text messages and unknown frames
    }
}

void RemoteExchange::sendNextPacket() {
    // Once the whole command is out, further requests send nothing; FrameReceived ends Sending.
    if (m_command.atEnd())
        return;
    // A 150000-byte command goes as 65535, 65535 and 18930 bytes.
    const QByteArray packet = m_command.read(kMaxDataPacket);
    // An empty read before the end means the file could not be read.
    if (packet.isEmpty()) {
        connectionLost();
        return;
    }
    // Each packet the server asks for shows the line is alive.
    m_waitTimer.start(m_limits.waitMs);
    m_socket->send(FrameData, packet);
    progress(QStringLiteral("Transmit comanda..."), m_command.pos(), m_command.size());
}

void RemoteExchange::replyOffered(const QByteArray& payload) {
    const std::optional<qint32> size = net::readInt32(payload, 0);
    // Refused: an unreadable or negative size, or a second offer during or after a reply.
    if (!size || *size < 0 || m_state == State::Receiving || m_replyComplete) {
        connectionLost();
        return;
    }
    // Checked before the reply file exists: an offer too large for the limit or the disk
    // writes nothing at all.
    const qint64 space = freeDiskSpace(QFileInfo(m_replyFile).absolutePath());
    // Unknown free space (-1) does not block the offer.
    if (*size > m_limits.maxReplyBytes || (space >= 0 && *size > space)) {
        // Rounds up to whole MB: 1 byte shows as 1 MB, 1048577 bytes as 2 MB.
        const auto mb = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
        m_limitText = QStringLiteral("Serverul a vrut sa trimita %1 MB, mai mult decat se poate primi "
                                     "(cel mult %2 MB; liberi pe disc %3 MB). Nu s-a scris nimic. "
                                     "Faceti loc pe disc sau incercati mai tarziu.")
                          .arg(mb(*size), mb(m_limits.maxReplyBytes), space >= 0 ? mb(space) : QStringLiteral("?"));
        m_socket->send(FrameRefused);
        connectionLost();
        return;
    }
    extendTotalLimit(*size);
    m_reply.setFileName(m_replyFile);
    // Owner-only permissions are set before any data is written.
    if (!m_reply.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !m_reply.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_socket->send(FrameRefused);
        connectionLost();
        return;
    }
    m_socket->send(FrameAccepted);
    m_replySize = *size;
    m_replyReceived = 0;
    setState(State::Receiving);
    m_waitTimer.start(m_limits.waitMs);
    progress(QStringLiteral("Primesc raspunsul..."), 0, m_replySize);
    // An empty reply gets no data frames, so it is completed here at once.
    if (m_replySize == 0)
        replyPacket(QByteArray());
}

void RemoteExchange::replyPacket(const QByteArray& payload) {
    // A packet that would pass the offered size ends the exchange instead of growing the file.
    if (m_replyReceived + payload.size() > m_replySize ||
        m_reply.write(payload) != payload.size()) {
        connectionLost();
        return;
    }
    m_replyReceived += payload.size();
    progress(QStringLiteral("Primesc raspunsul..."), m_replyReceived, m_replySize);
    if (m_replyReceived < m_replySize) {
        m_waitTimer.start(m_limits.waitMs);
        m_socket->send(FrameReady);
        return;
    }
    // The data must reach the file before the reply counts as complete.
    if (!m_reply.flush()) {
        connectionLost();
        return;
    }
    m_reply.close();
    m_replyComplete = true;
    m_waitTimer.stop();
    m_socket->send(FrameReceived);
    setState(State::Idle);
    // The server should close now; otherwise the close timer forces Closed.
    m_closeTimer.start(m_limits.closeMs);
}

void RemoteExchange::connectionLost() {
    // After a complete reply the state is Idle, so the reply file survives this.
    if (m_state == State::Sending || m_state == State::Receiving) {
        m_command.close();
        m_reply.close();
        for (const QString& f : {m_commandFile, m_replyFile}) {
            if (!f.isEmpty())
                QFile::remove(f);
        }
        m_errorText = kTransmissionError;
    }
    m_waitTimer.stop();
    m_pingTimer.stop();
    m_closeTimer.stop();
    if (m_socket)
        m_socket->close();
    // Always ends in Closed, which also wakes any wait.
    setState(State::Closed);
}

void RemoteExchange::waitingLimitReached() {
    m_errorText = QStringLiteral("Serverul nu raspunde!");
    // The abort flag ends a wait in connectToServer on its abort branch.
    m_abortRequested = true;
    connectionLost();
}

void RemoteExchange::totalLimitReached() {
    m_limitText = QStringLiteral("Schimbul cu serverul a durat prea mult (peste %1 secunde) si a "
                                 "fost oprit. Incercati mai tarziu.")
                      .arg(m_limits.totalBaseMs / 1000);
    // Kept apart from m_errorText, so it survives connectionLost until RunExchange ends.
    m_abortRequested = true;
    connectionLost();
}

// More time for `bytes` still to travel, at the slowest rate that counts as a working line.
void RemoteExchange::extendTotalLimit(qint64 bytes) {
    if (!m_totalTimer.isActive() || bytes <= 0)
        return;
    // 1 MiB at 4096 B/s adds 256000 ms; the sum is clamped to INT_MAX, as QTimer takes an int.
    const qint64 extra = bytes * 1000 / qMax(1, m_limits.minBytesPerSecond);
    m_totalTimer.start(int(qMin<qint64>(m_totalTimer.remainingTime() + extra, INT_MAX)));
}

void RemoteExchange::pingTick() {
    if (!m_socket || !m_socket->isOpen())
        return;
    // Still set means the previous ping got no pong during a whole interval.
    if (m_awaitingPong) {
        connectionLost();
        return;
    }
    m_awaitingPong = true;
    m_socket->send(FramePing);
}

void RemoteExchange::abort() {
    m_abortRequested = true;
    // Outside a run only the flag is set, and RunExchange clears it when it starts.
    if (m_running)
        connectionLost();
    wake();
}

ReplyContent RemoteExchange::ReadReply() {
    ReplyContent reply;
    // Without a complete reply, no file is read.
    if (!m_replyComplete || m_replyFile.isEmpty()) {
        reply.error = QStringLiteral("Nu exista raspuns de la server.");
        return reply;
    }
    reply = ReadReplyFile(m_replyFile, appState().tempFolder);
    // Cleared after reading, so a second call reports no reply, and the next dropFiles removes the
    // file.
    m_replyComplete = false;
    return reply;
}

}  // namespace tolvan
