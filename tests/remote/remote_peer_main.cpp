// The test peer as a program. Prints "PORTS <tcp> <http>" once listening, then serves until
// killed or until standard input closes.
//   remote_peer [--account EMAIL:PASSWORD[:unconfirmed]] [--fault NAME] [--address TEXT]
// Prints "SUGGESTION <query>" (UTF-8, line breaks as \r \n) for each suggestion the page receives.
// Faults: stall-identify stall-reply close-mid-command close-mid-reply short-frame huge-frame
// garbage wrong-attachment-size refuse-offer keep-open no-pong huge-offer html-address.

#include "remote_peer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using tolvan::test::RemotePeer;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    RemotePeer peer;
    const QStringList args = QCoreApplication::arguments();
    const QHash<QString, RemotePeer::Fault> faults = {
        {"stall-identify", RemotePeer::Fault::StallBeforeIdentify},
        {"stall-reply", RemotePeer::Fault::StallAfterCommand},
        {"close-mid-command", RemotePeer::Fault::CloseMidCommand},
        {"close-mid-reply", RemotePeer::Fault::CloseMidReply},
        {"short-frame", RemotePeer::Fault::ShortFrame},
        {"huge-frame", RemotePeer::Fault::HugeFrame},
        {"garbage", RemotePeer::Fault::Garbage},
        {"wrong-attachment-size", RemotePeer::Fault::WrongAttachmentSize},
        {"refuse-offer", RemotePeer::Fault::RefuseOffer},
        {"keep-open", RemotePeer::Fault::KeepOpen},
        {"no-pong", RemotePeer::Fault::NoPong},
        {"huge-offer", RemotePeer::Fault::HugeOffer},
    };
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--account")) {
            RemotePeer::Account a;
            a.password = value.section(u':', 1, 1);
            a.confirmed = value.section(u':', 2, 2) != QLatin1String("unconfirmed");
            peer.accounts.insert(value.section(u':', 0, 0), a);
        } else if (args[i] == QLatin1String("--fault")) {
            if (value == QLatin1String("html-address"))
                peer.addressAsErrorPage = true;
            else
                peer.fault = faults.value(value, RemotePeer::Fault::None);
        } else if (args[i] == QLatin1String("--address")) {
            peer.addressFile = value.toLatin1();
        }
    }
    // Each suggestion as the page reads it, for the test to compare.
    peer.suggestionArrived = [](const QString& query) {
        QString line = query;
        line.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
        std::printf("SUGGESTION %s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    if (!peer.start()) {
        std::fprintf(stderr, "remote_peer: cannot listen\n");
        return 1;
    }
    std::printf("PORTS %u %u\n", unsigned(peer.tcpPort()), unsigned(peer.httpPort()));
    std::fflush(stdout);
    // Ends with its parent: the test closes our standard input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
