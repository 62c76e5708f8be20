#pragma once
// The files CTolvan carries inside itself (templates, the archive icon, the updater) and
// their deployment: templates into the data folder when missing, never over a file the
// user may have edited; the archive file type registered with the desktop.

#include <QString>
#include <QStringList>

namespace tolvan {

struct DeployedTemplate {
    const char* resourceType;  // resource type; the name is always "Model"
    const char* fileName;      // file in the data folder
};

// Templates kept in the data folder, in deployment order ("Expirate" is written three times).
const QList<DeployedTemplate>& deployedTemplates();

// The resource path of (type, name), looked up without regard to case; empty when the
// program carries no such file.
QString embeddedResourcePath(const QString& type, const QString& name);

// Deletes the target, then writes the resource to it; false when the target could not be
// replaced (in use, read-only) or the resource does not exist.
bool ExtractResourceToFile(const QString& type, const QString& name, const QString& target);

// Writes every missing template into appState().dataFolder and the archive icon
// "ico1.ico" into the program folder. Files that cannot be written are skipped.
void DeployEmbeddedFiles();

// Registers "*.tlv" with the desktop for `programFile`: a shared-mime-info package with the
// archive icon and a .desktop entry under $XDG_DATA_HOME, then the desktop databases are
// refreshed when their tools exist. Writes nothing when the same registration is in place.
// Returns false when something could not be written (callers ignore it).
bool RegisterArchiveFileType(const QString& extension, const QString& programFile);

}  // namespace tolvan
