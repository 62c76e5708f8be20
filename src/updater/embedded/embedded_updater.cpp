/*
 * Reads the updater program from the Qt resource ":/embedded/update/update", giving empty bytes
 * when it cannot be opened.
 */
#include "updater/embedded/embedded_updater.h"

#include <QFile>

namespace tolvan::updater {

QByteArray EmbeddedUpdater() {
    QFile resource(QStringLiteral(":/embedded/update/update"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

}  // namespace tolvan::updater
