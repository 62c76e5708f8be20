/*
 * Runs two local listeners for the remote tests: a TCP one speaking a framed protocol, and an HTTP
 * one serving a few paths. Each TCP frame is a little-endian length that counts its own 8-byte
 * header, then a type and a payload. acceptTcp splits the byte stream into frames and frameArrived
 * answers each one by type. An offered command is collected in chunks, and the whole file goes to
 * commandComplete, which acts on the account lines and offers a reply that sendNextReplyPacket
 * streams on request. fault makes the peer misbehave at chosen points, and public fields record
 * what arrived for the tests.
 */
#include "remote_peer.h"

#include "platform/dbase/database.h"
#include "platform/text/cp1250.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace tolvan::test {

namespace {

// Every length and type on the wire is written as 4 little-endian bytes.
QByteArray int32le(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// The length counts the 8-byte header, so an empty frame says 8 and a 3-byte payload says 11.
QByteArray frame(quint32 type, const QByteArray& payload = {}) {
    return int32le(8 + payload.size()) + int32le(qint32(type)) + payload;
}

// The file's lines up to "/END", and the attachments after it.
struct ParsedFile {
    QStringList lines;
    QList<QPair<QString, QByteArray>> attachments;
};

// Lines end in CRLF and are read as CP1250 until "/END". "#ATTACH name : size" lines are not kept
// as lines; they declare attachments whose bytes follow "/END" back to back, in declaration order.
// The name is everything before the last " : ". If a line has no CRLF, line reading stops and
// attachments start where it stopped.
ParsedFile parseCommandFile(const QByteArray& file) {
    ParsedFile parsed;
    QList<QPair<QString, qint64>> declared;
    qsizetype pos = 0;
    while (pos < file.size()) {
        const qsizetype end = file.indexOf("\r\n", pos);
        if (end < 0)
            break;
        const QString line = text::fromCp1250(file.mid(pos, end - pos));
        pos = end + 2;
        if (line == QLatin1String("/END"))
            break;
        if (line.startsWith(QLatin1String("#ATTACH "))) {
            const QString rest = line.mid(8);
            const qsizetype colon = rest.lastIndexOf(QLatin1String(" : "));
            declared.append({rest.left(colon), rest.mid(colon + 3).toLongLong()});
        } else {
            parsed.lines << line;
        }
    }
    for (const auto& [name, size] : declared) {
        parsed.attachments.append({name, file.mid(pos, size)});
        pos += size;
    }
    return parsed;
}

}  // namespace

// Reads one string at *offset and moves *offset past it. Kind 6 has a 1-byte length; every other
// kind has a 4-byte little-endian length. Kind 20 is read as UTF-8, the others as CP1250. For the
// bytes 06 03 'a' 'b' 'c' the result is "abc" and the offset grows by 5. At or past the end it
// returns an empty string and leaves the offset unchanged.
QString readSerialisedString(const QByteArray& bytes, qsizetype* offset) {
    qsizetype& at = *offset;
    if (at >= bytes.size())
        return {};
    const quint8 kind = quint8(bytes[at++]);
    qint32 length = 0;
    if (kind == 6) {
        length = quint8(bytes[at++]);
    } else {
        length = qFromLittleEndian<qint32>(bytes.constData() + at);
        at += 4;
    }
    const QByteArray raw = bytes.mid(at, length);
    at += length;
    return kind == 20 ? QString::fromUtf8(raw) : text::fromCp1250(raw);
}

// State for one socket. A commandSize of -1 means no command is being received, and a reply
// streams only once replyAccepted is set.
struct RemotePeer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    QString email;
    QString password;
    qint64 commandSize = -1;
    QByteArray command;
    QByteArray reply;
    qint64 replySent = 0;
    bool replyAccepted = false;
};

RemotePeer::RemotePeer(QObject* parent) : QObject(parent) {
    connect(&m_tcp, &QTcpServer::newConnection, this, &RemotePeer::acceptTcp);
    connect(&m_http, &QTcpServer::newConnection, this, &RemotePeer::acceptHttp);
}

// Port 0 lets the system pick free loopback ports; start succeeds only if both listeners are up.
bool RemotePeer::start() {
    return m_tcp.listen(QHostAddress::LocalHost, 0) && m_http.listen(QHostAddress::LocalHost, 0);
}

void RemotePeer::acceptTcp() {
    while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
        ++connections;
        auto* c = new Connection;
        c->socket = socket;
        // The socket deletes itself on disconnect, and its destroyed signal deletes the
        // Connection, so the Connection never outlives its socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [c] { delete c; });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            if (!c->socket)
                return;
            c->buffer += c->socket->readAll();
            // Frames can arrive split, or several at once. The loop takes every complete frame
            // from the buffer and leaves a partial one for the next readyRead.
            while (c->socket && c->buffer.size() >= 8) {
                const qint32 length = qFromLittleEndian<qint32>(c->buffer.constData());
                // A length below the header size cannot describe a frame, so the connection is cut
                // instead of waiting for bytes that never form one.
                if (length < 8) {
                    c->socket->abort();
                    return;
                }
                if (c->buffer.size() < length)
                    return;
                const quint32 type = qFromLittleEndian<quint32>(c->buffer.constData() + 4);
                const QByteArray payload = c->buffer.mid(8, length - 8);
                c->buffer.remove(0, length);
                frameArrived(c, type, payload);
            }
        });
        // Without a fault, each connection is greeted with a type 12 frame. StallBeforeIdentify
        // sends nothing, and Garbage sends an HTTP error page instead of frames.
        if (fault == Fault::StallBeforeIdentify)
            continue;
        if (fault == Fault::Garbage) {
            socket->write("HTTP/1.1 400 Bad Request\r\n\r\n<html>nu</html>");
            continue;
        }
        socket->write(frame(12));
    }
}

void RemotePeer::frameArrived(Connection* c, quint32 type, const QByteArray& payload) {
    QTcpSocket* s = c->socket;
    switch (type) {
    // Type 11 carries two strings. The email is the user name without its first three characters,
    // and the password is the first 40 characters of the room, trimmed.
    case 11: {
        qsizetype at = 0;
        const QString user = readSerialisedString(payload, &at);
        const QString room = readSerialisedString(payload, &at);
        userNames << user;
        rooms << room;
        c->email = user.mid(3);
        c->password = room.left(40).trimmed();
        s->write(frame(18));
        break;
    }
    // Type 2 offers a command whose byte size is in the first 4 payload bytes. The peer answers 5,
    // or 4 under RefuseOffer, and each offer opens a new list in commandPackets for the chunk
    // sizes.
    case 2: {
        c->commandSize = qFromLittleEndian<qint32>(payload.constData());
        c->command.clear();
        commandPackets.append(QList<int>());
        if (fault == Fault::RefuseOffer) {
            s->write(frame(4));
            return;
        }
        s->write(frame(5));
        break;
    }
    // Type 19 chunks count only after an offer. Each chunk's size is recorded and its bytes
    // appended. Until the offered size is reached, the peer asks for more with type 1, optionally
    // after readyDelayMs. Once complete it sends 20 and resets commandSize, so stray chunks are
    // ignored.
    case 19:
        if (c->commandSize >= 0) {
            commandPackets.last() << payload.size();
            c->command += payload;
            if (fault == Fault::CloseMidCommand) {
                s->disconnectFromHost();
                return;
            }
            if (c->command.size() < c->commandSize) {
                if (readyDelayMs > 0) {
                    QPointer<QTcpSocket> later = s;
                    // The QPointer makes a delayed write skip a socket that has already been
                    // deleted.
                    QTimer::singleShot(readyDelayMs, this, [later] {
                        if (later)
                            later->write(frame(1));
                    });
                } else {
                    s->write(frame(1));
                }
            } else {
                s->write(frame(20));
                c->commandSize = -1;
                commandComplete(c);
            }
        }
        break;
    // Type 5 accepts the reply offer; from then on, each type 1 asks for the next reply packet.
    case 5:
        c->replyAccepted = true;
        sendNextReplyPacket(c);
        break;
    case 1:
        sendNextReplyPacket(c);
        break;
    case 20:
        if (fault != Fault::KeepOpen)
            s->disconnectFromHost();
        break;
    case 9:
        if (fault != Fault::NoPong) {
            ++pingsAnswered;
            s->write(frame(10));
        }
        break;
    default:
        break;
    }
}

void RemotePeer::commandComplete(Connection* c) {
    lastCommandFile = c->command;
    const ParsedFile file = parseCommandFile(c->command);
    commands << file.lines;
    QTcpSocket* s = c->socket;
    switch (fault) {
    // These faults send no reply at all, although type 20 has already confirmed the command.
    case Fault::StallAfterCommand:
    case Fault::NoPong:
        return;
    case Fault::ShortFrame:
        // The length of 3 is smaller than the frame's own header.
        s->write(int32le(3) + int32le(2));
        return;
    case Fault::HugeFrame:
        // The length has only the top bit set, and just 1008 bytes follow it.
        s->write(int32le(qint32(0x80000000u)) + int32le(19) + QByteArray(1000, 'x'));
        return;
    case Fault::HugeOffer:
        c->reply = QByteArray(1 << 20, 'x');  // what it starts streaming, were it accepted
        c->replySent = 0;
        // Offers the largest qint32 size while only 1 MiB is ready to stream.
        s->write(frame(2, int32le(0x7FFFFFFF) + "raspuns"));
        return;
    default:
        break;
    }

    QStringList out;
    QList<QPair<QString, QByteArray>> attachments;
    auto account = accounts.find(c->email);
    // A forgotten password is sent to the account's address without the password.
    const bool forgotten = file.lines == QStringList{QStringLiteral("/EMAIL_PASS")};
    // A request made of exactly that one line gets the message for a known account even with a
    // wrong password. Any other request needs the matching password; otherwise the whole reply is
    // "/PASS NO".
    if (account != accounts.end() && forgotten) {
        out << QStringLiteral("/MSG_DLG Parola a fost trimisa pe adresa de e-mail.");
    } else if (account == accounts.end() || account->password != c->password) {
        out << QStringLiteral("/PASS NO");
    } else {
        // Lines run in order. /CHECKCOD before /INFO already reports the account as confirmed, and
        // /SET_PASS takes effect only for later connections.
        for (const QString& line : file.lines) {
            const QString key = line.section(u' ', 0, 0);
            const QString value = line.section(u' ', 1);
            if (key == QLatin1String("/INFO")) {
                out << QStringLiteral("/PASS OK")
                    << QStringLiteral("/CODCONF %1").arg(account->confirmed ? "DA" : "NO")
                    << QStringLiteral("/DATAIN ") + account->createdOn;
            } else if (key == QLatin1String("/CHECKCOD")) {
                // The code is compared as six digits with leading zeros, so code 42 must arrive as
                // "000042".
                if (value == QStringLiteral("%1").arg(account->code, 6, 10, QLatin1Char('0')))
                    account->confirmed = true;
            } else if (key == QLatin1String("/EMAIL_PASS")) {
                out << QStringLiteral("/MSG_DLG Parola a fost trimisa pe adresa de e-mail.");
            } else if (key == QLatin1String("/SET_PASS")) {
                account->password = value;
                out << QStringLiteral("/MSG_DLG Parola a fost schimbata.");
            } else if (key == QLatin1String("/PUT_FILE")) {
                // Only attachments named "Srv" are stored, each with a new id and the line's value
                // as its observation. dataOra grows by 1/24 for each file already stored, so the
                // third file gets 46370.5 + 2/24.
                for (const auto& [name, bytes] : file.attachments) {
                    if (name != QLatin1String("Srv"))
                        continue;
                    StoredFile f;
                    f.id = nextId++;
                    f.dataOra = 46370.5 + stored.size() / 24.0;
                    f.observation = value;
                    f.bytes = bytes;
                    stored << f;
                    out << QStringLiteral("/MSG_DLG Salvarea a fost memorata pe server.");
                }
            } else if (key == QLatin1String("/GET_STOC")) {
                attachments.append({QStringLiteral("Stoc.dbf"), stocTable()});
            } else if (key == QLatin1String("/DEL")) {
                // Only the first entry with a matching id is removed; an unknown id gets no
                // message.
                for (int i = 0; i < stored.size(); ++i) {
                    if (QString::number(stored[i].id) == value) {
                        stored.removeAt(i);
                        out << QStringLiteral("/MSG_DLG Salvarea a fost stearsa.");
                        break;
                    }
                }
            } else if (key == QLatin1String("/GET_FILE")) {
                // Every stored file with that id is attached, using the id as its name.
                for (const StoredFile& f : stored) {
                    if (QString::number(f.id) == value)
                        attachments.append({value, f.bytes});
                }
            }
        }
    }
    c->reply = replyTo(c, out, attachments);
    c->replySent = 0;
    // The reply is offered as a type 2 frame holding its size and the text "raspuns". Nothing
    // streams until the client answers with 5.
    s->write(frame(2, int32le(qint32(c->reply.size())) + "raspuns"));
}

// Builds the same layout that parseCommandFile reads: CP1250 lines ending in CRLF, one "#ATTACH
// name : size" line per attachment, "/END", then the attachment bytes in the same order. Under
// WrongAttachmentSize, each declared size is one byte larger than what is sent.
QByteArray RemotePeer::replyTo(Connection*, const QStringList& lines,
                               const QList<QPair<QString, QByteArray>>& attachments) {
    QByteArray head;
    for (const QString& line : lines)
        head += text::toCp1250(line) + "\r\n";
    QByteArray tail;
    for (const auto& [name, bytes] : attachments) {
        const qint64 size = bytes.size() + (fault == Fault::WrongAttachmentSize ? 1 : 0);
        head += text::toCp1250(QStringLiteral("#ATTACH %1 : %2").arg(name).arg(size)) + "\r\n";
        tail += bytes;
    }
    return head + "/END\r\n" + tail;
}

void RemotePeer::sendNextReplyPacket(Connection* c) {
    // Nothing is sent before the offer is accepted or after the whole reply is out, so surplus
    // requests are ignored.
    if (!c->replyAccepted || c->replySent >= c->reply.size())
        return;
    if (fault == Fault::CloseMidReply && c->replySent > 0) {
        c->socket->disconnectFromHost();
        return;
    }
    qint64 size = qMin<qint64>(replyPacketSize, c->reply.size() - c->replySent);
    // CloseMidReply sends half the reply (at least 1 byte) in one packet, then disconnects at the
    // next request. A 101-byte reply therefore sends 50 bytes, then closes.
    if (fault == Fault::CloseMidReply)
        size = qMax<qint64>(1, c->reply.size() / 2);
    const QByteArray packet = frame(19, c->reply.mid(c->replySent, size));
    // replySent advances before a delayed write, so the next request already takes the following
    // slice.
    c->replySent += size;
    if (replyDelayMs > 0) {
        QPointer<QTcpSocket> later = c->socket;
        QTimer::singleShot(replyDelayMs, this, [later, packet] {
            if (later)
                later->write(packet);
        });
        return;
    }
    c->socket->write(packet);
}

QByteArray RemotePeer::stocTable() const {
    // Each call works in a new folder under m_scratch, named by the current time in milliseconds,
    // and removes that folder after reading the table.
    const QString folder = m_scratch.path() + QStringLiteral("/stoc%1").arg(QDateTime::currentMSecsSinceEpoch());
    QDir().mkpath(folder);
    {
        // The database object ends with the inner block, before Stoc.dbf is read. The table gets
        // one row per stored file; if the database cannot be opened, the result is empty.
        auto db = dbase::Database::open(folder);
        if (!db)
            return {};
        (*db)->createTable(QStringLiteral("Stoc"), {dbase::Field::numeric(QStringLiteral("IDSTOC"), 12),
                                                   dbase::Field::numeric(QStringLiteral("DATAORA"), 18, 8),
                                                   dbase::Field::character(QStringLiteral("OBS"), 120)});
        for (const StoredFile& f : stored)
            (*db)->exec(QStringLiteral("INSERT INTO Stoc (IDSTOC, DATAORA, OBS) VALUES (?, ?, ?)"),
                        {f.id, f.dataOra, f.observation});
    }
    QFile file(folder + QStringLiteral("/Stoc.dbf"));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QDir(folder).removeRecursively();
    return bytes;
}

void RemotePeer::acceptHttp() {
    while (QTcpSocket* socket = m_http.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto* request = new QByteArray;
        connect(socket, &QObject::destroyed, this, [request] { delete request; });
        // Request bytes are gathered until the blank line that ends the headers. Only the target,
        // the second space-separated word, is used.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray target = request->split(' ').value(1);
            httpPaths << QString::fromLatin1(target);
            // With webStalls, the path is recorded but no answer is sent.
            if (webStalls)
                return;
            QByteArray status = "200 OK";
            QByteArray body;
            if (target == "/demo/BackUpS/adr.txt") {
                // With addressAsErrorPage set, the address path gets a 404 HTML page instead of
                // addressFile.
                if (addressAsErrorPage) {
                    status = "404 Not Found";
                    body = "<!DOCTYPE html><html><head><title>404 Not Found</title></head>"
                           "<body><h1>Not Found</h1></body></html>\r\n";
                } else {
                    body = addressFile;
                }
            } else if (target.startsWith("/sugestii.php")) {
                // The text after '?' is percent-decoded and read as CP1250; without a '?', indexOf
                // gives -1 and the whole target is used. Each query is recorded, passed to
                // suggestionArrived if one is set, and answered with suggestionAnswer.
                const QString query =
                    text::fromCp1250(QByteArray::fromPercentEncoding(target.mid(target.indexOf('?') + 1)));
                suggestions << query;
                if (suggestionArrived)
                    suggestionArrived(query);
                body = suggestionAnswer;
            } else {
                status = "404 Not Found";
                body = "<html><body>404</body></html>";
            }
            // The answer is HTTP/1.0 with a Content-Length, and the socket is closed after writing
            // it, so each connection carries exactly one response.
            socket->write("HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}

}  // namespace tolvan::test
