#pragma once
// The error a failed save of a deck shows the user: what happened in words the user understands,
// with the cause the system gave underneath.
//
// The storage reports its own error ("Error compressing document to URL: ..."), which says nothing
// the user can act on; when a system call failed, the storage error carries the errno as an
// underlying "NSPOSIXErrorDomain" error. From that, lwDeckSaveError makes an error in
// Document::kErrorDomain: 513 "... because you don’t have permission." (EACCES, EPERM), 640 "...
// because the disk is full." (ENOSPC, EDQUOT), 642 "... because the volume is read only." (EROFS),
// else 512 "The deck “X” could not be saved." with the system's text as the failure reason. The
// underlying error is the POSIX error when there is one, else the storage error. Every variant
// suggests saving elsewhere. Pure function; any thread.

#include "Error.h"

#include <QString>

Error lwDeckSaveError(const Error& storageError, const QString& deckName, const QString& path);
