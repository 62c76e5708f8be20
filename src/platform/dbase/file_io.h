#pragma once
// File access shared by the engine's pieces: whole reads and writes at an offset, folder
// flushes, errors that carry the system's text. Every write of the engine passes the one
// fault point, so tests can fail or kill it at any write (Journal::failWriteAfter,
// TOLVAN_TEST_KILL_AT_WRITE=N).

#include "platform/dbase/result.h"

#include <QString>

#include <sys/types.h>

namespace tolvan::dbase {

// "what: <the system's text for errno>", naming the file and offset.
Error ioError(const QString& file, qint64 offset, const QString& what);

// Reads exactly n bytes at `at`; a short file counts as an error (EIO).
bool preadAll(int fd, char* out, size_t n, off_t at);
// Writes exactly n bytes at `at`, through the fault point.
bool journalledWrite(int fd, const char* data, size_t n, off_t at);
// ftruncate through the fault point.
bool journalledTruncate(int fd, off_t size);
// The test hooks' check before a write, rename or truncation: false (errno EIO) when told to
// fail this one; kills the process when told to die here.
bool faultPoint();
// Makes a new, renamed or removed name in `folder` survive a power cut.
void syncFolder(const QString& folder);

}  // namespace tolvan::dbase
